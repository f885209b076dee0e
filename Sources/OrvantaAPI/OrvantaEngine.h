#pragma once
// OrvantaEngine: the composition root of the editor. One object builds and owns the project value, the
// live timeline, the transport, the audio mixer, the command dispatcher, the media services, the stores
// and the facades, and wires them together; the application makes exactly one, views receive it as a
// parameter and use the members it exposes.
//
// Made only by `make` (callbacks and the handler registration refer to it through shared and weak
// pointers). When `make` returns every member exists, the command types are known to the shared command
// registry, the mixer runs with one track per timeline audio track, and the program player follows the
// edit (see PlaybackRebuilder); only the handler registration may still be running, one handler per turn
// of the main executor, holding the engine until it ends (`handlersRegistered`).
//
// Threads: made, used and released on the main executor, which must be installed; the live models are
// touched there only. Release stops the work first — the playback rebuilds, the build worker, the player
// and the audio output — and frees the models after.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "CommandBus/CommandDispatcher.h"
#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "MediaManager/ThumbnailGenerator.h"
#include "OrvantaAPI/EffectStackStore.h"
#include "OrvantaAPI/EngineRef.h"
#include "OrvantaAPI/ImportedAssetTables.h"
#include "OrvantaAPI/MixerTrackSync.h"
#include "OrvantaAPI/PlaybackRebuilder.h"
#include "OrvantaAPI/ProjectBox.h"
#include "OrvantaAPI/TransitionAPI.h"
#include "OrvantaAPI/TransitionStore.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

struct OrvantaEngineOptions {
    /// Where the mixer plays: the default device (the null sink when none opens) or always the null sink.
    Platform::Audio::AudioOutputOptions::Device audioDevice = Platform::Audio::AudioOutputOptions::Device::automatic;
};

class OrvantaEngine final : public std::enable_shared_from_this<OrvantaEngine> {
    struct CreationToken {};

public:
    enum class Property { project };
    static constexpr std::size_t maxUndoLevels = 200;

    /// Builds the engine around a new project named `projectName` (any text, empty included).
    static std::shared_ptr<OrvantaEngine> make(std::string projectName, OrvantaEngineOptions options = {});

    OrvantaEngine(CreationToken, std::string projectName, OrvantaEngineOptions options);
    ~OrvantaEngine();
    OrvantaEngine(const OrvantaEngine&) = delete;
    OrvantaEngine& operator=(const OrvantaEngine&) = delete;

    /// The engine's copy of the project document; replaced when a project is loaded.
    const ProjectModel::Project& project() const { return project_; }
    void setProject(ProjectModel::Project project);
    Platform::Core::Signal<Property>& changed() { return changed_; }

    TimelineKit::TimelineModel& timeline() const { return *timeline_; }
    ViewerKit::TransportController& transport() const { return *transport_; }
    AudioEngine::AudioMixer& audioMixer() const { return *audioMixer_; }
    CommandBus::CommandDispatcher& dispatcher() const { return *dispatcher_; }
    EffectStackStore& effectStacks() const { return *effectStacks_; }
    TransitionAPI& transitions() const { return *transitions_; }

    // Imported media (in memory only; see ImportedAssetTables).
    void registerImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets);
    std::optional<MediaManager::ImportedAsset> importedAsset(const Platform::Core::Uuid& by) const;
    const std::vector<MediaManager::ImportedAsset>& allImportedAssets() const;
    /// The media asset opened for an imported asset (what playback and export read), or null.
    std::shared_ptr<const Platform::Media::MediaAsset> openedAsset(const Platform::Core::Uuid& by) const;
    /// Announces each imported-asset table written.
    Platform::Core::Signal<ImportedAssetTables::Table>& importedAssetsChanged();

    /// Rebuilds the program player now; edits rebuild it on their own, coalesced.
    Platform::Core::Task<> rebuildPlaybackComposition();
    /// Counts the program players installed by rebuilds so far.
    std::uint64_t playbackRebuildCount() const;

    /// The media file a composition reads for `url` (the proxy registry's answer once proxies exist).
    Platform::Core::Task<std::filesystem::path> resolveMediaURL(std::filesystem::path url) const;

    /// True once the handler registration has registered every handler and the middleware.
    bool handlersRegistered() const { return handlersRegistered_; }
    /// The ids of the timeline audio tracks the mixer has a track for.
    const std::set<Platform::Core::Uuid>& mixerTrackIDs() const { return mixerTrackSync_->mixerTrackIDs(); }

private:
    static void postHandlerRegistration(std::shared_ptr<OrvantaEngine> engine, std::size_t row);
    void finishWiring();

    // Declared in building order; the destructor stops the active parts before these are freed in reverse.
    ImportedAssetTables importedAssets_;
    ProjectModel::Project project_;
    std::shared_ptr<TimelineKit::TimelineModel> timeline_;
    std::shared_ptr<ViewerKit::TransportController> transport_;
    std::shared_ptr<AudioEngine::AudioMixer> audioMixer_;
    std::unique_ptr<CommandBus::CommandDispatcher> dispatcher_;
    std::unique_ptr<ProjectModel::ProjectFileManager> projectFileManager_;
    std::unique_ptr<MediaManager::AssetImporter> assetImporter_;
    std::unique_ptr<MediaManager::ThumbnailGenerator> thumbnailGenerator_;
    std::shared_ptr<RenderEngine::CompositionBuilder> compositionBuilder_;
    std::unique_ptr<EffectStackStore> effectStacks_;
    std::shared_ptr<ProjectBox> projectBox_;
    std::unique_ptr<TransitionStore> transitionStore_;
    std::unique_ptr<TransitionAPI> transitions_;
    std::shared_ptr<EngineRef> engineRef_;
    std::unique_ptr<MixerTrackSync> mixerTrackSync_;
    std::unique_ptr<Platform::Core::ThreadPool> buildPool_;
    std::shared_ptr<PlaybackRebuilder> playbackRebuilder_;
    bool handlersRegistered_ = false;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace OrvantaAPI
