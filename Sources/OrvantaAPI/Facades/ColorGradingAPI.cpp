/*
 * Builds clips' colour-grading graphs node by node and runs images through them. The add methods
 * and applyLUT make a node, note its id and hand it to place(), which finds its position, stores
 * it and announces the clip. Adding may create a clip's graph, while the setters, processImage and
 * graph() only look up an existing one. Graphs belong to the store and are changed in place, so
 * each edit made here has to be followed by an announcement for listeners to learn of it.
 */
#include "OrvantaAPI/Facades/ColorGradingAPI.h"

#include "OrvantaAPI/Persistence/ColorGradeCoding.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"

namespace OrvantaAPI {

using EffectsEngine::ColorNode;

Platform::Core::Signal<ColorGradingAPI::Uuid>& ColorGradingAPI::changed() const { return store_.changed(); }

std::shared_ptr<EffectsEngine::ColorGradingGraph> ColorGradingAPI::createGraph(const Uuid& clipID) {
    return store_.graph(clipID);
}

std::shared_ptr<EffectsEngine::ColorGradingGraph> ColorGradingAPI::graph(const Uuid& clipID) const {
    return store_.existingGraph(clipID);
}

void ColorGradingAPI::removeGraph(const Uuid& clipID) { store_.removeGraph(clipID); }

// Tries the requested parent first and falls back to the top level when no parent is given or its
// id is not in the graph. False comes back only for a parent that was found but has no node list;
// the graph is then unchanged and nothing is announced.
bool ColorGradingAPI::place(const Uuid& clipID, std::shared_ptr<ColorNode> node, const std::optional<Uuid>& parentID) {
    auto graph = store_.graph(clipID);
    if (parentID) {
        if (const auto parent = graph->findNode(*parentID)) {
            // The list belongs to the parent node, so pushing onto it edits the graph directly.
            auto* list = parent->nodeList();
            if (!list) return false;
            list->push_back(std::move(node));
            store_.announce(clipID);
            return true;
        }
    }
    // The cast gives null both for a graph with no root and for a root of another kind; either way
    // a serial root is made below.
    auto root = std::dynamic_pointer_cast<EffectsEngine::SerialNode>(graph->root());
    if (!root) {
        root = std::make_shared<EffectsEngine::SerialNode>(Uuid::random(), "Root", true);
        // The former root must go in before setRoot, because afterwards graph->root() would be the
        // new node itself. For example, a graph whose root is a curves node C that gains a wheel
        // node W ends as Root with children C, W, so C keeps its place ahead of W.
        if (graph->root()) root->append(graph->root());
        graph->setRoot(root);
    }
    root->append(std::move(node));
    store_.announce(clipID);
    return true;
}

ColorGradingAPI::Uuid ColorGradingAPI::addSerialNode(const Uuid& clipID, const std::string& name) {
    auto node = std::make_shared<EffectsEngine::SerialNode>(Uuid::random(), name, true);
    const Uuid id = node->id();
    // The result can be ignored: without a parent id, place() never reaches its refusal.
    place(clipID, std::move(node), std::nullopt);
    return id;
}

ColorGradingAPI::Uuid ColorGradingAPI::addParallelNode(const Uuid& clipID, const std::string& name,
                                                       CoreMediaPlus::BlendMode blendMode) {
    auto node = std::make_shared<EffectsEngine::ParallelNode>(Uuid::random(), name, true, blendMode);
    const Uuid id = node->id();
    place(clipID, std::move(node), std::nullopt);
    return id;
}

std::optional<ColorGradingAPI::Uuid> ColorGradingAPI::addColorWheelNode(const Uuid& clipID,
                                                                        const std::optional<Uuid>& parentNodeID) {
    auto node = std::make_shared<EffectsEngine::ColorWheelNode>(Uuid::random(), "Color Wheels", true);
    const Uuid id = node->id();
    // On a refusal the new node is dropped, so its id must not reach the caller.
    if (!place(clipID, std::move(node), parentNodeID)) return std::nullopt;
    return id;
}

std::optional<ColorGradingAPI::Uuid> ColorGradingAPI::addCurvesNode(const Uuid& clipID,
                                                                    const std::optional<Uuid>& parentNodeID) {
    auto node = std::make_shared<EffectsEngine::CurvesNode>(Uuid::random(), "Curves", true);
    const Uuid id = node->id();
    if (!place(clipID, std::move(node), parentNodeID)) return std::nullopt;
    return id;
}

std::optional<ColorGradingAPI::Uuid> ColorGradingAPI::addFilterNode(const Uuid& clipID, const std::string& filterName,
                                                                    const std::optional<Uuid>& parentNodeID) {
    auto node = std::make_shared<EffectsEngine::FilterNode>(Uuid::random(), filterName, true,
                                                            EffectsEngine::CIFilterEffect::named(filterName, {}));
    const Uuid id = node->id();
    if (!place(clipID, std::move(node), parentNodeID)) return std::nullopt;
    return id;
}

void ColorGradingAPI::setNodeEnabled(const Uuid& clipID, const Uuid& nodeID, bool enabled) {
    const auto graph = store_.existingGraph(clipID);
    if (!graph) return;
    const auto node = graph->findNode(nodeID);
    // Setting the state a node already has returns early, so listeners are not told of a change
    // that did not happen.
    if (!node || node->isEnabled() == enabled) return;
    node->setEnabled(enabled);
    store_.announce(clipID);
}

void ColorGradingAPI::setNodeParameters(const Uuid& clipID, const Uuid& nodeID,
                                        const CoreMediaPlus::ParameterValues& parameters) {
    const auto graph = store_.existingGraph(clipID);
    if (!graph) return;
    // The cast is null for a missing node as well as for one that is not an effect node, so one
    // check covers both.
    const auto node = std::dynamic_pointer_cast<EffectsEngine::EffectNode>(graph->findNode(nodeID));
    if (!node) return;
    node->mergeParameters(parameters);
    // Announced after every merge, even one whose values equal those already held.
    store_.announce(clipID);
}

ColorGradingAPI::Uuid ColorGradingAPI::applyLUT(const Uuid& clipID, EffectsEngine::LUTData lut,
                                                const std::string& name) {
    auto node = EffectsEngine::FilterNode::forLUT(Uuid::random(), name, true,
                                                  std::make_shared<const EffectsEngine::LUTEffect>(std::move(lut)));
    // Taken before the node is moved into place(), as in the other add methods.
    const Uuid id = node->id();
    place(clipID, std::move(node), std::nullopt);
    return id;
}

Platform::Imaging::Image ColorGradingAPI::processImage(const Platform::Imaging::Image& image, const Uuid& clipID,
                                                       const CoreMediaPlus::ParameterValues& parameters) const {
    // Looks up without creating, so rendering a clip that has no grade does not leave a graph in
    // the store.
    const auto graph = store_.existingGraph(clipID);
    return graph ? graph->process(image, parameters) : image;
}

std::string ColorGradingAPI::storedGrade(const Uuid& clipID) const { return storedColorGrade(store_, clipID); }

}  // namespace OrvantaAPI
