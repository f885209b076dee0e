// Compositor nodes and graph evaluation on real frames, against independent results: the imaging layer's own
// blend, transform, hue and clamp operations and the effect stack's built-in effects on the same pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/EffectStackRenderer.h"
#include "EffectsEngine/NodeGraph.h"
#include "EffectsEngine/NodeGraphEvaluator.h"
#include "EffectsEngineTests/RealFrames.h"
#include "EffectsEngineTests/TransitionTestImages.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace {

using namespace EffectsEngine;
using CoreMediaPlus::BlendMode;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
namespace Imaging = Platform::Imaging;

// The region that pictures are compared over, and the size of the frames that the tests start
// from.
const Imaging::PixelRect frameBounds{0, 0, 320, 240};

/// Two different real frames, made once for the whole suite.
struct Frames {
    Imaging::Image background;
    Imaging::Image foreground;
};
// Builds both images on the first call and returns the same pair afterwards. The temporary folder
// exists only while they are built, so the images must hold all they need by then.
const Frames& frames() {
    static const Frames made = [] {
        const TestSupport::TempDir dir;
        return Frames{RealFrames::imageOf(RealFrames::realFrame(dir)),
                      RealFrames::imageOf(RealFrames::realFrame(dir, "smptebars=s=320x240"))};
    }();
    return made;
}

/// Largest difference between the two pictures over the frame (0 when identical).
float difference(const Imaging::Image& lhs, const Imaging::Image& rhs) {
    // Both sides are rendered to floats over the same rectangle. What lies outside the frame isn't
    // compared, so a test that cares about the extent has to check it separately.
    return TransitionTest::maxDifference(TransitionTest::renderFloats(lhs, frameBounds),
                                         TransitionTest::renderFloats(rhs, frameBounds));
}

// Stores every value as a float parameter. A test that needs another type, such as the integer
// opacity below, has to set it by hand.
ParameterValues floats(std::initializer_list<std::pair<const char*, double>> values) {
    ParameterValues parameters;
    for (const auto& [name, value] : values) parameters.set(name, ParameterValue::ofFloat(value));
    return parameters;
}

// A port that is absent gives an empty image instead of an exception, so the comparison that
// follows reports the failure.
Imaging::Image output(const NodeImages& images, const char* port = "output") {
    const auto found = images.find(port);
    return found == images.end() ? Imaging::Image() : found->second;
}

/// The effect stack's rendering of built-in effects, given as (id, parameters), in order.
Imaging::Image throughEffectStack(const Imaging::Image& image,
                                  const std::vector<std::pair<std::string, ParameterValues>>& effects) {
    // The snapshot is put together by hand, so a test can run built-in effects without setting up
    // an editable stack. The order of the list is the order of the effects.
    EffectStack::Snapshot stack;
    for (const auto& [pluginID, parameters] : effects) {
        auto state = std::make_shared<EffectInstance::State>();
        state->id = Uuid::random();
        state->pluginID = pluginID;
        state->parameters = parameters;
        stack.effects.push_back(std::move(state));
    }
    return EffectStackRenderer().apply(stack, image, Rational(0, 1));
}

// Scales alpha by the given opacity, which need not be one half. Only the alpha row of the matrix
// is set here; the others keep their defaults.
Imaging::Image halfTransparent(const Imaging::Image& image, double opacity) {
    Imaging::ColorMatrixParameters alphaScale;
    alphaScale.alpha = {0, 0, 0, opacity};
    return Imaging::colorMatrix(image, alphaScale);
}

TEST(CompositorNodes, BlendEqualsTheImagingLayersBlendInEveryMode) {
    const auto& [background, foreground] = frames();
    // The foreground moved and scaled, so the two overlap only in part and both extents matter.
    const auto layer = foreground.transformed(
        Imaging::AffineTransform::scale(0.5, 0.5).concatenating(Imaging::AffineTransform::translation(40, 30)));
    // Pairs each blend mode of the compositor with the imaging layer's mode of the same name. A
    // new mode is tested only once it is added to this list.
    const std::pair<BlendMode, Imaging::BlendMode> modes[] = {
        {BlendMode::normal, Imaging::BlendMode::normal},       {BlendMode::add, Imaging::BlendMode::add},
        {BlendMode::multiply, Imaging::BlendMode::multiply},   {BlendMode::screen, Imaging::BlendMode::screen},
        {BlendMode::overlay, Imaging::BlendMode::overlay},     {BlendMode::softLight, Imaging::BlendMode::softLight},
        {BlendMode::hardLight, Imaging::BlendMode::hardLight}, {BlendMode::difference, Imaging::BlendMode::difference},
    };
    for (const auto& [mode, imagingMode] : modes) {
        // Full opacity takes the layer as it is, and 0.5 takes the path where its alpha is reduced
        // first.
        for (const double opacity : {1.0, 0.5}) {
            // Uses the mode's numeric value as an index into the list of names, so a failure tells
            // which mode and opacity it came from.
            SCOPED_TRACE(std::string(CoreMediaPlus::EnumCases<BlendMode>::names[std::size_t(mode)]) + " at " +
                         std::to_string(opacity));
            const BlendNode node(Uuid::random(), "Blend", mode, opacity);
            // No parameters are passed, so the opacity has to come from the value given to the
            // constructor.
            const auto blended = node.process({{"background", background}, {"foreground", layer}}, {}, Rational(0, 1));
            // Opacity lowers the foreground's alpha before the blend. Blending at full strength
            // and fading the result afterwards is a different order of steps, and the check below
            // allows no difference.
            const auto expected =
                Imaging::blend(opacity < 1 ? halfTransparent(layer, opacity) : layer, background, imagingMode);
            EXPECT_EQ(difference(output(blended), expected), 0.0f);
        }
    }
}

TEST(CompositorNodes, BlendOpacityComesFromAFloatParameterOrTheField) {
    const auto& [background, foreground] = frames();
    // The field differs from every opacity set by a parameter, so a case shows clearly which
    // source the node used.
    const BlendNode node(Uuid::random(), "Blend", BlendMode::normal, 0.25);
    const NodeImages both{{"background", background}, {"foreground", foreground}};
    // The foreground at its full alpha over the background; the loop uses it for the cases whose
    // expected opacity is 1.
    const auto quarter = foreground.compositedOver(background);
    struct Case {
        const char* name;
        ParameterValues parameters;
        double expectedOpacity;
    };
    ParameterValues asInt;
    // An integer 1 would make the layer opaque if it were accepted. The case expects 0.25, so the
    // node must fall back to its field.
    asInt.set("opacity", ParameterValue::ofInt(1));
    // A float parameter wins over the field. The value 3.0 is limited to 1, and a value that isn't
    // a number also ends up opaque instead of spreading through the pixels.
    const Case cases[] = {
        {"the field", {}, 0.25},
        {"a float parameter", floats({{"opacity", 0.75}}), 0.75},
        {"an int parameter is ignored", asInt, 0.25},
        {"above one is opaque", floats({{"opacity", 3.0}}), 1.0},
        {"not a number is opaque", floats({{"opacity", std::nan("")}}), 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto expected =
            c.expectedOpacity < 1 ? halfTransparent(foreground, c.expectedOpacity).compositedOver(background) : quarter;
        EXPECT_EQ(difference(output(node.process(both, c.parameters, Rational(0, 1))), expected), 0.0f);
    }
}

TEST(CompositorNodes, MissingInputsPassWhatThereIsOrNothing) {
    const auto& [background, foreground] = frames();
    const BlendNode blend(Uuid::random(), "Blend", BlendMode::multiply, 0.5);
    // A single input comes back as it went in: neither the multiply mode nor the opacity of 0.5 is
    // applied to it. The next line checks the same for the foreground.
    EXPECT_TRUE(output(blend.process({{"background", background}}, {}, {})).isSameRecipe(background));
    EXPECT_TRUE(output(blend.process({{"foreground", foreground}}, {}, {})).isSameRecipe(foreground));
    // With no input at all the node returns no ports, rather than a port that holds an empty
    // image.
    EXPECT_TRUE(blend.process({}, {}, {}).empty());

    // Every node type that works on one image, held through the base class so that one loop covers
    // them. The input node has no image set, which must count as having nothing to give.
    const std::shared_ptr<CompositorNode> oneInputNodes[] = {
        std::make_shared<OutputNode>(Uuid::random(), "Output"),
        std::make_shared<TransformNode>(Uuid::random(), "Transform"),
        std::make_shared<ColorCorrectionNode>(Uuid::random(), "Color Correction"),
        std::make_shared<BlurNode>(Uuid::random(), "Blur", 10),
        std::make_shared<KeyerNode>(Uuid::random(), "Keyer"),
        std::make_shared<CIFilterNode>(Uuid::random(), "CIGaussianBlur", CIFilterEffect::gaussianBlur(),
                                       ParameterValues()),
        std::make_shared<InputNode>(Uuid::random(), "Input", std::nullopt),
    };
    for (const auto& node : oneInputNodes) EXPECT_TRUE(node->process({}, {}, {}).empty()) << node->name();
}

TEST(CompositorNodes, TransformEqualsTheAffineFilterWithTheClosedFormMatrix) {
    const auto& frame = frames().background;
    struct Case {
        double tx, ty, sx, sy, r;
    };
    // From simple to general: the identity, a shift with a quarter turn, a shift with even
    // scaling, then uneven scales combined with turns in both directions. The uneven ones reveal a
    // wrong order of turning and scaling.
    const Case cases[] = {{0, 0, 1, 1, 0},
                          {10, 0, 1, 1, std::numbers::pi / 2},
                          {10, 0, 2, 2, 0},
                          {35, -12, 0.75, 1.25, 0.3},
                          {-20, 40, 1.5, 0.5, -2.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tx << " " << c.ty << " " << c.sx << " " << c.sy << " " << c.r);
        // One translation and one scale are set as fields and the rest as parameters, so each case
        // also checks that the two sources are merged.
        TransformNode node(Uuid::random(), "Transform");
        node.translateX = c.tx;
        node.scaleY = c.sy;
        // The rest as parameters, which win over the fields.
        const auto parameters = floats({{"translateY", c.ty}, {"scaleX", c.sx}, {"rotation", c.r}});
        const auto moved = output(node.process({{"input", frame}}, parameters, Rational(0, 1)));
        // The matrix shifts first, then turns, then scales. With tx = 10 and a scale of 2 the
        // picture moves by 20, because the shift is scaled too. With tx = 10 and a quarter turn
        // the shift ends up as (0, 10).
        const double cr = std::cos(c.r), sr = std::sin(c.r);
        const Imaging::AffineTransform expected{c.sx * cr,
                                                c.sy * sr,
                                                -c.sx * sr,
                                                c.sy * cr,
                                                c.sx * (c.tx * cr - c.ty * sr),
                                                c.sy * (c.tx * sr + c.ty * cr)};
        // The reference goes through the filter registry with the finished matrix, so it shares
        // none of the node's own work of building one from five values.
        const auto reference = Imaging::FilterRegistry::shared().apply(
            Imaging::FilterName::affineTransform,
            {{std::string(Imaging::InputKey::image), frame}, {std::string(Imaging::InputKey::transform), expected}});
        // The two matrices may be computed in a different order and differ in the last digits, so
        // a tiny difference is allowed here.
        EXPECT_LT(difference(moved, reference), 1e-5f);
        const auto extent = moved.extent(), referenceExtent = reference.extent();
        // The pixel comparison stops at the frame's edge; the corner of the extent shows a wrong
        // shift even where the picture lies outside.
        EXPECT_NEAR(extent.x, referenceExtent.x, 1e-9);
        EXPECT_NEAR(extent.y, referenceExtent.y, 1e-9);
    }
}

TEST(CompositorNodes, BlurAndColourCorrectionEqualTheEffectStack) {
    const auto& frame = frames().background;
    struct Case {
        const char* name;
        std::shared_ptr<CompositorNode> node;
        ParameterValues parameters;
        std::vector<std::pair<std::string, ParameterValues>> effects;
    };
    // Each case pairs a node with the built-in effects that must give the same picture. The second
    // blur case sets the field to 6 and the parameter to 2.5, and expects 2.5. The last case fixes
    // the order of colour correction: brightness, contrast and saturation together, then exposure,
    // then gamma. The exposure parameter is called "ev" in the effect stack.
    const Case cases[] = {
        {"blur by its field",
         std::make_shared<BlurNode>(Uuid::random(), "Blur", 6),
         {},
         {{"builtin.gaussianBlur", floats({{"radius", 6}})}}},
        {"blur by a parameter",
         std::make_shared<BlurNode>(Uuid::random(), "Blur", 6),
         floats({{"radius", 2.5}}),
         {{"builtin.gaussianBlur", floats({{"radius", 2.5}})}}},
        {"contrast alone",
         std::make_shared<ColorCorrectionNode>(Uuid::random(), "CC"),
         floats({{"contrast", 1.4}}),
         {{"builtin.contrast", floats({{"contrast", 1.4}})}}},
        {"gamma alone",
         std::make_shared<ColorCorrectionNode>(Uuid::random(), "CC"),
         floats({{"gamma", 0.8}}),
         {{"builtin.gamma", floats({{"gamma", 0.8}})}}},
        {"all five",
         std::make_shared<ColorCorrectionNode>(Uuid::random(), "CC"),
         floats({{"brightness", 0.05}, {"contrast", 1.2}, {"saturation", 0.6}, {"exposure", 0.5}, {"gamma", 1.3}}),
         {{"builtin.colorControls", floats({{"brightness", 0.05}, {"contrast", 1.2}, {"saturation", 0.6}})},
          {"builtin.exposure", floats({{"ev", 0.5}})},
          {"builtin.gamma", floats({{"gamma", 1.3}})}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto processed = output(c.node->process({{"input", frame}}, c.parameters, Rational(0, 1)));
        // Zero difference is asked for, so the node has to use the same operations in the same
        // order; a result that only looks alike isn't enough.
        EXPECT_EQ(difference(processed, throughEffectStack(frame, c.effects)), 0.0f);
    }
    const ColorCorrectionNode untouched(Uuid::random(), "CC");
    // With nothing changed, the node must return its input itself and not add filters that have no
    // effect.
    EXPECT_TRUE(output(untouched.process({{"input", frame}}, {}, {})).isSameRecipe(frame));
}

TEST(CompositorNodes, KeyerTurnsTheHueBackAndClampsGreenOnBothPorts) {
    const auto& frame = frames().foreground;
    const KeyerNode keyer(Uuid::random(), "Keyer");
    const struct {
        ParameterValues parameters;
        // The first case passes no parameters and so pins the defaults, a hue of 120 and a
        // tolerance of 0.2. The second replaces both.
        double hue, tolerance;
    } cases[] = {{{}, 120, 0.2}, {floats({{"keyHue", 60}, {"keyTolerance", 0.5}}), 60, 0.5}};
    for (const auto& c : cases) {
        const auto images = keyer.process({{"input", frame}}, c.parameters, Rational(0, 1));
        // The hue is turned back by its own angle, 120° becoming about −2.094 radians, and green
        // is then raised to at least 1 − 0.2 = 0.8. The angle goes through float on its way to
        // double; without that rounding it would be a slightly different number, and the
        // comparison below is exact.
        const auto expected =
            Imaging::colorClamp(Imaging::hueAdjust(frame, double(float(-c.hue * std::numbers::pi / 180))),
                                {0, 1 - c.tolerance, 0, 0}, {1, 1, 1, 1});
        EXPECT_EQ(difference(output(images), expected), 0.0f);
        // Both ports carry the same image, so a graph may connect either one.
        EXPECT_TRUE(output(images, "matte").isSameRecipe(output(images)));
    }
}

TEST(CompositorNodes, FilterNodeOwnValuesWinOverIncomingOnes) {
    const auto& frame = frames().background;
    // The node's own radius of 5 meets an incoming 9, and 5 must win. The extra "amount" that
    // comes in must leave the blur unchanged.
    const CIFilterNode node(Uuid::random(), "CIGaussianBlur", CIFilterEffect::gaussianBlur(), floats({{"radius", 5}}));
    const auto blurred = output(node.process({{"input", frame}}, floats({{"radius", 9}, {"amount", 1}}), {}));
    EXPECT_EQ(difference(blurred, Imaging::gaussianBlur(frame, 5)), 0.0f);
}

// --- Graphs -----------------------------------------------------------------------------------------------

TEST(NodeGraphEvaluation, CompositeShapeBlendsTheHalfTransparentForegroundOverTheBackground) {
    const auto& [background, foreground] = frames();
    auto shape = NodeGraph::simpleComposite("Composite", BlendMode::multiply, 0.5);
    NodeGraphEvaluator evaluator;
    // Images are handed over by the id of the input node that is to hold them.
    const auto result = evaluator.evaluate(
        *shape.graph, {{shape.background->id(), background}, {shape.foreground->id(), foreground}}, Rational(1, 30));
    ASSERT_TRUE(result);
    EXPECT_EQ(
        difference(*result, Imaging::blend(halfTransparent(foreground, 0.5), background, Imaging::BlendMode::multiply)),
        0.0f);
    // Two inputs, the blend and the output make four nodes; two connections lead into the blend
    // and one leads out of it.
    EXPECT_EQ(shape.graph->nodes().size(), 4u);
    EXPECT_EQ(shape.graph->connections().size(), 3u);
    // The graph's own walk gives the same picture.
    EXPECT_EQ(difference(*shape.graph->evaluate(Rational(1, 30)), *result), 0.0f);
}

TEST(NodeGraphEvaluation, LinearChainRunsItsNodesInOrderAndLeavesSecondOutputsUnconnected) {
    const auto& frame = frames().background;
    auto blur = std::make_shared<BlurNode>(Uuid::random(), "Blur", 3);
    auto keyer = std::make_shared<KeyerNode>(Uuid::random(), "Keyer");
    // The factory places an input node before the given nodes and an output node after them, so
    // two nodes need three connections.
    auto shape = NodeGraph::linearChain("Chain", {blur, keyer});
    const auto& connections = shape.graph->connections();
    ASSERT_EQ(connections.size(), 3u);
    EXPECT_EQ(connections[0].sourceNodeID, shape.input->id());
    EXPECT_EQ(connections[0].destNodeID, blur->id());
    EXPECT_EQ(connections[1].destNodeID, keyer->id());
    EXPECT_EQ(connections[2].sourceNodeID, keyer->id());
    // The keyer also has a "matte" port; the chain has to continue from "output" and leave the
    // other one free.
    EXPECT_EQ(connections[2].sourcePort, "output");
    EXPECT_EQ(connections[2].destNodeID, *shape.graph->outputNodeID());

    NodeGraphEvaluator evaluator;
    const auto result = evaluator.evaluate(*shape.graph, {{shape.input->id(), frame}}, Rational(0, 1));
    ASSERT_TRUE(result);
    // The expected picture is made without a graph: the imaging layer blurs and the same keyer
    // node then runs on the result. Running the two in the other order would be a different
    // calculation.
    const auto expected = output(keyer->process({{"input", Imaging::gaussianBlur(frame, 3)}}, {}, {}));
    EXPECT_EQ(difference(*result, expected), 0.0f);

    // Without nodes in between, the input is connected straight to the output.
    auto empty = NodeGraph::linearChain("Empty", {});
    ASSERT_EQ(empty.graph->connections().size(), 1u);
    EXPECT_EQ(empty.graph->connections()[0].sourceNodeID, empty.input->id());
    EXPECT_EQ(empty.graph->connections()[0].destNodeID, *empty.graph->outputNodeID());
}

TEST(NodeGraphEvaluation, ADisabledNodePassesItsFirstDeclaredInputThatHasAnImage) {
    const auto& [background, foreground] = frames();
    auto shape = NodeGraph::simpleComposite("Composite", BlendMode::difference, 1.0);
    // The first connection of this shape leads from an input into the blend, which is how the test
    // reaches a node that it holds no pointer to.
    auto blend = shape.graph->node(shape.graph->connections()[0].destNodeID);
    blend->setEnabled(false);
    NodeGraphEvaluator evaluator;
    // Repeated: the choice never depends on a hash table's order.
    for (int run = 0; run < 20; ++run) {
        // Each run uses a new time, so the cached result of the run before can't answer for it.
        const auto passed = evaluator.evaluate(
            *shape.graph, {{shape.background->id(), background}, {shape.foreground->id(), foreground}},
            Rational(run, 1));
        ASSERT_TRUE(passed);
        // The blend has images on both ports, and the background is declared first, so it is the
        // one passed on.
        EXPECT_TRUE(passed->isSameRecipe(background));
    }
    // Without a background the foreground is the first declared port that has an image.
    shape.graph->disconnectInput(blend->id(), "background");
    // No images are given, since both input nodes still hold those from the loop. Only the
    // connection to the background is gone.
    const auto foregroundOnly = evaluator.evaluate(*shape.graph, {}, Rational(0, 1));
    ASSERT_TRUE(foregroundOnly);
    EXPECT_TRUE(foregroundOnly->isSameRecipe(foreground));

    // A disabled output node still forwards its input; a disabled blur passes the input untouched.
    auto chain = NodeGraph::linearChain("Chain", {std::make_shared<BlurNode>(Uuid::random(), "Blur", 10)});
    // Everything except the input is switched off, the output node included, so the image has to
    // pass through two disabled nodes.
    for (const auto& node : chain.graph->nodes())
        if (node->id() != chain.input->id()) node->setEnabled(false);
    const auto untouched = evaluator.evaluate(*chain.graph, {{chain.input->id(), background}}, Rational(0, 1));
    ASSERT_TRUE(untouched);
    EXPECT_TRUE(untouched->isSameRecipe(background));
}

TEST(NodeGraphEvaluation, TheEvaluatorsCacheBelongsToOneTime) {
    const auto& frame = frames().background;
    auto chain = NodeGraph::linearChain("Chain", {std::make_shared<BlurNode>(Uuid::random(), "Blur", 2)});
    auto other = NodeGraph::linearChain("Other", {});
    NodeGraphEvaluator evaluator;
    ASSERT_TRUE(evaluator.evaluate(*chain.graph, {{chain.input->id(), frame}}, Rational(10, 1)));
    // One entry for each node that ran: input, blur and output.
    EXPECT_EQ(evaluator.cacheSize(), 3u);
    // The same time and another graph: its two nodes are added to the three already there.
    ASSERT_TRUE(evaluator.evaluate(*other.graph, {{other.input->id(), frame}}, Rational(10, 1)));
    EXPECT_EQ(evaluator.cacheSize(), 5u);  // the two graphs share the cache at one time
    // The new time drops all five entries before the two nodes run. No image is passed, so the
    // input node uses the one it got at 10 s.
    ASSERT_TRUE(evaluator.evaluate(*other.graph, {}, Rational(11, 1)));
    EXPECT_EQ(evaluator.cacheSize(), 2u);  // another time: only what this evaluation ran
    evaluator.invalidateCache();
    EXPECT_EQ(evaluator.cacheSize(), 0u);
    // Clearing the cache also forgets its time, so the evaluator is back to having evaluated
    // nothing.
    EXPECT_FALSE(evaluator.lastEvaluationTime());

    // A later evaluation without images uses the image set before; an id that is no input node is ignored.
    const auto again =
        evaluator.evaluate(*chain.graph, {{*chain.graph->outputNodeID(), frames().foreground}}, Rational(12, 1));
    ASSERT_TRUE(again);
    // A blur of the first frame proves two things: the stored image was used, and the foreground
    // passed under the output node's id had no effect.
    EXPECT_EQ(difference(*again, Imaging::gaussianBlur(frame, 2)), 0.0f);

    // A disabled graph answers nothing and touches neither the cache nor its input nodes.
    chain.graph->setEnabled(false);
    // A different image is offered to the disabled graph on purpose. The last check would show it
    // if it had been stored before the graph was found to be disabled.
    EXPECT_FALSE(evaluator.evaluate(*chain.graph, {{chain.input->id(), frames().foreground}}, Rational(13, 1)));
    // The three entries are those of the evaluation at 12 s, so the refused request at 13 s has
    // not moved the cache to its own time.
    EXPECT_EQ(evaluator.cacheSize(), 3u);
    EXPECT_TRUE(chain.input->image()->isSameRecipe(frame));
}

TEST(NodeGraphEvaluation, WithoutAResultNodeTheLastNodeRunGivesTheResult) {
    const auto& frame = frames().background;
    auto chain = NodeGraph::linearChain("Chain", {std::make_shared<KeyerNode>(Uuid::random(), "Keyer")});
    // Leaves the input and the keyer, and no node marked as the result.
    chain.graph->removeNode(*chain.graph->outputNodeID());
    NodeGraphEvaluator evaluator;
    const auto result = evaluator.evaluate(*chain.graph, {{chain.input->id(), frame}}, Rational(0, 1));
    ASSERT_TRUE(result);
    // A fresh keyer with default settings gives the reference. The name differs, which must not
    // matter to the picture.
    EXPECT_EQ(difference(*result, output(KeyerNode(Uuid::random(), "K").process({{"input", frame}}, {}, {}))), 0.0f);
    // The two ways of evaluating differ here: the evaluator falls back to the last node it ran,
    // while the graph returns nothing.
    EXPECT_FALSE(chain.graph->evaluate(Rational(0, 1)));  // the graph's own walk needs a result node
}

TEST(NodeGraphEvaluation, AFiveNodeGraphRendersBitIdenticallyWhateverTheThreadCount) {
    const auto& [background, foreground] = frames();
    NodeGraph graph(Uuid::random(), "Five");
    auto a = std::make_shared<InputNode>(Uuid::random(), "Input 1", background);
    auto b = std::make_shared<InputNode>(Uuid::random(), "Input 2", foreground);
    auto transform = std::make_shared<TransformNode>(Uuid::random(), "Transform");
    // The settings bring in resampling, a blur and partial opacity, so splitting the work between
    // threads has something to disturb.
    transform->scaleX = transform->scaleY = 0.6;
    transform->rotation = 0.2;
    transform->translateX = 30;
    auto blur = std::make_shared<BlurNode>(Uuid::random(), "Blur", 4);
    auto blend = std::make_shared<BlendNode>(Uuid::random(), "Blend", BlendMode::screen, 0.8);
    // The nodes have different types, so the list names the base pointer type explicitly.
    for (const std::shared_ptr<CompositorNode>& node :
         std::vector<std::shared_ptr<CompositorNode>>{a, b, transform, blur, blend})
        graph.addNode(node);
    // Each connection is asserted, because a refused one would leave a smaller graph that could
    // still render the same every time and pass.
    ASSERT_TRUE(graph.connect(b->id(), "output", transform->id(), "input"));
    ASSERT_TRUE(graph.connect(transform->id(), "output", blur->id(), "input"));
    ASSERT_TRUE(graph.connect(a->id(), "output", blend->id(), "background"));
    ASSERT_TRUE(graph.connect(blur->id(), "output", blend->id(), "foreground"));
    // There is no output node in this graph; the blend itself is named as the result, which
    // graph.evaluate() needs.
    graph.setOutputNodeID(blend->id());

    std::vector<Imaging::PixelBuffer> renders;
    // The first pass uses a single thread and serves as the reference for the others, so 1 has to
    // stay at the front.
    for (const int threads : {1, 2, 4, 0}) {
        const auto image = graph.evaluate(Rational(0, 1));
        ASSERT_TRUE(image);
        // Rendering to floats keeps small deviations that rounding to eight bits would hide.
        renders.push_back(Imaging::Renderer({.maxThreads = threads})
                              .render(*image, frameBounds, Imaging::PixelFormat::rgbaFloat, Imaging::ColorSpace::sRGB));
    }
    // Copies row by row and only the pixels, 16 bytes for each four-channel float pixel. Copying
    // the buffer as a whole could take in unused bytes at the ends of the rows, which need not
    // match.
    const auto bytes = [](const Imaging::PixelBuffer& buffer) {
        std::string all;
        for (int row = 0; row < buffer.height(); ++row)
            all.append(reinterpret_cast<const char*>(buffer.view().row(row)), std::size_t(buffer.width()) * 16);
        return all;
    };
    // Comparing bytes is stricter than comparing numbers: 0 and −0 are equal as floats but differ
    // here.
    for (std::size_t i = 1; i < renders.size(); ++i) EXPECT_EQ(bytes(renders[i]), bytes(renders[0])) << i;
}

}  // namespace
