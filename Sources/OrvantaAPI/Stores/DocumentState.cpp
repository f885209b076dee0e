/*
 * Turns the change signals of the engine's models into a revision count, and announces when the
 * comparison with the saved revision changes its result.
 */
#include "OrvantaAPI/Stores/DocumentState.h"

#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

void DocumentState::watch(OrvantaEngine& engine) {
    // Accepts whatever arguments a signal carries, so one slot serves them all. An edit that
    // raises several signals counts several times, which does not matter to a comparison for
    // equality.
    const auto changed = [this](auto&&...) { noteChange(); };
    connections_.push_back(engine.timeline().changed().connect([this](TimelineKit::TimelineModel::Property property) {
        if (property != TimelineKit::TimelineModel::Property::selection) noteChange();
    }));
    connections_.push_back(engine.timeline().clipWritten().connect(changed));
    connections_.push_back(engine.undoCoordinator().changed().connect(changed));
    connections_.push_back(engine.effectStacks().changed().connect(changed));
    connections_.push_back(engine.transitionStore().changed().connect(changed));
    connections_.push_back(engine.colorGradingStore().changed().connect(changed));
    connections_.push_back(engine.importedAssetsChanged().connect(changed));
    connections_.push_back(engine.changed().connect(changed));
}

void DocumentState::noteChange() {
    const bool was = isModified();
    ++revision_;
    // With 5 saved, going from 5 to 6 announces; going on to 7 does not.
    if (!was) modifiedChanged_.emit();
}

void DocumentState::markSaved(std::uint64_t revision) {
    const bool was = isModified();
    savedRevision_ = revision;
    // Saving revision 5 when the count is already 6 leaves the work modified and announces
    // nothing.
    if (was != isModified()) modifiedChanged_.emit();
}

}  // namespace OrvantaAPI
