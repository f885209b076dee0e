#include "OrvantaAPI/Handlers/GestureCommandHandlers.h"

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Persistence/ColorGradeCoding.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"

namespace OrvantaAPI {

using CommandBus::AnyCommand;
using Platform::Core::Task;

std::string storedColorGrade(const ColorGradingStore& grades, const Platform::Core::Uuid& clipID) {
    const auto graph = grades.existingGraph(clipID);
    return graph ? colorGradeToText(*graph) : std::string();
}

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
    if (!command->grade.empty()) colorGradeFromText(command->grade);
    if (command->previousGrade && !command->previousGrade->empty()) colorGradeFromText(*command->previousGrade);
}

template <class Command>
Task<AnyCommand> SetColorGradeHandler<Command>::execute(const Command& command) {
    const std::string now = storedColorGrade(grades_, command->clipID);
    std::string before = command->previousGrade.value_or(now);
    // A gesture shown live is in the store already: its graph stays the object the page edits.
    if (now != command->grade) applyStoredColorGrade(grades_, command->clipID, command->grade);
    co_return CommandBus::makeCommand(Command({.clipID = command->clipID, .grade = std::move(before)}));
}

template <class Command>
Task<AnyCommand> SetTrackMixHandler<Command>::execute(const Command& command) {
    std::shared_ptr<TimelineKit::AudioTrackModel> track;
    for (const auto& candidate : timeline_.audioTracks())
        if (candidate->id() == command->trackID) track = candidate;
    if (!track) throw CommandBus::CommandError::executionFailed("Audio track not found");
    SetTrackMixFields before{.trackID = command->trackID,
                             .volume = command->previousVolume.value_or(track->volume()),
                             .pan = command->previousPan.value_or(track->pan()),
                             .isMuted = command->previousMuted.value_or(track->isMuted()),
                             .isSolo = command->previousSolo.value_or(track->isSolo())};
    track->setVolume(command->volume);
    track->setPan(command->pan);
    track->setMuted(command->isMuted);
    track->setSolo(command->isSolo);
    co_return CommandBus::makeCommand(Command(std::move(before)));
}

namespace {

ColorGradingStore& gradesOf(OrvantaEngine& engine) { return engine.colorGradingStore(); }

// The pages dispatch these as objects; they are never read from bytes.
constexpr CommandWiringRow gestureRows[] = {
    withoutRegistryType(wire<SetColorGradeHandler<AdjustLiftWheelCommand>, gradesOf>()),
    withoutRegistryType(wire<SetColorGradeHandler<AdjustGammaWheelCommand>, gradesOf>()),
    withoutRegistryType(wire<SetColorGradeHandler<AdjustGainWheelCommand>, gradesOf>()),
    withoutRegistryType(wire<SetColorGradeHandler<ResetColorWheelsCommand>, gradesOf>()),
    withoutRegistryType(wire<SetTrackMixHandler<ChangeVolumeCommand>, timelineOf>()),
    withoutRegistryType(wire<SetTrackMixHandler<ChangePanCommand>, timelineOf>()),
    withoutRegistryType(wire<SetTrackMixHandler<ToggleMuteCommand>, timelineOf>()),
    withoutRegistryType(wire<SetTrackMixHandler<ToggleSoloCommand>, timelineOf>()),
};

}  // namespace

CommandGroup gestureCommands() { return gestureRows; }

}  // namespace OrvantaAPI
