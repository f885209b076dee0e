#pragma once
// Handlers of the transition commands. Both hold the engine's transition store (the one the transition
// facade owns) and run validation and execution on the main executor, where the store lives.
//
// Add: given the timeline and the media lengths (as the engine does), refuses a transition that could not
// be drawn (see TransitionFit: unknown clips, clips that do not meet, too little media); without them the
// clips are not looked up. It also refuses a second transition between the same two clips, in either order ("A
// transition already exists between these clips"), an id already in use ("Transition already exists: <ID>") and a
// duration that is invalid, negative or not representable by the media layer ("Invalid transition duration"); stores a
// new instance (under the command's id when it has one) and returns the removal of that id. Remove: refuses an unknown
// id ("Transition not found"); returns an add rebuilding the removed transition under its own id, with its clips, kind
// (by its reverse name) and duration.
#include <string>
#include <string_view>
#include <utility>

#include "CommandBus/CommandHandler.h"
#include "EffectsEngine/TransitionType.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "OrvantaAPI/Handlers/TransitionFit.h"

namespace OrvantaAPI {

class AddTransitionHandler final : public CommandBus::CommandHandler<AddTransitionCommand> {
public:
    explicit AddTransitionHandler(TransitionStore& store, const TimelineKit::TimelineModel* timeline = nullptr,
                                  MediaLengthLookup media = {})
        : store_(store), timeline_(timeline), media_(std::move(media)) {}

    /// The kind a transition name gives: the name is lower-cased and compared whole with "crossdissolve",
    /// "dissolve", "diptoblack", "diptowhite" and "wipe", "push" or "slide" followed by "left", "right", "up"
    /// or "down"; any other text gives a cross dissolve.
    static EffectsEngine::TransitionType parseTransitionType(std::string_view name);

    void validate(const AddTransitionCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddTransitionCommand& command) override;

private:
    TransitionStore& store_;
    const TimelineKit::TimelineModel* timeline_;
    MediaLengthLookup media_;
};

class RemoveTransitionHandler final : public CommandBus::CommandHandler<RemoveTransitionCommand> {
public:
    explicit RemoveTransitionHandler(TransitionStore& store) : store_(store) {}

    /// The name written back for a kind: "crossDissolve", "dipToBlack", "dipToWhite", or "wipe", "push" or
    /// "slide" followed by the direction with a capital first letter ("wipeLeft", "pushUp"). Parsing it gives
    /// the same kind back.
    static std::string transitionTypeString(const EffectsEngine::TransitionType& type);

    void validate(const RemoveTransitionCommand& command) override;
    /// executionFailed "Transition not found" when the transition is gone by the time it runs.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveTransitionCommand& command) override;

private:
    TransitionStore& store_;
};

/// Set duration: refuses an unknown id ("Transition not found"), a duration that is invalid, not above zero or not
/// representable ("Invalid transition duration") and one the clips cannot hold (see TransitionFit); replaces the
/// duration in one step, keeping the id, kind and clips, and returns the same command with the old duration.
class SetTransitionDurationHandler final : public CommandBus::CommandHandler<SetTransitionDurationCommand> {
public:
    SetTransitionDurationHandler(TransitionStore& store, const TimelineKit::TimelineModel* timeline = nullptr,
                                 MediaLengthLookup media = {})
        : store_(store), timeline_(timeline), media_(std::move(media)) {}

    void validate(const SetTransitionDurationCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SetTransitionDurationCommand& command) override;

private:
    TransitionStore& store_;
    const TimelineKit::TimelineModel* timeline_;
    MediaLengthLookup media_;
};

}  // namespace OrvantaAPI
