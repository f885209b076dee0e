// The handlers of the colour page's and the mixer page's gesture commands and their wiring rows. Each stores
// the state the command carries and returns the command of the same type that restores the state before.
//
// - Grades: the grade's stored form replaces the clip's whole graph (its root and enabled flag; an empty
//   form removes the graph), announced through the store so that the picture follows; a grade the clip holds
//   already is left as it is. A form that does not read is refused before anything changes.
// - Track mix: volume, pan, mute and solo are written to the timeline's audio track, from which the mixer
//   takes them. An id that names no audio track fails with "Audio track not found".
// Main executor only, like the store and the timeline.
#include "OrvantaAPI/Commands/GestureCommands.h"

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ColorGradeCoding.h"
#include "OrvantaAPI/Playback/TrackSound.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace {

using CommandBus::AnyCommand;
using Platform::Core::Task;

/// Makes `grade` (a stored form, empty for none) the clip's grade. Throws DecodeError for a form that does not read.
void applyStoredColorGrade(ColorGradingStore& grades, const Platform::Core::Uuid& clipID, const std::string& grade) {
    if (grade.empty()) return grades.removeGraph(clipID);
    auto read = colorGradeFromText(grade);
    const auto live = grades.graph(clipID);
    live->setRoot(read.root());
    live->setEnabled(read.isEnabled());
    grades.announce(clipID);
}

template <class Command>
class SetColorGradeHandler final : public CommandBus::CommandHandler<Command> {
public:
    explicit SetColorGradeHandler(ColorGradingStore& grades) : grades_(grades) {}

    void validate(const Command& command) override {
        if (!command->grade.empty()) colorGradeFromText(command->grade);
        if (command->previousGrade && !command->previousGrade->empty()) colorGradeFromText(*command->previousGrade);
    }

    Task<AnyCommand> execute(const Command& command) override {
        const std::string now = storedColorGrade(grades_, command->clipID);
        std::string before = command->previousGrade.value_or(now);
        // A gesture shown live is in the store already: its graph stays the object the page edits.
        if (now != command->grade) applyStoredColorGrade(grades_, command->clipID, command->grade);
        co_return CommandBus::makeCommand(Command({.clipID = command->clipID, .grade = std::move(before)}));
    }

private:
    ColorGradingStore& grades_;
};

// Sets a track's mix and gives the settings it had (a video track's mute is that of its sound).
template <class Track>
SetTrackMixFields applyMix(Track& track, const SetTrackMixFields& mix) {
    SetTrackMixFields before{.trackID = mix.trackID,
                             .volume = mix.previousVolume.value_or(track.volume()),
                             .pan = mix.previousPan.value_or(track.pan()),
                             .isMuted = mix.previousMuted.value_or(isSoundMuted(track)),
                             .isSolo = mix.previousSolo.value_or(track.isSolo())};
    track.setVolume(mix.volume);
    track.setPan(mix.pan);
    setSoundMuted(track, mix.isMuted);
    track.setSolo(mix.isSolo);
    return before;
}

template <class Command>
class SetTrackMixHandler final : public CommandBus::CommandHandler<Command> {
public:
    explicit SetTrackMixHandler(TimelineKit::TimelineModel& timeline) : timeline_(timeline) {}

    void validate(const Command&) override {}

    Task<AnyCommand> execute(const Command& command) override {
        // A video track's strip mixes the sound of its clips as an audio track's does.
        std::optional<SetTrackMixFields> before;
        timeline_.visitMediaTrack(command->trackID,
                                  [&](const auto& track) { before = applyMix(*track, command.fields()); });
        if (!before) throw CommandBus::CommandError::executionFailed("Audio track not found");
        co_return CommandBus::makeCommand(Command(std::move(*before)));
    }

private:
    TimelineKit::TimelineModel& timeline_;
};

ColorGradingStore& gradesOf(OrvantaEngine& engine) { return engine.colorGradingStore(); }

// The pages dispatch these as objects; they are never read from bytes.
constexpr CommandWiringRow gestureRows[] = {
    wire<SetColorGradeHandler<AdjustLiftWheelCommand>, gradesOf>(),
    wire<SetColorGradeHandler<AdjustGammaWheelCommand>, gradesOf>(),
    wire<SetColorGradeHandler<AdjustGainWheelCommand>, gradesOf>(),
    wire<SetColorGradeHandler<ResetColorWheelsCommand>, gradesOf>(),
    wire<SetTrackMixHandler<ChangeVolumeCommand>, timelineOf>(),
    wire<SetTrackMixHandler<ChangePanCommand>, timelineOf>(),
    wire<SetTrackMixHandler<ToggleMuteCommand>, timelineOf>(),
    wire<SetTrackMixHandler<ToggleSoloCommand>, timelineOf>(),
};

}  // namespace

CommandGroup gestureCommands() { return gestureRows; }

}  // namespace OrvantaAPI
