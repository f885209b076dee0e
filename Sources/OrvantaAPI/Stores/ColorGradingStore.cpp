/*
 * Creates grading graphs on first request and hands out shared pointers to them; creation and
 * removal are announced, while the const lookups leave the table as it is.
 */
#include "OrvantaAPI/Stores/ColorGradingStore.h"

namespace OrvantaAPI {

std::shared_ptr<EffectsEngine::ColorGradingGraph> ColorGradingStore::graph(const Platform::Core::Uuid& clipID) {
    auto& slot = graphs_[clipID];
    if (!slot) {
        slot = std::make_shared<EffectsEngine::ColorGradingGraph>();
        // `slot` refers into the map, and a listener that calls `removeGraph` during the
        // announcement would leave it dangling; the local pointer keeps the result valid.
        auto created = slot;
        announce(clipID);
        return created;
    }
    return slot;
}

std::shared_ptr<EffectsEngine::ColorGradingGraph> ColorGradingStore::existingGraph(
    const Platform::Core::Uuid& clipID) const {
    const auto found = graphs_.find(clipID);
    return found == graphs_.end() ? nullptr : found->second;
}

void ColorGradingStore::removeGraph(const Platform::Core::Uuid& clipID) {
    // Announces after the erase, so listeners no longer find the graph.
    if (graphs_.erase(clipID) > 0) announce(clipID);
}

std::set<Platform::Core::Uuid> ColorGradingStore::clipIDs() const {
    std::set<Platform::Core::Uuid> ids;
    for (const auto& [id, graph] : graphs_) ids.insert(id);
    return ids;
}

std::shared_ptr<const EffectsEngine::ColorGradingGraph> ColorGradingStore::snapshot(
    const Platform::Core::Uuid& clipID) const {
    const auto graph = existingGraph(clipID);
    if (!graph || !graph->isEnabled() || !graph->root()) return nullptr;
    return graph->snapshot();
}

}  // namespace OrvantaAPI
