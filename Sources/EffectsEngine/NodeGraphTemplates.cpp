// The two ready-made graph shapes of NodeGraph.

#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/NodeGraph.h"

namespace EffectsEngine {

using Platform::Core::Uuid;

// Both inputs feed the blend node, and the blend feeds the output. The caller gets the graph
// together with its two input nodes, so it can address them directly instead of searching the
// graph by name.
NodeGraph::CompositeTemplate NodeGraph::simpleComposite(std::string name, CoreMediaPlus::BlendMode blendMode,
                                                        double opacity) {
    auto graph = std::make_shared<NodeGraph>(Uuid::random(), std::move(name));
    auto background = std::make_shared<InputNode>(Uuid::random(), "Background", std::nullopt);
    auto foreground = std::make_shared<InputNode>(Uuid::random(), "Foreground", std::nullopt);
    auto blend = std::make_shared<BlendNode>(Uuid::random(), "Blend", blendMode, opacity);
    auto output = std::make_shared<OutputNode>(Uuid::random(), "Output");
    // Connections refer to nodes by id, so all four nodes join the graph before the first one is
    // made.
    for (const std::shared_ptr<CompositorNode>& node :
         std::initializer_list<std::shared_ptr<CompositorNode>>{background, foreground, blend, output})
        graph->addNode(node);
    graph->connect(background->id(), "output", blend->id(), "background");
    graph->connect(foreground->id(), "output", blend->id(), "foreground");
    graph->connect(blend->id(), "output", output->id(), "input");
    graph->setOutputNodeID(output->id());
    // The returned input pointers are the same objects that were added above, not copies.
    return {std::move(graph), std::move(background), std::move(foreground)};
}

// Builds the chain by carrying the last joined node and its port along the list. Effects {A, B}
// give input → A → B → output; an empty list gives input → output.
NodeGraph::ChainTemplate NodeGraph::linearChain(std::string name,
                                                const std::vector<std::shared_ptr<CompositorNode>>& effects) {
    auto graph = std::make_shared<NodeGraph>(Uuid::random(), std::move(name));
    auto input = std::make_shared<InputNode>(Uuid::random(), "Input", std::nullopt);
    auto output = std::make_shared<OutputNode>(Uuid::random(), "Output");
    graph->addNode(input);
    Uuid previousNode = input->id();
    std::string previousPort = "output";
    for (const auto& effect : effects) {
        // A refused step (a null or repeated node) leaves the chain running from the last node that joined.
        if (!graph->addNode(effect)) continue;
        // Only the first input port of an effect is wired here; further inputs stay unconnected.
        graph->connect(previousNode, previousPort, effect->id(), effect->firstInputPort());
        previousNode = effect->id();
        previousPort = effect->firstOutputPort();
    }
    // Added after the loop, so the last link starts from whichever node the loop ended on.
    graph->addNode(output);
    graph->connect(previousNode, previousPort, output->id(), "input");
    graph->setOutputNodeID(output->id());
    return {std::move(graph), std::move(input)};
}

}  // namespace EffectsEngine
