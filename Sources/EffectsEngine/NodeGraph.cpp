/*
 * Edits a node graph, orders its nodes and runs them. Connection edits build a new list and pass
 * it to `setConnections`, the one place that stores it and announces the change. `sorted` serves
 * two purposes: `connect` uses it to test a proposed list for cycles, and evaluation uses it to
 * run sources before the nodes they feed. `evaluateNodes` carries images along the connections
 * through a results map, from which `evaluate` picks the result node's image.
 */
#include "EffectsEngine/NodeGraph.h"

#include <algorithm>
#include <deque>

namespace EffectsEngine {

using Platform::Core::Uuid;

NodeGraph::NodeGraph(Uuid id, std::string name) : id_(id), name_(std::move(name)) {}

void NodeGraph::setName(std::string name) {
    if (name == name_) return;
    name_ = std::move(name);
    changed_.emit(Property::name);
}

void NodeGraph::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    changed_.emit(Property::isEnabled);
}

// The id is not checked against the held nodes; while it names none of them, `evaluate` gives
// nothing.
void NodeGraph::setOutputNodeID(std::optional<Uuid> id) {
    if (id == outputNodeID_) return;
    outputNodeID_ = id;
    changed_.emit(Property::outputNodeID);
}

void NodeGraph::setConnections(std::vector<NodeConnection> connections) {
    // The comparison covers connection ids and order. Disconnecting something absent therefore
    // stays silent, while joining two already joined ports again is announced, because `connect`
    // makes a new id.
    if (connections == connections_) return;
    connections_ = std::move(connections);
    changed_.emit(Property::connections);
}

bool NodeGraph::addNode(std::shared_ptr<CompositorNode> node) {
    // The parameter hides the member function of the same name, hence `this->`.
    if (!node || this->node(node->id())) return false;
    nodes_.push_back(std::move(node));
    changed_.emit(Property::nodes);
    return true;
}

// Announces nodes, then connections, then the result node, each only if it changed. During the
// first announcement the connections may still name the removed node, and a sort made then comes
// back empty.
void NodeGraph::removeNode(const Uuid& nodeID) {
    const auto removed = std::remove_if(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n->id() == nodeID; });
    // Must be read before the erase, which invalidates `removed`.
    const bool hadNode = removed != nodes_.end();
    nodes_.erase(removed, nodes_.end());
    if (hadNode) changed_.emit(Property::nodes);
    disconnectAll(nodeID);
    if (outputNodeID_ == nodeID) setOutputNodeID(std::nullopt);
}

std::shared_ptr<CompositorNode> NodeGraph::node(const Uuid& nodeID) const {
    const auto found = std::find_if(nodes_.begin(), nodes_.end(), [&](const auto& n) { return n->id() == nodeID; });
    return found == nodes_.end() ? nullptr : *found;
}

bool NodeGraph::connect(const Uuid& from, const std::string& sourcePort, const Uuid& to, const std::string& destPort) {
    if (from == to) return false;
    const auto source = node(from);
    const auto destination = node(to);
    if (!source || !destination || !source->hasOutputPort(sourcePort) || !destination->hasInputPort(destPort))
        return false;

    // Built aside and checked before anything is replaced, so a refusal leaves the graph as it was.
    std::vector<NodeConnection> candidate;
    candidate.reserve(connections_.size() + 1);
    // Leaves out the edge that already ends at this input port, so that the port keeps a single
    // source.
    for (const auto& connection : connections_)
        if (connection.destNodeID != to || connection.destPort != destPort) candidate.push_back(connection);
    candidate.push_back({Uuid::random(), from, sourcePort, to, destPort});
    // Both nodes exist here, so an empty order does not mean an empty graph. With A to B held,
    // adding B to A leaves both nodes waiting for each other, the order is empty and the edge is
    // refused.
    if (sorted(candidate).empty()) return false;
    setConnections(std::move(candidate));
    return true;
}

void NodeGraph::disconnect(const Uuid& connectionID) {
    auto kept = connections_;
    std::erase_if(kept, [&](const NodeConnection& c) { return c.id == connectionID; });
    setConnections(std::move(kept));
}

void NodeGraph::disconnectAll(const Uuid& nodeID) {
    auto kept = connections_;
    std::erase_if(kept, [&](const NodeConnection& c) { return c.sourceNodeID == nodeID || c.destNodeID == nodeID; });
    setConnections(std::move(kept));
}

void NodeGraph::disconnectInput(const Uuid& nodeID, const std::string& destPort) {
    auto kept = connections_;
    std::erase_if(kept, [&](const NodeConnection& c) { return c.destNodeID == nodeID && c.destPort == destPort; });
    setConnections(std::move(kept));
}

std::vector<NodeConnection> NodeGraph::incomingConnections(const Uuid& nodeID) const {
    std::vector<NodeConnection> found;
    for (const auto& connection : connections_)
        if (connection.destNodeID == nodeID) found.push_back(connection);
    return found;
}

std::vector<NodeConnection> NodeGraph::outgoingConnections(const Uuid& nodeID) const {
    std::vector<NodeConnection> found;
    for (const auto& connection : connections_)
        if (connection.sourceNodeID == nodeID) found.push_back(connection);
    return found;
}

std::vector<Uuid> NodeGraph::topologicalSort() const { return sorted(connections_); }

// Takes the connections as an argument so that a list can be tried before it is stored. An empty
// result stands for no nodes, a connection naming an unknown node, or a cycle.
std::vector<Uuid> NodeGraph::sorted(const std::vector<NodeConnection>& connections) const {
    // Kahn's algorithm over node indices: ready nodes start in node order, edges are taken in connection order.
    std::unordered_map<Uuid, std::size_t> index;
    for (std::size_t i = 0; i < nodes_.size(); ++i) index.emplace(nodes_[i]->id(), i);
    std::vector<std::size_t> inDegree(nodes_.size(), 0);
    std::vector<std::vector<std::size_t>> successors(nodes_.size());
    for (const auto& connection : connections) {
        const auto source = index.find(connection.sourceNodeID);
        const auto destination = index.find(connection.destNodeID);
        if (source == index.end() || destination == index.end()) return {};
        // Two edges between the same pair of nodes are listed twice and counted twice, so the
        // countdown below still ends at zero.
        successors[source->second].push_back(destination->second);
        ++inDegree[destination->second];
    }
    std::deque<std::size_t> ready;
    for (std::size_t i = 0; i < nodes_.size(); ++i)
        if (inDegree[i] == 0) ready.push_back(i);
    std::vector<Uuid> order;
    order.reserve(nodes_.size());
    // Nodes held as C, A, B with edges A to B and B to C start with in-degrees 1, 0, 1. Only A is
    // ready; taking it frees B, which frees C, giving A, B, C.
    while (!ready.empty()) {
        const std::size_t next = ready.front();
        ready.pop_front();
        order.push_back(nodes_[next]->id());
        for (const std::size_t successor : successors[next])
            if (--inDegree[successor] == 0) ready.push_back(successor);
    }
    // Nodes on a cycle, or fed by one, never reach in-degree zero, so the order comes out short. A
    // partial order is not handed out.
    if (order.size() != nodes_.size()) return {};
    return order;
}

namespace {

/// What a disabled node gives: the image of its first input port that has one, on every output port.
NodeImages bypassed(const CompositorNode& node, const NodeImages& inputs) {
    // Tries ports in descriptor order, whatever the order of the connections. If the first port
    // has no image and the second has one, the second's is passed on.
    for (const auto& port : node.inputDescriptors()) {
        const auto found = inputs.find(port.name);
        if (found == inputs.end()) continue;
        NodeImages passed;
        for (const auto& output : node.outputDescriptors()) passed.emplace(output.name, found->second);
        return passed;
    }
    // Without any input image the node gives none, and the ports it feeds stay unset.
    return {};
}

}  // namespace

std::vector<Uuid> NodeGraph::evaluateNodes(NodeResults& results, const CoreMediaPlus::ParameterValues& parameters,
                                           const CoreMediaPlus::Rational& time) const {
    const auto order = topologicalSort();
    for (const auto& nodeID : order) {
        const auto current = node(nodeID);
        if (!current) continue;
        NodeImages inputs;
        // The sort guarantees that every source already ran in this pass, so its entry in
        // `results` is fresh even when the caller's map held older images. A source without an
        // image at that port leaves the input out instead of stopping the run.
        for (const auto& connection : incomingConnections(nodeID)) {
            const auto source = results.find(connection.sourceNodeID);
            if (source == results.end()) continue;
            const auto image = source->second.find(connection.sourcePort);
            if (image != source->second.end()) inputs.insert_or_assign(connection.destPort, image->second);
        }
        // Replaces the node's whole entry, so an output it no longer gives does not linger from an
        // earlier run.
        results[nodeID] =
            current->isEnabled() ? current->process(inputs, parameters, time) : bypassed(*current, inputs);
    }
    return order;
}

std::optional<Platform::Imaging::Image> NodeGraph::evaluate(const CoreMediaPlus::Rational& time,
                                                            const CoreMediaPlus::ParameterValues& parameters) const {
    if (!enabled_ || !outputNodeID_) return std::nullopt;
    NodeResults results;
    // The map starts empty on each call and every node runs, including those that do not feed the
    // result node.
    if (evaluateNodes(results, parameters, time).empty()) return std::nullopt;
    const auto output = results.find(*outputNodeID_);
    if (output == results.end()) return std::nullopt;
    // The port name is fixed: a result node whose outputs all have other names gives nothing.
    const auto image = output->second.find("output");
    if (image == output->second.end()) return std::nullopt;
    return image->second;
}

}  // namespace EffectsEngine
