#pragma once
// Handlers of the gesture commands of the colour page and the mixer page (see GestureCommands.h). Each stores
// the state the command carries and returns the command of the same type that restores the state before.
//
// - Grades: the grade's stored form replaces the clip's whole graph (its root and enabled flag; an empty
//   form removes the graph), announced through the store so that the picture follows; a grade the clip holds
//   already is left as it is. A form that does not read is refused before anything changes.
// - Track mix: volume, pan, mute and solo are written to the timeline's audio track, from which the mixer
//   takes them. An id that names no audio track fails with "Audio track not found".
// Main executor only, like the store and the timeline.
#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Commands/GestureCommands.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

/// The clip's grade in its stored form; empty when it has none.
std::string storedColorGrade(const ColorGradingStore& grades, const Platform::Core::Uuid& clipID);
/// Makes `grade` (a stored form, empty for none) the clip's grade. Throws DecodeError for a form that does not read.
void applyStoredColorGrade(ColorGradingStore& grades, const Platform::Core::Uuid& clipID, const std::string& grade);

template <class Command>
class SetColorGradeHandler final : public CommandBus::CommandHandler<Command> {
public:
    explicit SetColorGradeHandler(ColorGradingStore& grades) : grades_(grades) {}
    void validate(const Command& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const Command& command) override;

private:
    ColorGradingStore& grades_;
};

template <class Command>
class SetTrackMixHandler final : public CommandBus::CommandHandler<Command> {
public:
    explicit SetTrackMixHandler(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}
    void validate(const Command&) override {}
    Platform::Core::Task<CommandBus::AnyCommand> execute(const Command& command) override;

private:
    TimelineKit::TimelineModel& timeline_;
};

}  // namespace OrvantaAPI
