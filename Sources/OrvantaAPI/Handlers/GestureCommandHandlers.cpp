/*
 * Turns a finished colour or mixer gesture into stored state plus the command that undoes it. Both
 * handler templates follow one path: settle the state to go back to, write the new state, and
 * return a command of the same type filled with the old one. A command may carry its own previous
 * values, because a gesture shown live has already changed the store or track by the time it runs.
 * The inverse leaves those values unset, so running it reads the state of that moment and yields
 * the redo.
 */
#include "OrvantaAPI/Handlers/GestureCommandHandlers.h"

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ColorGradeCoding.h"
#include "OrvantaAPI/Playback/TrackSound.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using Platform::Core::Task;

std::string storedColorGrade(const ColorGradingStore& grades, const Platform::Core::Uuid& clipID) {
    const auto graph = grades.existingGraph(clipID);
    return graph ? colorGradeToText(*graph) : std::string();
}

// The text is decoded before the store is touched, so a form that throws leaves the clip's grade
// as it was. The live graph object is kept and refilled, so holders of it see the new root and
// flag.
void applyStoredColorGrade(ColorGradingStore& grades, const Platform::Core::Uuid& clipID, const std::string& grade) {
    if (grade.empty()) return grades.removeGraph(clipID);
    auto read = colorGradeFromText(grade);
    const auto live = grades.graph(clipID);
    live->setRoot(read.root());
    live->setEnabled(read.isEnabled());
    grades.announce(clipID);
}

template <class Command>
void SetColorGradeHandler<Command>::validate(const Command& command) {
    // Decoded only for the throw. The previous grade is checked too, since it becomes the
    // inverse's grade and would otherwise fail only at undo.
    if (!command->grade.empty()) colorGradeFromText(command->grade);
    if (command->previousGrade && !command->previousGrade->empty()) colorGradeFromText(*command->previousGrade);
}

template <class Command>
Task<AnyCommand> SetColorGradeHandler<Command>::execute(const Command& command) {
    const std::string now = storedColorGrade(grades_, command->clipID);
    // Example: a drag took the grade from A to B live. The store holds B and the command carries B
    // with previous A, so nothing is applied and the inverse carries A.
    std::string before = command->previousGrade.value_or(now);
    // A gesture shown live is in the store already: its graph stays the object the page edits.
    if (now != command->grade) applyStoredColorGrade(grades_, command->clipID, command->grade);
    co_return CommandBus::makeCommand(Command({.clipID = command->clipID, .grade = std::move(before)}));
}

namespace {

// Sets a track's mix and gives the settings it had (a video track's mute is that of its sound).
template <class Track>
SetTrackMixFields applyMix(Track& track, const SetTrackMixFields& mix) {
    // Must be filled before the setters run, as each value not carried by the command is read from
    // the track.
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

template <class Tracks>
auto findTrack(const Tracks& tracks, const Platform::Core::Uuid& id) -> typename Tracks::value_type {
    for (const auto& candidate : tracks)
        if (candidate->id() == id) return candidate;
    return nullptr;
}

}  // namespace

template <class Command>
Task<AnyCommand> SetTrackMixHandler<Command>::execute(const Command& command) {
    if (const auto track = findTrack(timeline_.audioTracks(), command->trackID))
        co_return CommandBus::makeCommand(Command(applyMix(*track, command.fields())));
    // A video track's strip mixes the sound of its clips.
    if (const auto track = findTrack(timeline_.videoTracks(), command->trackID))
        co_return CommandBus::makeCommand(Command(applyMix(*track, command.fields())));
    // Reached only when neither list holds the id, so no track has been changed.
    throw CommandBus::CommandError::executionFailed("Audio track not found");
}

namespace {

// The rows below also instantiate the handler templates, whose bodies are visible only here; a new
// gesture command needs its row in this table.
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
