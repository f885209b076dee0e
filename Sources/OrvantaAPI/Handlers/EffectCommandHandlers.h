#pragma once
// Handlers of the effect-stack and keyframe commands. Each holds the engine's effect-stack store and works
// on the stack of the command's clip. Given the timeline (as the engine does), adding an effect refuses a
// clip id that names no clip ("Clip not found: <ID>"); without it any clip id is accepted. Setting a
// parameter or adding a keyframe refuses a name that the effect, when it is one of the built-in effects,
// does not have ("Effect <name> has no parameter <parameter>"); effects from outside the catalogue take
// any name. They run validation and execution on the main executor, where the store and its stacks live.
//
// Only the add creates a stack for a clip that has none; a command that names an effect on a clip without
// a stack fails and leaves the store as it was. An effect is looked up as the first instance in stack order
// with the command's effect id.
//
// Inverses (the only undo these changes have):
//   add effect       → remove effect of the new instance;
//   remove effect    → add effect rebuilding the instance under its id, at its position, with its enabled
//                      flag, parameters and keyframe tracks;
//   set parameter    → set parameter with the previous value, or none when the name held no value;
//   toggle           → toggle with the previous flag (also when the flag did not change);
//   move             → the move that puts the effect back;
//   add keyframe     → remove keyframe at that time, or, when the add replaced a keyframe at the same time,
//                      add keyframe restoring the replaced one (its value and interpolation);
//   remove keyframe  → none.
#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

/// Shared part of the effect handlers: the store.
template <class C>
class EffectStackCommandHandler : public CommandBus::CommandHandler<C> {
public:
    explicit EffectStackCommandHandler(EffectStackStore& effectStacks,
                                       const TimelineKit::TimelineModel* timeline = nullptr)
        : effectStacks_(effectStacks), timeline_(timeline) {}

protected:
    EffectStackStore& effectStacks_;
    /// Null: clip ids are not looked up.
    const TimelineKit::TimelineModel* timeline_;
};

class AddEffectHandler final : public EffectStackCommandHandler<AddEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses an unknown clip (with a timeline), an `effectID` already used by an effect of any clip
    /// ("Effect already exists: <ID>") and an `index` outside 0 … count ("Effect index out of range").
    void validate(const AddEffectCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddEffectCommand& command) override;
};

class RemoveEffectHandler final : public EffectStackCommandHandler<RemoveEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    void validate(const RemoveEffectCommand&) override {}
    /// executionFailed "Effect not found on clip" when the clip's stack has no such effect.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveEffectCommand& command) override;
};

class SetEffectParameterHandler final : public EffectStackCommandHandler<SetEffectParameterCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a parameter name a built-in effect does not have.
    void validate(const SetEffectParameterCommand& command) override;
    /// executionFailed "Effect not found".
    Platform::Core::Task<CommandBus::AnyCommand> execute(const SetEffectParameterCommand& command) override;
};

class ToggleEffectHandler final : public EffectStackCommandHandler<ToggleEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    void validate(const ToggleEffectCommand&) override {}
    /// executionFailed "Effect not found".
    Platform::Core::Task<CommandBus::AnyCommand> execute(const ToggleEffectCommand& command) override;
};

class MoveEffectHandler final : public EffectStackCommandHandler<MoveEffectCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a `fromIndex` that is not an index of the clip's stack, or a destination (`toIndex`, less
    /// one when moving later) outside 0 … count − 1, with "Effect index out of range".
    void validate(const MoveEffectCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const MoveEffectCommand& command) override;
};

class AddKeyframeHandler final : public EffectStackCommandHandler<AddKeyframeCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a time the media layer cannot represent ("Invalid keyframe time") and a parameter name a
    /// built-in effect does not have.
    void validate(const AddKeyframeCommand& command) override;
    /// executionFailed "Effect not found".
    Platform::Core::Task<CommandBus::AnyCommand> execute(const AddKeyframeCommand& command) override;
};

class RemoveKeyframeHandler final : public EffectStackCommandHandler<RemoveKeyframeCommand> {
public:
    using EffectStackCommandHandler::EffectStackCommandHandler;
    /// Refuses a time the media layer cannot represent ("Invalid keyframe time").
    void validate(const RemoveKeyframeCommand& command) override;
    /// executionFailed "Effect not found". A missing track or keyframe is no failure.
    Platform::Core::Task<CommandBus::AnyCommand> execute(const RemoveKeyframeCommand& command) override;
};

}  // namespace OrvantaAPI
