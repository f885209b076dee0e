#pragma once
// The command records that can be read from bytes (posted by scripts, replayed from the command journal,
// received from collaboration peers), in the one list that the engine's registry, the fuzzers and the record
// table's test all take them from. A command only the window makes (the page gestures, media imports) has a
// handler but is left out, so no outside input can name it.
#include "CommandBus/CommandRegistry.h"
#include "OrvantaAPI/Commands/CompoundMulticamSubtitleCommands.h"
#include "OrvantaAPI/Commands/EditingCommands.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Commands/PlaybackCommands.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"

namespace OrvantaAPI {

template <class... Records>
struct RecordList {
    static void registerEach(CommandBus::CommandRegistry& registry) { (registry.registerType<Records>(), ...); }
};

using ReadableCommands = RecordList<
    // Editing
    AddClipCommand, MoveClipCommand, TrimClipCommand, SplitClipCommand, DeleteClipCommand, AddTrackCommand,
    RemoveTrackCommand, InsertEditCommand, OverwriteEditCommand, RippleDeleteCommand, RippleTrimCommand,
    RollTrimCommand, SlipCommand, SlideCommand, BladeAllCommand, SpeedChangeCommand, AppendAtEndCommand,
    PlaceOnTopCommand, RippleOverwriteCommand, FitToFillCommand, ReplaceEditCommand, AddMarkerCommand,
    RemoveMarkerCommand, SetSpeedRampCommand,
    // Effects and transitions
    AddEffectCommand, RemoveEffectCommand, SetEffectParameterCommand, ToggleEffectCommand, MoveEffectCommand,
    AddKeyframeCommand, RemoveKeyframeCommand, AddTransitionCommand, RemoveTransitionCommand,
    SetTransitionDurationCommand,
    // Playback
    PlayCommand, PauseCommand, StopCommand, SeekCommand, StepForwardCommand, StepBackwardCommand,
    // Project
    SaveProjectCommand, LoadProjectCommand, NewProjectCommand, ExportCommand, CancelExportCommand,
    // Compound, multicam and subtitles
    CreateCompoundClipCommand, FlattenCompoundClipCommand, CreateMulticamClipCommand, SwitchAngleCommand,
    AddSubtitleTrackCommand, RemoveSubtitleTrackCommand, AddSubtitleCueCommand, RemoveSubtitleCueCommand,
    UpdateSubtitleCueCommand>;

/// Enters every readable record type into `registry`.
inline void registerReadableCommands(CommandBus::CommandRegistry& registry) {
    ReadableCommands::registerEach(registry);
}

}  // namespace OrvantaAPI
