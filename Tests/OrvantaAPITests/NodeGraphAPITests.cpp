// The node-graph facade through the real engine: factories, edits with the refused connection as an error,
// evaluation, and the layer-composite and linear-chain shapes against the imaging layer's own results.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <tuple>

#include "EngineFixture.h"
#include "OrvantaAPI/Facades/NodeGraphAPI.h"
#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Renderer.h"

using namespace OrvantaAPITesting;
using namespace EffectsEngine;
using CoreMediaPlus::BlendMode;
using CoreMediaPlus::Rational;
using OrvantaAPI::NodeGraphError;
namespace Imaging = Platform::Imaging;

namespace {

using NodeGraphAPITest = EngineTest;

/// A 64 × 48 opaque picture whose colours vary with `seed`, so two of them differ everywhere.
Imaging::Image picture(int seed) {
    Imaging::PixelBuffer pixels(64, 48, Imaging::PixelFormat::rgba8);
    for (int row = 0; row < 48; ++row)
        for (int x = 0; x < 64; ++x) {
            // Each pixel takes four bytes, so pixel x starts 4 * x bytes into its row.
            auto* p = pixels.view().row(row) + 4 * x;
            // The sums wrap modulo 256 when narrowed to a byte: x = 63 with seed 1 gives 292,
            // stored as 36. Seeds 0, 1 and 2 still differ at each pixel, because a seed step
            // shifts red by a constant 40.
            p[0] = std::uint8_t(x * 4 + seed * 40);
            p[1] = std::uint8_t(row * 5 + seed * 70);
            p[2] = std::uint8_t((x + row) * 2 + seed * 20);
            p[3] = 255;
        }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);
}

// Renders an image recipe to floats, so two results can be compared value by value with no
// tolerance. Only the 64 × 48 area at the origin is read; whatever a blur or a translation puts
// outside it is not compared.
std::vector<float> pixelsOf(const Imaging::Image& image) {
    const auto buffer = Imaging::Renderer().render(image, {0, 0, 64, 48}, Imaging::PixelFormat::rgbaFloat,
                                                   Imaging::ColorSpace::unmanaged);
    std::vector<float> values(64 * 48 * 4);
    // Copied row by row, so the buffer's rows may be longer than the picture's. A row is 64 pixels
    // of 4 floats of 4 bytes, 64 * 16 = 1,024 bytes, and row 2 lands at float 512 of the packed
    // result.
    for (int row = 0; row < 48; ++row) std::memcpy(&values[std::size_t(row) * 64 * 4], buffer.view().row(row), 64 * 16);
    return values;
}

}  // namespace

TEST_F(NodeGraphAPITest, FactoriesGiveNamedEnabledNodesWithTheirDefaults) {
    auto& api = engine->nodeGraph();
    // What a factory is expected to give: the node's name and its port names, compared in order.
    struct Case {
        std::shared_ptr<CompositorNode> node;
        const char* name;
        std::vector<std::string> inputs;
        std::vector<std::string> outputs;
    };
    const Case cases[] = {
        {api.makeInputNode("Input 1"), "Input 1", {}, {"output"}},
        {api.makeOutputNode("Result"), "Result", {"input"}, {"output"}},
        {api.makeBlendNode(BlendMode::screen), "Blend", {"background", "foreground"}, {"output"}},
        {api.makeTransformNode(), "Transform", {"input"}, {"output"}},
        {api.makeColorCorrectionNode(), "Color Correction", {"input"}, {"output"}},
        {api.makeBlurNode(), "Blur", {"input"}, {"output"}},
        {api.makeKeyerNode(), "Keyer", {"input"}, {"output", "matte"}},
        {api.makeCIFilterNode("CIGaussianBlur"), "CIGaussianBlur", {"input"}, {"output"}},
    };
    std::set<Platform::Core::Uuid> ids;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.node->name(), c.name);
        EXPECT_TRUE(c.node->isEnabled());
        // insert reports false for an id already in the set, so two nodes sharing an id fail here.
        EXPECT_TRUE(ids.insert(c.node->id()).second);
        std::vector<std::string> inputs, outputs;
        for (const auto& port : c.node->inputDescriptors()) inputs.push_back(port.name);
        for (const auto& port : c.node->outputDescriptors()) outputs.push_back(port.name);
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_EQ(outputs, c.outputs);
    }
    EXPECT_EQ(api.makeBlendNode(BlendMode::screen)->blendMode(), BlendMode::screen);
    EXPECT_EQ(api.makeBlendNode(BlendMode::screen)->opacity(), 1.0);
    EXPECT_EQ(api.makeBlurNode()->radius(), 10.0);
    const auto transform = api.makeTransformNode();
    // The defaults are the identity: no shift, scale 1, no rotation. A fresh transform node
    // therefore leaves its picture in place.
    EXPECT_EQ(std::make_tuple(transform->translateX, transform->translateY, transform->scaleX, transform->scaleY,
                              transform->rotation),
              std::make_tuple(0.0, 0.0, 1.0, 1.0, 0.0));
    EXPECT_FALSE(api.makeInputNode("In")->image());

    // The filter node applies the named imaging filter with its defaults.
    const auto filter = api.makeCIFilterNode("CIGaussianBlur");
    const auto frame = picture(1);
    // The node is processed directly, without a graph, so only its own filtering is under test.
    const auto filtered = filter->process({{"input", frame}}, {}, Rational(0, 1));
    EXPECT_EQ(pixelsOf(filtered.at("output")),
              pixelsOf(Imaging::FilterRegistry::shared().apply(Imaging::FilterName::gaussianBlur,
                                                               {{std::string(Imaging::InputKey::image), frame}})));
}

TEST_F(NodeGraphAPITest, ARefusedConnectionThrowsAndLeavesTheGraphAsItWas) {
    auto& api = engine->nodeGraph();
    const auto graph = api.createNodeGraph();
    EXPECT_EQ(graph->name(), "Node Graph");
    EXPECT_TRUE(graph->isEnabled());
    EXPECT_TRUE(graph->nodes().empty() && graph->connections().empty() && !graph->outputNodeID());

    const auto input = api.makeInputNode("Input 1");
    const auto transform = api.makeTransformNode();
    const auto blur = api.makeBlurNode();
    // The vector's element type is spelled out because the three pointers have different types,
    // and a bare braced list could not deduce one.
    for (const auto& node : std::vector<std::shared_ptr<CompositorNode>>{input, transform, blur})
        api.addNode(node, *graph);
    api.connect(input->id(), "output", transform->id(), "input", *graph);
    api.connect(transform->id(), "output", blur->id(), "input", *graph);
    // Both edges, input → transform and transform → blur, are the state each refused connection
    // must leave behind.
    const auto before = graph->connections();

    // Tries one connection and checks both the error and the graph after it. Only NodeGraphError
    // is caught, so an exception of another type escapes and fails the test.
    const auto expectRefused = [&](const auto& from, const char* out, const auto& to, const char* in) {
        try {
            api.connect(from, out, to, in, *graph);
            ADD_FAILURE() << "accepted";
        } catch (const NodeGraphError& error) {
            EXPECT_EQ(error.kind(), NodeGraphError::Kind::connectionFailed);
            EXPECT_STREQ(error.what(), "Connection would create a cycle or is invalid");
        }
        EXPECT_EQ(graph->connections(), before);
    };
    // The shortest cycle: a node feeding itself.
    expectRefused(blur->id(), "output", blur->id(), "input");
    // Would replace input → transform, but closes blur → transform → blur: refused, and the old edge stays.
    expectRefused(blur->id(), "output", transform->id(), "input");
    // The destination id is random and belongs to no node of the graph.
    expectRefused(input->id(), "output", Platform::Core::Uuid::random(), "input");

    // An edge is named by its receiving end, the node and its input port. This removes transform →
    // blur and leaves input → transform.
    api.disconnect(blur->id(), "input", *graph);
    ASSERT_EQ(graph->connections().size(), 1u);
    // The port is already free: disconnecting it again throws nothing and removes nothing.
    api.disconnect(blur->id(), "input", *graph);
    EXPECT_EQ(graph->connections().size(), 1u);
    // Removing a node takes its edges along, here input → transform, and leaves the input and blur
    // nodes.
    api.removeNode(transform->id(), *graph);
    EXPECT_TRUE(graph->connections().empty());
    EXPECT_EQ(graph->nodes().size(), 2u);
}

TEST_F(NodeGraphAPITest, EvaluationGivesTheResultNodesImagesAndPassesThroughDisabledNodes) {
    auto& api = engine->nodeGraph();
    const auto frame = picture(0);
    const auto blur = api.makeBlurNode();
    blur->setEnabled(false);
    const auto chain = api.linearChain({blur});
    // The chain's input node is its first node. The static cast does no check, so it depends on
    // that order.
    std::static_pointer_cast<InputNode>(chain->nodes().front())->setImage(frame);
    const auto images = api.evaluate(*chain, Rational(0, 1));
    ASSERT_EQ(images.size(), 1u);
    // Compares the recipes, not rendered pixels: the disabled blur must hand on its input image
    // without adding a step.
    EXPECT_TRUE(images.at("output").isSameRecipe(frame));

    blur->setEnabled(true);
    // The same chain is evaluated again, so a result kept from the disabled state would fail. The
    // 10 is the blur node's default radius.
    EXPECT_EQ(pixelsOf(api.evaluate(*chain, Rational(0, 1)).at("output")), pixelsOf(Imaging::gaussianBlur(frame, 10)));

    // Without an output node there is no result to give: the map is empty and nothing is thrown,
    // even though the chain's nodes are still there.
    chain->setOutputNodeID(std::nullopt);
    EXPECT_TRUE(api.evaluate(*chain, Rational(0, 1)).empty());
    EXPECT_TRUE(api.evaluate(*api.createNodeGraph(), Rational(0, 1)).empty());
}

TEST_F(NodeGraphAPITest, LayerCompositeBlendsEachLayerOverTheOnesBelow) {
    auto& api = engine->nodeGraph();
    EXPECT_EQ(api.simpleComposite({})->name(), "Composite");
    EXPECT_TRUE(api.simpleComposite({})->nodes().empty());
    EXPECT_FALSE(api.simpleComposite({})->outputNodeID());

    std::vector<std::shared_ptr<InputNode>> layers;
    for (int i = 0; i < 3; ++i) {
        layers.push_back(api.makeInputNode("Layer " + std::to_string(i)));
        // Layer i is shifted by (8i, 4i), so the layers overlap only in part and the comparison
        // also covers areas where a layer has no pixels.
        layers.back()->setImage(picture(i).transformed(Imaging::AffineTransform::translation(i * 8, i * 4)));
    }
    // Layers are listed from the bottom up. The lowest has nothing beneath it, so its difference
    // mode must leave no trace in the result.
    const auto graph = api.simpleComposite(
        {{layers[0], BlendMode::difference}, {layers[1], BlendMode::multiply}, {layers[2], BlendMode::screen}});
    // Three inputs, two blends and one output make 6 nodes; two edges into each blend and one into
    // the output make 5 connections.
    EXPECT_EQ(graph->nodes().size(), 6u);
    EXPECT_EQ(graph->connections().size(), 5u);
    ASSERT_TRUE(graph->outputNodeID());
    EXPECT_EQ(graph->node(*graph->outputNodeID())->name(), "Output");

    // Built from the inside out: layer 1 multiplied over layer 0, then layer 2 screened over that.
    // Each layer's own mode joins it to the result below.
    const auto expected = Imaging::blend(
        *layers[2]->image(), Imaging::blend(*layers[1]->image(), *layers[0]->image(), Imaging::BlendMode::multiply),
        Imaging::BlendMode::screen);
    EXPECT_EQ(pixelsOf(api.evaluate(*graph, Rational(0, 1)).at("output")), pixelsOf(expected));

    const auto single = api.simpleComposite({{layers[1], BlendMode::multiply}});
    // One layer needs no blend node, only input and output, so its multiply mode is not applied
    // and its image comes through unchanged.
    EXPECT_EQ(single->nodes().size(), 2u);
    EXPECT_TRUE(api.evaluate(*single, Rational(0, 1)).at("output").isSameRecipe(*layers[1]->image()));
}

TEST_F(NodeGraphAPITest, LinearChainWithoutNodesJoinsInputToOutput) {
    const auto chain = engine->nodeGraph().linearChain({});
    EXPECT_EQ(chain->name(), "Linear Chain");
    ASSERT_EQ(chain->nodes().size(), 2u);
    // With no nodes to put between them, the single edge must run straight from the first node to
    // the output node.
    ASSERT_EQ(chain->connections().size(), 1u);
    EXPECT_EQ(chain->nodes()[0]->name(), "Input");
    EXPECT_EQ(chain->connections()[0].sourceNodeID, chain->nodes()[0]->id());
    EXPECT_EQ(chain->connections()[0].destNodeID, *chain->outputNodeID());
    EXPECT_EQ(chain->node(*chain->outputNodeID())->name(), "Output");
}
