// The node graph's editing rules: connections, replacement of an input's edge, refusals that change nothing,
// removal, dependency order and observation; and a property run over random edit sequences.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/NodeGraph.h"

namespace {

using namespace EffectsEngine;
using Platform::Core::Uuid;

/// A graph of named nodes: A and B inputs, T a transform, K a keyer, M a blend, O an output.
struct Fixture {
    // The observation test sets this same name again and expects no announcement, so the two texts
    // must stay equal.
    NodeGraph graph{Uuid::random(), "Node Graph"};
    // Holds its own reference to every node added, so an id can still be looked up, or turned back
    // into a name, after the graph has removed the node.
    std::map<std::string, std::shared_ptr<CompositorNode>> nodes;

    // The order of these calls is the graph's node order. The dependency-order test relies on it:
    // A, B and K, which nothing feeds there, must come out in that order.
    Fixture() {
        add(std::make_shared<InputNode>(Uuid::random(), "A", std::nullopt));
        add(std::make_shared<InputNode>(Uuid::random(), "B", std::nullopt));
        add(std::make_shared<TransformNode>(Uuid::random(), "T"));
        add(std::make_shared<KeyerNode>(Uuid::random(), "K"));
        add(std::make_shared<BlendNode>(Uuid::random(), "M", CoreMediaPlus::BlendMode::normal, 1.0));
        add(std::make_shared<OutputNode>(Uuid::random(), "O"));
    }
    // The name is the map's key, so each node needs a name of its own; a second node of the same
    // name would take over the entry and the first one's id would be written as "?".
    void add(std::shared_ptr<CompositorNode> node) {
        nodes[node->name()] = node;
        graph.addNode(node);
    }
    // A name the fixture doesn't hold gives a fresh random id instead of an exception. That is how
    // "Z.output>T.input" becomes an edge from a node the graph has never seen.
    Uuid id(const std::string& name) const { return nodes.count(name) ? nodes.at(name)->id() : Uuid::random(); }
    /// "A.output>T.input": an edge written with node names and ports.
    bool connect(const std::string& edge) {
        // The text must hold one '>' and a dot on each side of it. In "A.output>T.input" the arrow
        // is at 8, which leaves "A.output" and "T.input"; each is then cut at its first dot, so a
        // node name can't contain one.
        const auto arrow = edge.find('>');
        const auto from = edge.substr(0, arrow), to = edge.substr(arrow + 1);
        const auto fromDot = from.find('.'), toDot = to.find('.');
        return graph.connect(id(from.substr(0, fromDot)), from.substr(fromDot + 1), id(to.substr(0, toDot)),
                             to.substr(toDot + 1));
    }
    // An id that belongs to no fixture node is written "?", so a wrong edge shows up in the failed
    // comparison rather than stopping the test.
    std::string nameOf(const Uuid& id) const {
        for (const auto& [name, node] : nodes)
            if (node->id() == id) return name;
        return "?";
    }
    // Edges are written in the graph's own connection order, so comparing against a list checks
    // their order as well as their content. Connection ids are left out; canonicalDump() covers
    // those.
    std::vector<std::string> edges() const {
        std::vector<std::string> written;
        for (const auto& c : graph.connections())
            written.push_back(nameOf(c.sourceNodeID) + "." + c.sourcePort + ">" + nameOf(c.destNodeID) + "." +
                              c.destPort);
        return written;
    }
};

/// Everything a graph holds, written in order, for byte-for-byte comparison.
std::string canonicalDump(const NodeGraph& graph) {
    // Ids are written along with names and ports, so an edge dropped and put back under another
    // id, or at another place in the list, counts as a change. A missing output node is written
    // "-".
    std::string dump = graph.id().string() + "|" + graph.name() + "|" + (graph.isEnabled() ? "on" : "off") + "|";
    dump += graph.outputNodeID() ? graph.outputNodeID()->string() : "-";
    for (const auto& node : graph.nodes()) dump += "\nnode " + node->id().string() + " " + node->name();
    for (const auto& c : graph.connections())
        dump += "\nedge " + c.id.string() + " " + c.sourceNodeID.string() + "." + c.sourcePort + " > " +
                c.destNodeID.string() + "." + c.destPort;
    return dump;
}

TEST(NodeGraph, ConnectAcceptsReplacesAndRefusesWithoutChange) {
    struct Case {
        const char* name;
        std::vector<std::string> before;
        std::string attempt;
        bool accepted;
        std::vector<std::string> after;
    };
    // In the three-edge cycle case, M to T would replace A to T, but the loop T, K, M, T doesn't
    // run through that edge. The attempt must be refused before anything is removed, or T would
    // lose its input. Making the same edge again is accepted and still leaves one edge, not two.
    const Case cases[] = {
        {"a chain", {"A.output>T.input"}, "T.output>O.input", true, {"A.output>T.input", "T.output>O.input"}},
        {"a node to itself", {}, "T.output>T.input", false, {}},
        {"a second source replaces the first",
         {"B.output>M.background"},
         "A.output>M.background",
         true,
         {"A.output>M.background"}},
        {"the same edge again", {"A.output>T.input"}, "A.output>T.input", true, {"A.output>T.input"}},
        {"a two-node cycle", {"T.output>K.input"}, "K.output>T.input", false, {"T.output>K.input"}},
        {"a cycle keeps the edge it would have replaced",
         {"A.output>T.input", "T.output>K.input", "K.matte>M.foreground"},
         "M.output>T.input",
         false,
         {"A.output>T.input", "T.output>K.input", "K.matte>M.foreground"}},
        {"an unknown source node", {}, "Z.output>T.input", false, {}},
        {"an unknown destination node", {"A.output>T.input"}, "T.output>Z.input", false, {"A.output>T.input"}},
        {"an output port the source lacks", {}, "A.matte>T.input", false, {}},
        {"an input port the destination lacks", {}, "A.output>T.background", false, {}},
        {"from an input port", {}, "T.input>O.input", false, {}},
        {"a second output port", {}, "K.matte>O.input", true, {"K.matte>O.input"}},
        {"one source feeds two ports",
         {"A.output>M.background"},
         "A.output>M.foreground",
         true,
         {"A.output>M.background", "A.output>M.foreground"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Each preparing edge has to be accepted, otherwise the attempt would run against a
        // different graph than the case describes.
        for (const auto& edge : c.before) ASSERT_TRUE(f.connect(edge)) << edge;
        const auto dump = canonicalDump(f.graph);
        EXPECT_EQ(f.connect(c.attempt), c.accepted);
        EXPECT_EQ(f.edges(), c.after);
        // The edge list alone would miss a changed connection id, node list or output node, so a
        // refusal is also held against the full dump taken before the attempt.
        if (!c.accepted) {
            EXPECT_EQ(canonicalDump(f.graph), dump);
        }
    }
}

TEST(NodeGraph, ConnectInAGraphWithoutNodesIsRefused) {
    NodeGraph graph(Uuid::random(), "Empty");
    // Both ids are unknown here, so the refusal can't depend on finding at least one end of the
    // edge.
    EXPECT_FALSE(graph.connect(Uuid::random(), "output", Uuid::random(), "input"));
    EXPECT_TRUE(graph.connections().empty());
}

TEST(NodeGraph, RemovingANodeTakesItsEdgesOnBothSidesAndOnlyThose) {
    Fixture f;
    // T has one edge coming in and one going out, and both must go with it. The other two edges
    // don't touch T and must keep their order.
    for (const char* edge : {"A.output>T.input", "T.output>M.background", "B.output>M.foreground", "M.output>O.input"})
        ASSERT_TRUE(f.connect(edge));
    // Set before the removals so that both effects can be seen: removing T leaves the output node
    // alone, removing O clears it.
    f.graph.setOutputNodeID(f.id("O"));

    f.graph.removeNode(f.id("T"));
    EXPECT_EQ(f.edges(), (std::vector<std::string>{"B.output>M.foreground", "M.output>O.input"}));
    EXPECT_EQ(f.graph.nodes().size(), 5u);
    EXPECT_EQ(f.graph.outputNodeID(), f.id("O"));

    // O goes together with the edge from M, and the graph must not keep naming a node it no longer
    // holds as its output.
    f.graph.removeNode(f.id("O"));
    EXPECT_EQ(f.edges(), (std::vector<std::string>{"B.output>M.foreground"}));
    EXPECT_FALSE(f.graph.outputNodeID().has_value());

    const auto dump = canonicalDump(f.graph);
    // Removing an id the graph doesn't hold does nothing, down to the last byte of the dump.
    f.graph.removeNode(Uuid::random());
    EXPECT_EQ(canonicalDump(f.graph), dump);
}

TEST(NodeGraph, ANodeIdIsHeldOnce) {
    Fixture f;
    const auto dump = canonicalDump(f.graph);
    // The very same node object is offered again, so its id is already in the graph. A null
    // pointer is turned down the same way, by returning false.
    EXPECT_FALSE(f.graph.addNode(f.nodes.at("T")));
    EXPECT_FALSE(f.graph.addNode(nullptr));
    EXPECT_EQ(canonicalDump(f.graph), dump);
    EXPECT_FALSE(f.graph.hasCycle());
}

TEST(NodeGraph, DisconnectRemovesOnlyTheNamedEdge) {
    Fixture f;
    ASSERT_TRUE(f.connect("A.output>M.background"));
    ASSERT_TRUE(f.connect("B.output>M.foreground"));
    // The edge from A was made first, so it stands at the front of the list.
    f.graph.disconnect(f.graph.connections().front().id);
    EXPECT_EQ(f.edges(), (std::vector<std::string>{"B.output>M.foreground"}));
    // The background port has just been emptied. Disconnecting it again must change nothing, and
    // in particular must not touch the other input of the same node.
    f.graph.disconnectInput(f.id("M"), "background");
    EXPECT_EQ(f.edges(), (std::vector<std::string>{"B.output>M.foreground"}));
    f.graph.disconnectInput(f.id("M"), "foreground");
    EXPECT_TRUE(f.edges().empty());
}

TEST(NodeGraph, DependencyOrderStartsInNodeOrderAndFollowsEdgesInConnectionOrder) {
    Fixture f;
    // Added last, but fed by nothing: ready from the start, after the earlier ready nodes.
    ASSERT_TRUE(f.connect("A.output>M.foreground"));
    // A feeds M before T, yet M can't follow directly, as it also waits for T.
    ASSERT_TRUE(f.connect("A.output>T.input"));
    ASSERT_TRUE(f.connect("T.output>M.background"));
    ASSERT_TRUE(f.connect("M.output>O.input"));
    // Traced as a queue: A, B and K wait for nothing and start in node order. Taking A leaves M
    // with one input still open and frees T, which queues behind K; T then frees M, and M frees O.
    std::vector<std::string> order;
    for (const auto& id : f.graph.topologicalSort()) order.push_back(f.nameOf(id));
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "K", "T", "M", "O"}));
    EXPECT_TRUE(NodeGraph(Uuid::random(), "Empty").topologicalSort().empty());
}

TEST(NodeGraph, AnnouncesChangesButNotRewritesOfTheSameValue) {
    Fixture f;
    std::vector<NodeGraph::Property> heard;
    // Listening starts after the fixture is built, so its six additions aren't heard. The callback
    // writes to a local by reference, which is declared first and therefore outlives the
    // connection handle.
    const auto connection = f.graph.changed().connect([&](NodeGraph::Property p) { heard.push_back(p); });
    using P = NodeGraph::Property;

    // Only the first call changes a value. The repeated output node, the name given at
    // construction and the enabled state already in force must all stay silent, which leaves one
    // announcement.
    f.graph.setOutputNodeID(f.id("O"));
    f.graph.setOutputNodeID(f.id("O"));
    f.graph.setName("Node Graph");
    f.graph.setEnabled(true);
    EXPECT_EQ(heard, std::vector<P>{P::outputNodeID});

    heard.clear();
    // A refused edge and an unknown connection id change nothing, so neither may be announced.
    f.connect("T.output>T.input");
    f.graph.disconnect(Uuid::random());
    EXPECT_TRUE(heard.empty());

    f.connect("A.output>T.input");
    f.add(std::make_shared<BlurNode>(Uuid::random(), "U", 10));
    // A feeds T, so removing it changes two properties. The expected list fixes their order: nodes
    // first, then connections.
    f.graph.removeNode(f.id("A"));
    EXPECT_EQ(heard, (std::vector<P>{P::connections, P::nodes, P::nodes, P::connections}));
}

// --- Property: random edit sequences ----------------------------------------------------------------------

/// Whether `to` reaches `from` along `edges` (so an edge from → to would close a cycle).
bool reaches(const std::vector<NodeConnection>& edges, const Uuid& start, const Uuid& target) {
    // A depth-first walk with its own stack. A node may be pushed more than once when several
    // edges lead to it, but it is expanded only once, so the walk ends even if the edges held a
    // loop.
    std::vector<Uuid> pending{start};
    std::set<Uuid> seen;
    while (!pending.empty()) {
        const Uuid at = pending.back();
        pending.pop_back();
        // Tested before the visited check, so a start equal to the target counts as reached
        // without any edge.
        if (at == target) return true;
        if (!seen.insert(at).second) continue;
        for (const auto& e : edges)
            if (e.sourceNodeID == at) pending.push_back(e.destNodeID);
    }
    return false;
}

// Returns void because gtest's fatal assertions need that. They leave only this function, so the
// calling loop goes on after a failure here.
void expectWhole(const NodeGraph& graph) {
    std::set<std::pair<Uuid, std::string>> fedPorts;
    for (const auto& c : graph.connections()) {
        const auto source = graph.node(c.sourceNodeID);
        const auto destination = graph.node(c.destNodeID);
        ASSERT_TRUE(source && destination) << "dangling edge";
        ASSERT_TRUE(source->hasOutputPort(c.sourcePort) && destination->hasInputPort(c.destPort));
        ASSERT_NE(c.sourceNodeID, c.destNodeID);
        // The set holds pairs of node and input port; a failed insertion means an earlier edge
        // already feeds that port.
        ASSERT_TRUE(fedPorts.insert({c.destNodeID, c.destPort}).second) << "an input port with two sources";
    }
    if (!graph.nodes().empty()) {
        // Relies on the order leaving out nodes held up by a loop, which makes it shorter than the
        // node list.
        ASSERT_EQ(graph.topologicalSort().size(), graph.nodes().size()) << "a cycle";
    }
    if (graph.outputNodeID()) {
        // The output node must still be in the graph, which fails if a removal forgets to clear
        // it.
        ASSERT_TRUE(graph.node(*graph.outputNodeID()));
    }
}

std::shared_ptr<CompositorNode> randomNode(std::mt19937& random) {
    // Five equally likely kinds with different sets of ports. Nodes of one kind share a name, so
    // only the id tells them apart.
    switch (random() % 5) {
    case 0:
        return std::make_shared<InputNode>(Uuid::random(), "in", std::nullopt);
    case 1:
        return std::make_shared<BlendNode>(Uuid::random(), "blend", CoreMediaPlus::BlendMode::normal, 1.0);
    case 2:
        return std::make_shared<KeyerNode>(Uuid::random(), "keyer");
    case 3:
        return std::make_shared<OutputNode>(Uuid::random(), "out");
    default:
        return std::make_shared<BlurNode>(Uuid::random(), "blur", 10);
    }
}

TEST(NodeGraph, RandomEditSequencesKeepTheGraphWholeAndRefusalsChangeNothing) {
    // A fixed seed repeats the same choices on every run. The ids come from Uuid::random() and not
    // from this generator, so they are not part of that repetition.
    std::mt19937 random(20261215);
    // Input and output names are mixed on purpose, so a draw can put an input's name on the source
    // side or the reverse.
    const char* ports[] = {"output", "matte", "input", "background", "foreground", "nothing"};
    int accepted = 0, refused = 0, cycles = 0;
    for (int sequence = 0; sequence < 10000; ++sequence) {
        NodeGraph graph(Uuid::random(), "Random");
        std::vector<std::shared_ptr<CompositorNode>> known;  // every node ever added, removed ones included
        // One time in eight, and whenever nothing has been added yet, the id is unknown to the
        // graph. Otherwise it may belong to a node that was removed, which connect() and
        // removeNode() must treat as absent.
        const auto pick = [&]() -> Uuid {
            if (known.empty() || random() % 8 == 0) return Uuid::random();
            return known[random() % known.size()]->id();
        };
        // Gives 4 to 27 steps.
        const int steps = 4 + int(random() % 24);
        for (int step = 0; step < steps; ++step) {
            const std::string before = canonicalDump(graph);
            // Half of all steps, the values 5 to 9, try to connect; two in ten add a node, and
            // removing, disconnecting and setting the output node get one each.
            switch (random() % 10) {
            case 0:
            case 1: {
                auto node = random() % 6 == 0 && !known.empty() ? known[random() % known.size()] : randomNode(random);
                // Asked before the addition, since afterwards the node is there either way. A
                // known node that was removed earlier isn't held and must be accepted again.
                const bool held = graph.node(node->id()) != nullptr;
                ASSERT_EQ(graph.addNode(node), !held);
                if (held) {
                    ASSERT_EQ(canonicalDump(graph), before);
                }
                known.push_back(node);
                break;
            }
            case 2:
                graph.removeNode(pick());
                break;
            case 3:
                // Three times in four an existing edge goes; otherwise, or when there are no
                // edges, the id matches none.
                if (!graph.connections().empty() && random() % 4 != 0)
                    graph.disconnect(graph.connections()[random() % graph.connections().size()].id);
                else graph.disconnect(Uuid::random());
                break;
            case 4:
                graph.setOutputNodeID(graph.nodes().empty()
                                          ? std::nullopt
                                          : std::optional(graph.nodes()[random() % graph.nodes().size()]->id()));
                break;
            default: {
                const Uuid from = pick(), to = pick();
                const auto source = graph.node(from), destination = graph.node(to);
                // Mostly ports the nodes have, sometimes any name.
                const auto portOf = [&](const std::shared_ptr<CompositorNode>& node, bool output) -> std::string {
                    // The conditional yields a temporary vector, which the const reference keeps
                    // alive until the lambda returns. A node the graph doesn't hold gets an empty
                    // list and so falls through to the random names.
                    const auto& own = !node    ? std::vector<NodePortDescriptor>()
                                      : output ? node->outputDescriptors()
                                               : node->inputDescriptors();
                    if (own.empty() || random() % 5 == 0) return ports[random() % 6];
                    return own[random() % own.size()].name;
                };
                const std::string out = portOf(source, true), in = portOf(destination, false);
                // The copy becomes the list connect() should be left with before it appends: an
                // edge already feeding the same input port is taken out, because the new one
                // replaces it.
                auto rest = graph.connections();
                std::erase_if(rest, [&](const NodeConnection& c) { return c.destNodeID == to && c.destPort == in; });
                // The null checks come before the port checks, which dereference both nodes.
                const bool wellFormed =
                    from != to && source && destination && source->hasOutputPort(out) && destination->hasInputPort(in);
                // An edge closes a loop exactly when its destination already leads back to its
                // source. With T to K present, trying K to T starts at T, reaches K and must be
                // refused.
                const bool closesCycle = wellFormed && reaches(rest, to, from);
                cycles += closesCycle;
                const bool valid = wellFormed && !closesCycle;
                // The test's own model of the rules decides what the graph has to answer.
                ASSERT_EQ(graph.connect(from, out, to, in), valid);
                if (valid) {
                    ++accepted;
                    // An accepted edge is expected at the end of the list, even when it replaced
                    // one that stood earlier.
                    const auto& last = graph.connections().back();
                    ASSERT_TRUE(last.sourceNodeID == from && last.sourcePort == out && last.destNodeID == to &&
                                last.destPort == in);
                } else {
                    ++refused;
                    ASSERT_EQ(canonicalDump(graph), before);
                }
                break;
            }
            }
            expectWhole(graph);
        }
    }
    // Both branches were exercised in earnest.
    EXPECT_GT(accepted, 1000);
    EXPECT_GT(refused, 1000);
    // Each of these attempts is also counted as refused. The separate floor keeps malformed edges
    // alone from satisfying the test.
    EXPECT_GT(cycles, 200);
}

}  // namespace
