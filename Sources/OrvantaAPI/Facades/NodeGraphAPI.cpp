/*
 * Builds node graphs and reads the images of their result node. The factories give each node a
 * random id, and the composite builder uses them to stack layers into a chain of blends. A graph
 * yields images only once its output node id is set, which the composite builder does last and
 * which evaluation checks first.
 */
#include "OrvantaAPI/Facades/NodeGraphAPI.h"

namespace OrvantaAPI {

using namespace EffectsEngine;

NodeGraphAPI::Graph NodeGraphAPI::createNodeGraph() const {
    return std::make_shared<NodeGraph>(Uuid::random(), "Node Graph");
}

void NodeGraphAPI::connect(const Uuid& from, const std::string& outputPort, const Uuid& to,
                           const std::string& inputPort, NodeGraph& graph) const {
    // The graph reports a refusal as false; here that becomes an exception, so a caller of the
    // facade cannot miss it.
    if (!graph.connect(from, outputPort, to, inputPort))
        throw NodeGraphError::connectionFailed("Connection would create a cycle or is invalid");
}

NodeImages NodeGraphAPI::evaluate(const NodeGraph& graph, const CoreMediaPlus::Rational& time) const {
    const auto& outputID = graph.outputNodeID();
    if (!outputID) return {};
    NodeResults results;
    // The evaluation fills results, keyed by node id, and returns a sequence that is empty when
    // nothing could be run.
    if (graph.evaluateNodes(results, {}, time).empty()) return {};
    const auto output = results.find(*outputID);
    // A result node that left no entry gives an empty set of images, not an error.
    return output == results.end() ? NodeImages() : output->second;
}

std::shared_ptr<InputNode> NodeGraphAPI::makeInputNode(const std::string& name) const {
    return std::make_shared<InputNode>(Uuid::random(), name, std::nullopt);
}

std::shared_ptr<OutputNode> NodeGraphAPI::makeOutputNode(const std::string& name) const {
    return std::make_shared<OutputNode>(Uuid::random(), name);
}

std::shared_ptr<BlendNode> NodeGraphAPI::makeBlendNode(CoreMediaPlus::BlendMode mode) const {
    return std::make_shared<BlendNode>(Uuid::random(), "Blend", mode, 1.0);
}

std::shared_ptr<TransformNode> NodeGraphAPI::makeTransformNode() const {
    return std::make_shared<TransformNode>(Uuid::random(), "Transform");
}

std::shared_ptr<ColorCorrectionNode> NodeGraphAPI::makeColorCorrectionNode() const {
    return std::make_shared<ColorCorrectionNode>(Uuid::random(), "Color Correction");
}

std::shared_ptr<BlurNode> NodeGraphAPI::makeBlurNode() const {
    return std::make_shared<BlurNode>(Uuid::random(), "Blur", 10.0);
}

std::shared_ptr<KeyerNode> NodeGraphAPI::makeKeyerNode() const {
    return std::make_shared<KeyerNode>(Uuid::random(), "Keyer");
}

std::shared_ptr<CIFilterNode> NodeGraphAPI::makeCIFilterNode(const std::string& filterName) const {
    // The filter name serves twice: as the node's name and as the key for the effect it applies.
    return std::make_shared<CIFilterNode>(Uuid::random(), filterName, CIFilterEffect::named(filterName, {}),
                                          CoreMediaPlus::ParameterValues());
}

NodeGraphAPI::Graph NodeGraphAPI::simpleComposite(
    const std::vector<std::pair<Node, CoreMediaPlus::BlendMode>>& layers) const {
    auto graph = std::make_shared<NodeGraph>(Uuid::random(), "Composite");
    // This graph has no output node id, so evaluating it gives no images.
    if (layers.empty()) return graph;
    const auto output = makeOutputNode("Output");
    const auto& first = layers.front().first;
    graph->addNode(output);
    graph->addNode(first);
    // The running source: what the layers so far give.
    Uuid sourceNode = first->id();
    std::string sourcePort = first->firstOutputPort();
    // Each turn puts the running source under the next layer. For layers A, B, C: the first blend
    // takes A as background and B as foreground, the second takes the first blend and C, and the
    // second blend feeds the output. That makes six nodes and five connections. A single layer
    // skips the loop and goes straight to the output.
    for (std::size_t i = 1; i < layers.size(); ++i) {
        const auto& [layer, mode] = layers[i];
        // Both nodes must be in the graph before the connections below, since it refuses a node it
        // does not hold.
        graph->addNode(layer);
        const auto blend = makeBlendNode(mode);
        graph->addNode(blend);
        graph->connect(sourceNode, sourcePort, blend->id(), "background");
        graph->connect(layer->id(), layer->firstOutputPort(), blend->id(), "foreground");
        sourceNode = blend->id();
        sourcePort = "output";
    }
    graph->connect(sourceNode, sourcePort, output->id(), "input");
    graph->setOutputNodeID(output->id());
    return graph;
}

NodeGraphAPI::Graph NodeGraphAPI::linearChain(const std::vector<Node>& nodes) const {
    auto chain = NodeGraph::linearChain("Linear Chain", nodes);
    // The explicit move is needed because a member of a local is not moved automatically on
    // return.
    return std::move(chain.graph);
}

}  // namespace OrvantaAPI
