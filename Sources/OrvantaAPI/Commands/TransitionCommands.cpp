// The handlers of the transition commands and their wiring rows. The handlers hold the engine's transition
// store (the one the transition facade owns) and run validation and execution on the main executor, where the
// store lives.
//
// Add: given the timeline and the media lengths (as the engine does), refuses a transition that could not
// be drawn (see TransitionFit: unknown clips, clips that do not meet, too little media); without them the
// clips are not looked up. It also refuses a second transition between the same two clips, in either order ("A
// transition already exists between these clips"), an id already in use ("Transition already exists: <ID>") and a
// duration that is invalid, negative or not representable by the media layer ("Invalid transition duration") or
// zero (see EditLimits); stores a
// new instance (under the command's id when it has one) and returns the removal of that id. Remove: refuses an unknown
// id ("Transition not found"); returns an add rebuilding the removed transition under its own id, with its clips, kind
// (by its reverse name, see TransitionTypeNames) and duration.
#include "OrvantaAPI/Commands/TransitionCommands.h"

#include <utility>

#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Handlers/TransitionFit.h"
#include "OrvantaAPI/Handlers/TransitionTypeNames.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using CommandBus::CommandError;
using EffectsEngine::TransitionInstance;
using Platform::Core::Task;
using Platform::Core::Uuid;

class AddTransitionHandler final : public CommandBus::CommandHandler<AddTransitionCommand> {
public:
    explicit AddTransitionHandler(TransitionStore& store, const TimelineKit::TimelineModel* timeline = nullptr,
                                  MediaLengthLookup media = {})
        : store_(store), timeline_(timeline), media_(std::move(media)) {}

    void validate(const AddTransitionCommand& command) override {
        const auto& duration = command->duration;
        requireRule(transitionDurationRefusal(duration));
        if (command->transitionID && store_.transition(*command->transitionID))
            throw CommandError::validationFailed("Transition already exists: " + command->transitionID->string());
        if (store_.transition(command->clipAID, command->clipBID))
            throw CommandError::validationFailed("A transition already exists between these clips");
        if (timeline_) requireTransitionFits(*timeline_, media_, command->clipAID, command->clipBID, duration);
    }

    Task<AnyCommand> execute(const AddTransitionCommand& command) override {
        const Uuid id = command->transitionID.value_or(Uuid::random());
        store_.add(TransitionInstance(id, parseTransitionType(command->transitionType), command->duration,
                                      command->clipAID, command->clipBID));
        co_return CommandBus::makeCommand(RemoveTransitionCommand({.transitionID = id}));
    }

private:
    TransitionStore& store_;
    const TimelineKit::TimelineModel* timeline_;
    MediaLengthLookup media_;
};

class RemoveTransitionHandler final : public CommandBus::CommandHandler<RemoveTransitionCommand> {
public:
    explicit RemoveTransitionHandler(TransitionStore& store) : store_(store) {}

    void validate(const RemoveTransitionCommand& command) override {
        if (!store_.transition(command->transitionID)) throw CommandError::validationFailed("Transition not found");
    }

    /// executionFailed "Transition not found" when the transition is gone by the time it runs.
    Task<AnyCommand> execute(const RemoveTransitionCommand& command) override {
        const auto removed = store_.remove(command->transitionID);
        if (!removed) throw CommandError::executionFailed("Transition not found");
        co_return CommandBus::makeCommand(AddTransitionCommand({.clipAID = removed->clipAID(),
                                                                .clipBID = removed->clipBID(),
                                                                .transitionType = transitionTypeString(removed->type()),
                                                                .duration = removed->duration(),
                                                                .transitionID = removed->id()}));
    }

private:
    TransitionStore& store_;
};

/// Set duration: refuses an unknown id ("Transition not found"), a duration the add would refuse and one the clips
/// cannot hold (see TransitionFit); replaces the duration in one step, keeping the id, kind and clips, and returns the
/// same command with the old duration.
class SetTransitionDurationHandler final : public CommandBus::CommandHandler<SetTransitionDurationCommand> {
public:
    SetTransitionDurationHandler(TransitionStore& store, const TimelineKit::TimelineModel* timeline = nullptr,
                                 MediaLengthLookup media = {})
        : store_(store), timeline_(timeline), media_(std::move(media)) {}

    void validate(const SetTransitionDurationCommand& command) override {
        const auto transition = store_.transition(command->transitionID);
        if (!transition) throw CommandError::validationFailed("Transition not found");
        const auto& duration = command->duration;
        requireRule(transitionDurationRefusal(duration));
        if (timeline_)
            requireTransitionFits(*timeline_, media_, transition->clipAID(), transition->clipBID(), duration);
    }

    Task<AnyCommand> execute(const SetTransitionDurationCommand& command) override {
        auto removed = store_.remove(command->transitionID);
        if (!removed) throw CommandError::executionFailed("Transition not found");
        const auto previous = removed->duration();
        store_.add(TransitionInstance(removed->id(), removed->type(), command->duration, removed->clipAID(),
                                      removed->clipBID()));
        co_return CommandBus::makeCommand(
            SetTransitionDurationCommand({.transitionID = command->transitionID, .duration = previous}));
    }

private:
    TransitionStore& store_;
    const TimelineKit::TimelineModel* timeline_;
    MediaLengthLookup media_;
};

// One wiring row per command; an added transition is checked against the timeline and the imported media.
constexpr CommandWiringRow transitionRows[] = {
    wire<AddTransitionHandler, transitionStoreOf, timelineLookupOf, importedMediaLengthsOf>(),
    wire<RemoveTransitionHandler, transitionStoreOf>(),
    wire<SetTransitionDurationHandler, transitionStoreOf, timelineLookupOf, importedMediaLengthsOf>(),
};

}  // namespace

CommandGroup transitionCommands() { return transitionRows; }

}  // namespace OrvantaAPI
