#pragma once
// ExportHandler carries out "export.start": it writes the edit as it plays to a movie file in the format
// of the command's preset, and returns no inverse.
//
// - Validation refuses an output path whose folder does not exist ("Output directory does not exist"),
//   an output path that is an existing folder ("Output path is a directory"), a second export while
//   one runs ("An export is already in progress"), a picture size that is not two even numbers from 16 to
//   8192 and a frame rate outside 1 to 240 per second. The record only carries absolute file paths.
// - The edit is taken on the main executor from the same build records the program player is built
//   from (clips with their media, speed, enabled flag and effects, track mute, solo, volume and pan,
//   transitions), so the export shows what plays. The frame duration is the project's frame rate of
//   that moment, or the command's frame rate; a project rate outside 1 to 240 per second, whatever set it,
//   is refused like the command's (before anything is written). The frame size is the command's or else the preset's,
//   every source conformed to it.
// - The sound: with a mixdown provider, an offline copy of the audio mixer taken at the same moment mixes
//   the composition's audio tracks (the i-th audio track record feeding the mixer track of its id), so each
//   track's effect chain, volume, pan, mute and solo act as in playback; the records then carry the
//   tracks' neutral settings. Without one, the composition mixes the tracks with their recorded settings.
//   An edit whose media has no sound at all (no clip with sound, silenced or offline) gives a movie without
//   an audio stream, as its sources have none.
// - Composing and encoding run on the handler's own worker. The movie is written to a temporary file in
//   the output folder and takes the output path's place only when everything succeeded: a failed export
//   leaves a file that stood there untouched.
// - Progress: about every 0.1 s the worker posts the session's progress to the main executor, where it
//   raises `ExportProgress`; the export ends there with 1.0 on success only, after every earlier report.
//   Failures of the composition builder and of the export session are passed on unchanged.
// - Cancelling (`ExportProgress::requestCancel`, as the engine does when it goes away) stops the session
//   within about 0.1 s; the export then fails and leaves no file.
// - Before composing, the smart renderer plans which clips could be copied unchanged (SmartRenderAnalysis)
//   and the plan goes to the smart-render listener, when one is set; the export itself re-encodes every frame.
// - Clips whose media is offline export as "media offline" frames and silence; the export completes and
//   `ExportProgress::offlineMedia` names that media (set before the final progress report).
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "AudioEngine/OfflineMixdown.h"
#include "CommandBus/CommandHandler.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Media/ExportSession.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/SmartRenderer.h"

namespace OrvantaAPI {

class ExportHandler final : public CommandBus::CommandHandler<ExportCommand> {
public:
    /// The build records of the edit as it is now; called on the main executor.
    using BuildRecordsProvider = std::function<PlaybackBuildRecords()>;

    /// The offline copy of the mixer in the given format; called on the main executor, right after the records.
    using MixdownProvider = std::function<std::shared_ptr<AudioEngine::OfflineMixdown>(Platform::Audio::AudioFormat)>;

    ExportHandler(std::shared_ptr<RenderEngine::CompositionBuilder> compositionBuilder, BuildRecordsProvider records,
                  std::shared_ptr<ExportProgress> progress, Platform::Media::ExportOptions options = {},
                  MixdownProvider mixdown = {});
    /// Waits for a running export's worker to finish.
    ~ExportHandler() override;

    /// Receives the smart renderer's plan of each export (its segments and pass-through ratio) before the
    /// export runs, on the export's worker thread. Set before exports start.
    using SmartRenderListener = std::function<void(const std::vector<RenderEngine::ExportSegment>&, double)>;
    void setSmartRenderListener(SmartRenderListener listener) { smartRenderListener_ = std::move(listener); }
    /// Builds from what the program player's last build left (when no rebuild holds it), so an export of a
    /// large timeline starts without building it all again. Set before exports start.
    void shareBuildCache(std::shared_ptr<RenderEngine::SharedBuildCache> cache) { buildCache_ = std::move(cache); }
    /// The media files of the project besides the edit's own (the imported media), which an export refuses to write
    /// over as it refuses the edit's; called on the main executor. Set before exports start.
    using MediaFilesProvider = std::function<std::vector<std::filesystem::path>()>;
    void protectMediaFiles(MediaFilesProvider files) { projectMedia_ = std::move(files); }

    void validate(const ExportCommand& command) override;
    Platform::Core::Task<CommandBus::AnyCommand> execute(const ExportCommand& command) override;

private:
    std::shared_ptr<RenderEngine::CompositionBuilder> compositionBuilder_;
    std::shared_ptr<RenderEngine::SharedBuildCache> buildCache_;
    BuildRecordsProvider records_;
    std::shared_ptr<ExportProgress> progress_;
    Platform::Media::ExportOptions options_;
    MixdownProvider mixdown_;
    SmartRenderListener smartRenderListener_;
    MediaFilesProvider projectMedia_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

class OrvantaEngine;

/// The engine's export handler: the engine's composition builder, the build records of its timeline at
/// its project's frame rate, its audio mixer for the sound, and its ExportProgress. `options` tune the encoder (the
/// engine passes none). Made in ProjectCommands.cpp, beside the project group's wiring rows.
std::shared_ptr<ExportHandler> makeExportHandler(OrvantaEngine& engine, Platform::Media::ExportOptions options = {});

}  // namespace OrvantaAPI
