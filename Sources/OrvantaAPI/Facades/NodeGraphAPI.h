#pragma once
// NodeGraphAPI: compositor node graphs for the user interface and scripts — node factories with fixed names
// and defaults, graph edits that report a refused connection as an error, the layer-composite and linear-chain
// shapes, and the evaluation of a graph at a time into the images of its result node. The graph, the nodes and
// their image work are the effects engine's. The facade keeps no graphs: each one it makes belongs to its
// caller. Graphs are not commands and are not saved with the project. Main executor only; no lock.

#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/NodeGraph.h"
#include "EffectsEngine/NodeGraphEvaluator.h"

namespace OrvantaAPI {

/// The facade's error; its only case is a refused connection.
class NodeGraphError : public std::runtime_error {
public:
    enum class Kind { connectionFailed };
    NodeGraphError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    static NodeGraphError connectionFailed(const std::string& message) { return {Kind::connectionFailed, message}; }
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class NodeGraphAPI {
public:
    using Uuid = Platform::Core::Uuid;
    using Graph = std::shared_ptr<EffectsEngine::NodeGraph>;
    using Node = std::shared_ptr<EffectsEngine::CompositorNode>;

    explicit NodeGraphAPI(EffectsEngine::NodeGraphEvaluator& evaluator) : evaluator_(evaluator) {}
    NodeGraphAPI(const NodeGraphAPI&) = delete;
    NodeGraphAPI& operator=(const NodeGraphAPI&) = delete;

    /// An enabled, empty graph named "Node Graph" with a new id.
    Graph createNodeGraph() const;
    void addNode(Node node, EffectsEngine::NodeGraph& graph) const { graph.addNode(std::move(node)); }
    /// Removes the node, every connection from or to it, and the result choice when it was that node.
    void removeNode(const Uuid& nodeID, EffectsEngine::NodeGraph& graph) const { graph.removeNode(nodeID); }
    /// Joins the ports, replacing the connection that ended at the input port. Throws
    /// `NodeGraphError::connectionFailed` when the graph refuses (a node to itself, a node or port the graph
    /// does not hold, a cycle); the graph is then unchanged.
    void connect(const Uuid& from, const std::string& outputPort, const Uuid& to, const std::string& inputPort,
                 EffectsEngine::NodeGraph& graph) const;
    /// Removes the connection that ends at that input port, if any.
    void disconnect(const Uuid& inputNodeID, const std::string& inputPort, EffectsEngine::NodeGraph& graph) const {
        graph.disconnectInput(inputNodeID, inputPort);
    }
    /// The images of the graph's result node by output port at `time`, every node run with no parameters;
    /// empty without a result node, with an empty sort, or when the result node gave nothing.
    EffectsEngine::NodeImages evaluate(const EffectsEngine::NodeGraph& graph,
                                       const CoreMediaPlus::Rational& time) const;

    // Factories: each node has a new id and is enabled.
    std::shared_ptr<EffectsEngine::InputNode> makeInputNode(const std::string& name) const;
    std::shared_ptr<EffectsEngine::OutputNode> makeOutputNode(const std::string& name) const;
    /// "Blend", opacity 1.
    std::shared_ptr<EffectsEngine::BlendNode> makeBlendNode(CoreMediaPlus::BlendMode mode) const;
    /// "Transform", no move, scale 1, no rotation.
    std::shared_ptr<EffectsEngine::TransformNode> makeTransformNode() const;
    std::shared_ptr<EffectsEngine::ColorCorrectionNode> makeColorCorrectionNode() const;
    /// "Blur", radius 10.
    std::shared_ptr<EffectsEngine::BlurNode> makeBlurNode() const;
    std::shared_ptr<EffectsEngine::KeyerNode> makeKeyerNode() const;
    /// Named after the filter; applies that imaging filter with no parameter mapping and no values of its own.
    std::shared_ptr<EffectsEngine::CIFilterNode> makeCIFilterNode(const std::string& filterName) const;

    /// "Composite": the layers blended bottom to top, each later layer by its own mode at opacity 1 over what
    /// is below (the first layer's mode is not used), into "Output". No layers: an empty graph.
    Graph simpleComposite(const std::vector<std::pair<Node, CoreMediaPlus::BlendMode>>& layers) const;
    /// "Linear Chain": "Input" through the nodes in order (first input port to first output port) into "Output".
    Graph linearChain(const std::vector<Node>& nodes) const;

private:
    [[maybe_unused]] EffectsEngine::NodeGraphEvaluator& evaluator_;
};

}  // namespace OrvantaAPI
