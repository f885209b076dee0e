#pragma once
// NodeGraph: compositor nodes joined by connections from an output port of one node to an input port of
// another, with one node chosen as the result. The graph stays acyclic and whole:
// - `connect` refuses an edge from a node to itself, an edge naming a node the graph does not hold or a
//   port its node does not have, and an edge that would close a cycle; a refused edge changes nothing, not
//   even the edge that already ended at that input port;
// - an input port takes one source: an accepted edge replaces the one that ended there;
// - removing a node removes every edge from or to it (and clears the result node when it was that node);
// - a node id is held once: adding a node whose id the graph already holds is refused.
// Refusals answer false and change nothing; nothing throws.
//
// Order is deterministic everywhere: nodes and connections keep insertion order, and the topological
// sort starts from the ready nodes in node order and takes the edges in connection order.
//
// An observable model of the main thread: `changed` announces a property after every change of it;
// writing a property its current value announces nothing.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/CompositorNode.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Imaging/Image.h"

namespace EffectsEngine {

struct NodeConnection {
    Platform::Core::Uuid id;
    Platform::Core::Uuid sourceNodeID;
    std::string sourcePort;
    Platform::Core::Uuid destNodeID;
    std::string destPort;
    friend bool operator==(const NodeConnection&, const NodeConnection&) = default;
};

class InputNode;

/// The images each evaluated node gave, by node id.
using NodeResults = std::unordered_map<Platform::Core::Uuid, NodeImages>;

class NodeGraph {
public:
    using Uuid = Platform::Core::Uuid;
    enum class Property { name, isEnabled, nodes, connections, outputNodeID };

    /// An enabled graph without nodes, connections or result node.
    NodeGraph(Uuid id, std::string name);
    NodeGraph(const NodeGraph&) = delete;
    NodeGraph& operator=(const NodeGraph&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    const std::vector<std::shared_ptr<CompositorNode>>& nodes() const { return nodes_; }
    const std::vector<NodeConnection>& connections() const { return connections_; }
    const std::optional<Uuid>& outputNodeID() const { return outputNodeID_; }
    void setOutputNodeID(std::optional<Uuid> id);

    /// Appends the node; false (no change) for null or for an id the graph already holds.
    bool addNode(std::shared_ptr<CompositorNode> node);
    /// Removes the node, every connection from or to it, and the result choice when it was that node.
    void removeNode(const Uuid& nodeID);
    /// The node with that id, or null.
    std::shared_ptr<CompositorNode> node(const Uuid& nodeID) const;

    /// Joins `sourcePort` of `from` to `destPort` of `to` under a new connection id, replacing the connection
    /// that ended at that input port; false (no change) when refused (see above).
    bool connect(const Uuid& from, const std::string& sourcePort, const Uuid& to, const std::string& destPort);
    /// Removes the connection with that id (nothing when there is none).
    void disconnect(const Uuid& connectionID);
    /// Removes every connection from or to the node.
    void disconnectAll(const Uuid& nodeID);
    /// Removes the connection that ends at that input port of the node, if any.
    void disconnectInput(const Uuid& nodeID, const std::string& destPort);

    /// Connections into the node, in connection order.
    std::vector<NodeConnection> incomingConnections(const Uuid& nodeID) const;
    /// Connections out of the node, in connection order.
    std::vector<NodeConnection> outgoingConnections(const Uuid& nodeID) const;

    /// Node ids in dependency order (a node after every node that feeds it); empty for a graph without nodes
    /// or, should one ever arise, a graph that is not acyclic.
    std::vector<Uuid> topologicalSort() const;
    bool hasCycle() const { return !nodes_.empty() && topologicalSort().empty(); }

    /// Runs every node in dependency order, each on the images its sources gave (results taken from and
    /// written to `results`). A disabled node passes the image of its first input port that has one to all of
    /// its outputs. The order the nodes ran in; empty (nothing run) when the sort is empty.
    std::vector<Uuid> evaluateNodes(NodeResults& results, const CoreMediaPlus::ParameterValues& parameters,
                                    const CoreMediaPlus::Rational& time) const;
    /// The result node's "output" image at `time`; nothing for a disabled graph, no result node, or a result
    /// node that gave no "output".
    std::optional<Platform::Imaging::Image> evaluate(const CoreMediaPlus::Rational& time,
                                                     const CoreMediaPlus::ParameterValues& parameters = {}) const;

    /// Input "Background" and "Foreground" into a blend of the mode and opacity, into "Output".
    struct CompositeTemplate {
        std::shared_ptr<NodeGraph> graph;
        std::shared_ptr<InputNode> background;
        std::shared_ptr<InputNode> foreground;
    };
    static CompositeTemplate simpleComposite(std::string name, CoreMediaPlus::BlendMode blendMode, double opacity);
    /// Input "Input" through `effects` in order (first input port to first output port) into "Output".
    struct ChainTemplate {
        std::shared_ptr<NodeGraph> graph;
        std::shared_ptr<InputNode> input;
    };
    static ChainTemplate linearChain(std::string name, const std::vector<std::shared_ptr<CompositorNode>>& effects);

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    std::vector<Uuid> sorted(const std::vector<NodeConnection>& connections) const;
    void setConnections(std::vector<NodeConnection> connections);

    const Uuid id_;
    std::string name_;
    bool enabled_ = true;
    std::vector<std::shared_ptr<CompositorNode>> nodes_;
    std::vector<NodeConnection> connections_;
    std::optional<Uuid> outputNodeID_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace EffectsEngine
