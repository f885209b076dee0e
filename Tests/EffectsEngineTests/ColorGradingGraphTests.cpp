// The grading graph: how serial and parallel nodes route an image, and how leaves merge parameters.
#include <gtest/gtest.h>

#include "EffectsEngine/ColorGradingGraph.h"
#include "EffectsEngineTests/TransitionTestImages.h"

namespace {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using EffectsEngine::ColorGradingGraph;
using EffectsEngine::ColorNode;
using EffectsEngine::ColorWheelNode;
using EffectsEngine::ParallelNode;
using EffectsEngine::SerialNode;
using Platform::Core::Uuid;
using TransitionTest::Rgba;

// Only the gainR key is set, so a wheel built from this states no opinion on any other parameter.
// Red is multiplied by the gain: with the default input of 0.25, a gain of 2 gives 0.5.
ParameterValues gainRed(double gain) {
    ParameterValues values;
    values.set("gainR", ParameterValue::ofFloat(gain));
    return values;
}

// Each wheel gets a fresh random id, which keeps otherwise equal wheels apart when a graph is
// searched by id.
std::shared_ptr<ColorWheelNode> wheel(ParameterValues values, bool enabled = true) {
    return std::make_shared<ColorWheelNode>(Uuid::random(), "Color Wheels", enabled, std::move(values));
}

// Runs one pixel through the graph and returns its red component after rendering to floats. Only
// red varies between calls; green, blue and alpha are fixed, and alpha stays at 1 so that a
// covering layer hides what is below it completely.
float redOf(const ColorGradingGraph& graph, float red = 0.25f, const ParameterValues& parameters = {}) {
    const auto input = TransitionTest::floatImage(1, 1, [=](int, int) { return Rgba{red, 0.5f, 0.5f, 1}; });
    return TransitionTest::renderFloats(graph.process(input, parameters)).at(0, 0)[0];
}

TEST(ColorGradingGraph, RoutesTheImageThroughSerialAndParallelNodes) {
    struct Case {
        const char* name;
        std::function<ColorGradingGraph()> make;
        float expectedRed;
    };
    // Each case holds a factory rather than a finished graph, so a graph is built only when its
    // row runs and no nodes are shared between rows.
    const Case cases[] = {
        {"no root", [] { return ColorGradingGraph(); }, 0.25f},
        {"disabled graph",
         [] {
             ColorGradingGraph graph(wheel(gainRed(2)));
             graph.setEnabled(false);
             return graph;
         },
         0.25f},
        {"disabled root", [] { return ColorGradingGraph(wheel(gainRed(2), false)); }, 0.25f},
        {"serial skips a disabled child",
         [] {
             // The enabled gains multiply in turn: 0.25·2·3 = 1.5. If the disabled wheel took
             // part, the result would be 15.
             return ColorGradingGraph::serialPipeline(
                 "S", {wheel(gainRed(2)), wheel(gainRed(10), false), wheel(gainRed(3))});
         },
         1.5f},
        {"parallel with all layers disabled",
         [] {
             return ColorGradingGraph(std::make_shared<ParallelNode>(Uuid::random(), "P", true,
                                                                     CoreMediaPlus::BlendMode::add,
                                                                     ColorNode::Children{wheel(gainRed(2), false)}));
         },
         0.25f},
        {"parallel with one layer does not blend",
         [] {
             // A single layer's result replaces the input: 0.25·2 = 0.5. Adding it onto the input
             // would give 0.75 instead.
             return ColorGradingGraph(std::make_shared<ParallelNode>(
                 Uuid::random(), "P", true, CoreMediaPlus::BlendMode::add, ColorNode::Children{wheel(gainRed(2))}));
         },
         0.5f},
        {"parallel add starts each layer from the input",
         [] {
             // Both layers read the original 0.25, giving 0.5 and 0.75, which add up to 1.25.
             // Feeding the first layer's output into the second would make the second layer 1.5.
             return ColorGradingGraph(
                 std::make_shared<ParallelNode>(Uuid::random(), "P", true, CoreMediaPlus::BlendMode::add,
                                                ColorNode::Children{wheel(gainRed(2)), wheel(gainRed(3))}));
         },
         1.25f},
        {"parallel normal: the later layer covers",
         [] {
             // The second layer's 0.75 is opaque and hides the first layer's 0.5, so the order of
             // the children decides the result.
             return ColorGradingGraph(
                 std::make_shared<ParallelNode>(Uuid::random(), "P", true, CoreMediaPlus::BlendMode::normal,
                                                ColorNode::Children{wheel(gainRed(2)), wheel(gainRed(3))}));
         },
         0.75f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(redOf(c.make()), c.expectedRed, 1e-5);
    }
}

TEST(ColorGradingGraph, LeafParametersOverrideTheCallersAndOthersPassThrough) {
    // The caller supplies both a gain and a lift, so one render shows which gain wins and whether
    // the lift, which neither leaf sets, still arrives.
    ParameterValues caller = gainRed(3);
    caller.set("liftR", ParameterValue::ofFloat(0.1));
    EXPECT_NEAR(redOf(ColorGradingGraph(wheel(gainRed(2))), 0.25f, caller), 0.6f, 1e-5);  // 0.25·2 + 0.1
    EXPECT_NEAR(redOf(ColorGradingGraph(wheel({})), 0.25f, caller), 0.85f, 1e-5);         // 0.25·3 + 0.1
}

TEST(ColorGradingGraph, FindsNodesAnywhereAndSnapshotsAreIndependent) {
    // The searched wheel sits two levels below the root, inside a parallel node that is itself a
    // child of the serial root, so finding it needs a recursive search.
    auto inner = wheel(gainRed(2));
    auto parallel = std::make_shared<ParallelNode>(Uuid::random(), "P", true, CoreMediaPlus::BlendMode::normal,
                                                   ColorNode::Children{wheel({}), inner});
    ColorGradingGraph graph = ColorGradingGraph::serialPipeline("Root", {parallel});
    EXPECT_EQ(graph.findNode(inner->id()), inner);
    EXPECT_EQ(graph.findNode(Uuid::random()), nullptr);

    const auto snapshot = graph.snapshot();
    // The graph shares this wheel, so the edit shows in its next render: 0.25·4 = 1. The wheel is
    // the last layer under normal blending, so its value is the one seen. The snapshot was taken
    // earlier and still gives 0.25·2 = 0.5.
    inner->mergeParameters(gainRed(4));
    EXPECT_NEAR(redOf(graph), 1.0f, 1e-5);
    EXPECT_NEAR(redOf(*snapshot), 0.5f, 1e-5);  // the copy a renderer holds does not change
    // Index 5 lies past the two layers, so the call reports false and leaves both in place.
    EXPECT_FALSE(parallel->removeLayer(5));
    EXPECT_EQ(parallel->layers().size(), 2u);
}

}  // namespace
