/*
 * Each send runs as a detached coroutine that holds the engine and, during a drag, shares a Drag
 * record counting the drag's unfinished sends. Both endDrag and every finishing send call
 * finishIfDone, and whichever comes last closes the undo group. The counters are plain integers,
 * so all code touching them has to run on one thread.
 */
#include "OrvantaApp/Inspector/ParameterSender.h"

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/PanelWidgets.h"

namespace OrvantaApp {

namespace {

int inFlightTotal = 0;

}  // namespace

struct ParameterSender::Drag {
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine;
    std::uint64_t group = 0;
    int inFlight = 0;
    bool released = false;

    // Released with two sends under way, the call from endDrag returns early, the first completion
    // leaves inFlight at 1, and the second closes the group. Zeroing the group keeps it from being
    // closed twice.
    void finishIfDone() {
        if (!released || inFlight > 0 || group == 0) return;
        if (const auto engine = this->engine.lock()) engine->dispatcher().endUndoGroup(group);
        group = 0;
    }
};

namespace {

Platform::Core::Task<> sendOne(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clipID,
                               Platform::Core::Uuid effectID, std::string name, CoreMediaPlus::ParameterValue value,
                               std::shared_ptr<ParameterSender::Drag> drag) {
    try {
        // A refusal ("Effect not found" after a removal) leaves the stored value, which the row shows.
        co_await engine->effects().setParameter(clipID, effectID, std::move(name), std::move(value));
    } catch (...) {
    }
    --inFlightTotal;
    if (drag) {
        --drag->inFlight;
        drag->finishIfDone();
    }
}

}  // namespace

ParameterSender::ParameterSender(std::weak_ptr<OrvantaAPI::OrvantaEngine> engine, Platform::Core::Uuid clipID,
                                 Platform::Core::Uuid effectID)
    : engine_(std::move(engine)), clipID_(clipID), effectID_(effectID) {}

ParameterSender::~ParameterSender() { endDrag(); }

void ParameterSender::send(const std::string& parameterName, CoreMediaPlus::ParameterValue value) {
    const auto engine = engine_.lock();
    if (!engine) return;
    // Both counts go up before the coroutine starts, because it lowers them itself when it ends.
    ++inFlightTotal;
    if (drag_) ++drag_->inFlight;
    PanelWidgets::detach(sendOne(engine, clipID_, effectID_, parameterName, std::move(value), drag_));
}

void ParameterSender::beginDrag() {
    // Without this, replacing drag_ would leave an earlier drag unreleased and its undo group
    // open.
    endDrag();
    const auto engine = engine_.lock();
    if (!engine) return;
    drag_ = std::make_shared<Drag>();
    drag_->engine = engine;
    drag_->group = engine->dispatcher().beginUndoGroup();
}

void ParameterSender::endDrag() {
    if (!drag_) return;
    drag_->released = true;
    drag_->finishIfDone();
    drag_.reset();
}

int ParameterSender::sendsInFlight() { return inFlightTotal; }

}  // namespace OrvantaApp
