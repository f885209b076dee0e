#pragma once
// ColorGradingStore: the engine's table from clip id to that clip's colour-grading graph.
//
// Graphs do not live in the timeline model. `graph` creates an empty, enabled graph (no root) on first use;
// nothing but `removeGraph` takes one out. The facade's edits are not commands; the colour page records each
// of its gestures as one step of the undo history through the grade commands (GestureCommands.h), so that
// an undo after a grade takes back that grade and not an older edit.
//
// Threads: the store and its graphs belong to the main executor. Renderers never touch a live graph: the
// playback and export records carry `snapshot`, a deep copy nobody edits.
//
// Observation: `changed` carries a clip id and fires after a graph is created, removed or edited through
// the colour-grading facade (which calls `announce`), so the playback picture is rebuilt with the new grade.

#include <map>
#include <memory>
#include <set>

#include "EffectsEngine/ColorGradingGraph.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

class ColorGradingStore {
public:
    /// The clip's graph, created empty (and announced) when the clip has none. Never null.
    std::shared_ptr<EffectsEngine::ColorGradingGraph> graph(const Platform::Core::Uuid& clipID);
    /// The clip's graph, or null; never creates one.
    std::shared_ptr<EffectsEngine::ColorGradingGraph> existingGraph(const Platform::Core::Uuid& clipID) const;
    void removeGraph(const Platform::Core::Uuid& clipID);
    std::set<Platform::Core::Uuid> clipIDs() const;

    /// A copy of the clip's grade for a renderer; null when the clip has no graph or it grades nothing
    /// (disabled or without a root).
    std::shared_ptr<const EffectsEngine::ColorGradingGraph> snapshot(const Platform::Core::Uuid& clipID) const;

    /// Tells observers that the clip's graph was edited.
    void announce(const Platform::Core::Uuid& clipID) { changed_.emit(clipID); }
    Platform::Core::Signal<Platform::Core::Uuid>& changed() { return changed_; }

private:
    std::map<Platform::Core::Uuid, std::shared_ptr<EffectsEngine::ColorGradingGraph>> graphs_;
    Platform::Core::Signal<Platform::Core::Uuid> changed_;
};

}  // namespace OrvantaAPI
