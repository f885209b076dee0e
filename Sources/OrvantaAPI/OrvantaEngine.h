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
// touched there only. Release stops the work first — the playback rebuilds, a running export (cancelled),
// the build worker, the player and the audio output — and frees the models after. A command task still
// running then (an export finishing its cancellation) keeps the dispatcher and the services it uses alive
// until it ends; it no longer reaches the engine.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "ProjectModel/SequenceDigest.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"

// The engine's parts are declared here and defined in their own headers: an includer includes the headers of
// the parts it uses, so a change to one part rebuilds only its users.
namespace AudioEngine {
class AudioMixer;
class MixerPlaybackSink;
}  // namespace AudioEngine
namespace CommandBus {
class CommandDispatcher;
}
namespace EffectsEngine {
class NodeGraphEvaluator;
}
namespace MediaManager {
class AssetImporter;
class ThumbnailGenerator;
}  // namespace MediaManager
namespace Platform::Core {
class ThreadPool;
}
namespace ProjectModel {
struct Project;
class ProjectFileManager;
}  // namespace ProjectModel
namespace RenderEngine {
class CompositionBuilder;
class SharedBuildCache;
class ScopeDataProvider;
}  // namespace RenderEngine
namespace TimelineKit {
class TimelineModel;
}
namespace ViewerKit {
class TransportController;
}

namespace OrvantaAPI {
class AIFeaturesAPI;
class AudioAPI;
class AudioEffectsAPI;
class CollaborationAPI;
class ColorGradingAPI;
class ColorGradingStore;
class CompoundClipAPI;
class DocumentState;
class EditingAPI;
class EffectStackStore;
class EffectsAPI;
class EngineRef;
class ExportAPI;
class ExportProgress;
class GroupsAPI;
class LiveTimelineKey;
class InterchangeAPI;
class MediaAPI;
class MediaRelinkAPI;
class MixerTrackSync;
class MulticamAPI;
class NodeGraphAPI;
class NetworkAPI;
class PlaybackAPI;
class PlaybackRebuilder;
struct PlaybackBuildRecords;
class ProjectAPI;
class ProjectBox;
class ProxyAPI;
class RenderConfigAPI;
class SelectionAPI;
class SnapAPI;
class SubtitleAPI;
class TitleAPI;
class PluginAPI;
class TrackAPI;
class TransitionAPI;
class TransitionStore;
class UndoCoordinator;
class ViewerAPI;
class WaveformAPI;
}  // namespace OrvantaAPI

namespace OrvantaAPI {

struct OrvantaEngineOptions {
    /// Where the mixer plays: the default device (the null sink when none opens) or always the null sink.
    Platform::Audio::AudioOutputOptions::Device audioDevice = Platform::Audio::AudioOutputOptions::Device::automatic;
    /// The frame rate each new project starts with (the user's preference, read when the project is made);
    /// without it, or when it gives no valid positive rate, the standard settings' rate.
    std::function<CoreMediaPlus::Rational()> newProjectFrameRate;
    /// The bytes of composed frames kept for playback (pre-rendered around the playhead, just played); without it,
    /// RenderConfigAPI's default.
    std::optional<std::int64_t> frameCacheBytes;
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

    /// The project document: the one value every facade and handler reads (settings, name, bin, metadata). Its first
    /// sequence holds its id and name only: the timeline holds what it stores (see ProjectBox).
    /// The project facade's edits replace it through `setProject`, a load or a new project through `replaceProject`;
    /// both announce `changed`.
    const ProjectModel::Project& project() const;
    void setProject(ProjectModel::Project project);
    /// A document from outside (see ProjectBox::replace), with the digest of its first sequence's content when that
    /// was computed already.
    void replaceProject(ProjectModel::Project project,
                        std::optional<ProjectModel::SequenceDigest> firstSequenceDigest = std::nullopt);
    /// A new empty project named `name`, with the settings a new project starts with.
    ProjectModel::Project makeNewProject(std::string name) const;
    Platform::Core::Signal<Property>& changed() { return changed_; }

    /// The live timeline, read-only: views read and watch it here, and change it through commands. The engine's
    /// own parts and its tests reach the model itself with `liveTimeline` (`OrvantaAPI/LiveTimeline.h`, outside
    /// the window's include root), which alone can make the key below.
    const TimelineKit::TimelineModel& timeline() const { return *timeline_; }
    TimelineKit::TimelineModel& editableTimeline(LiveTimelineKey) const;
    ViewerKit::TransportController& transport() const { return *transport_; }
    AudioEngine::AudioMixer& audioMixer() const { return *audioMixer_; }
    CommandBus::CommandDispatcher& dispatcher() const { return *dispatcher_; }
    EffectStackStore& effectStacks() const { return *effectStacks_; }
    TransitionAPI& transitions() const { return *transitions_; }
    ColorGradingAPI& colorGrading() const { return *colorGrading_; }
    /// The remote-control facade; no server runs until `network().start(...)`.
    NetworkAPI& network() const { return *network_; }
    EditingAPI& editing() const { return *editing_; }
    SelectionAPI& selection() const { return *selection_; }
    GroupsAPI& groups() const { return *groups_; }
    SnapAPI& snap() const { return *snap_; }
    TrackAPI& tracks() const { return *tracks_; }
    CompoundClipAPI& compoundClips() const { return *compoundClips_; }
    MulticamAPI& multicam() const { return *multicam_; }
    /// The user's one undo history over the timeline's and the dispatcher's (what EditingAPI::undo uses).
    UndoCoordinator& undoCoordinator() const { return *undoCoordinator_; }
    PlaybackAPI& playback() const { return *playback_; }
    ProjectAPI& projectAPI() const { return *projectAPI_; }
    MediaAPI& media() const { return *media_; }
    /// Proxy media: generation, the registry and the switch that makes playback read proxies.
    ProxyAPI& proxy() const { return *proxy_; }
    /// Finding moved media again.
    MediaRelinkAPI& relinking() const { return *relinking_; }
    AudioAPI& audio() const { return *audio_; }
    /// Waveform overviews of media files, each decoded once and kept in memory.
    WaveformAPI& waveforms() const { return *waveforms_; }
    /// The export facade (`export` is a keyword).
    ExportAPI& exportAPI() const { return *export_; }
    EffectsAPI& effects() const { return *effects_; }
    SubtitleAPI& subtitles() const { return *subtitles_; }
    AudioEffectsAPI& audioEffects() const { return *audioEffects_; }
    ViewerAPI& viewer() const { return *viewer_; }
    /// The HDR output settings, the scope defaults and the frame-cache controls.
    RenderConfigAPI& renderConfig() const { return *renderConfig_; }
    /// The scope images of the program viewer's frames (the viewer feeds it).
    RenderEngine::ScopeDataProvider& scopeDataProvider() const { return *scopeDataProvider_; }
    /// Live collaboration over WebSocket; idle until `collaboration().startSession(...)`.
    CollaborationAPI& collaboration() const { return *collaboration_; }
    /// EDL and FCPXML exchange with other editors.
    InterchangeAPI& interchange() const { return *interchange_; }
    /// Media analysis: scene cuts, edit suggestions, highlights, transcription and its word index, faces, trackers.
    AIFeaturesAPI& aiFeatures() const { return *aiFeatures_; }
    TitleAPI& titles() const { return *titles_; }
    /// Compositor node graphs: node factories, graph edits, the two ready-made shapes and evaluation.
    NodeGraphAPI& nodeGraph() const { return *nodeGraph_; }
    PluginAPI& plugins() const { return *plugins_; }
    TransitionStore& transitionStore() const { return *transitionStore_; }
    ColorGradingStore& colorGradingStore() const { return *colorGradingStore_; }
    ProjectModel::ProjectFileManager& projectFileManager() const { return *projectFileManager_; }
    MediaManager::AssetImporter& assetImporter() const { return *assetImporter_; }
    RenderEngine::CompositionBuilder& compositionBuilder() const { return *compositionBuilder_; }
    MediaManager::ThumbnailGenerator& thumbnailGenerator() const { return *thumbnailGenerator_; }
    /// The holder of the project document (see `project`).
    ProjectBox& projectBox() const { return *projectBox_; }
    /// Whether the work differs from the project file it was last saved to or loaded from.
    DocumentState& documentState() const { return *documentState_; }
    /// The same for the views, which see no DocumentState: the answer, its announcement, and a change of the
    /// work the engine did not make itself (a recovered project, which is in no project file).
    bool isModified() const;
    Platform::Core::Signal<>& modifiedChanged();
    void noteUnsavedWork();
    /// The project of this moment as a save would write it: the document with the live timeline, the stores
    /// and the imported media written into it.
    ProjectModel::Project projectSnapshot();
    /// What the last load left out or changed to hold the file to the editor's limits, one line each.
    const std::vector<std::string>& loadReport() const;
    /// The running export's progress (written by the export handler).
    ExportProgress& exportProgress() const { return *exportProgress_; }
    const std::shared_ptr<ExportProgress>& sharedExportProgress() const { return exportProgress_; }
    const std::shared_ptr<RenderEngine::CompositionBuilder>& sharedCompositionBuilder() const {
        return compositionBuilder_;
    }
    /// The imported-asset tables themselves, for readers that build from them (playback, export).
    const ImportedAssetTables& importedAssetTables() const { return importedAssets_; }

    // Imported media (in memory only; see ImportedAssetTables).
    void registerImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets);
    /// The media of another project replaces the open one's (a load, a new project).
    void replaceImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets);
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
    /// Counts the program players installed by rebuilds that have shown their first picture.
    std::uint64_t playbackPictureCount() const;
    /// What the program player's builds keep for the next; exports borrow it.
    std::shared_ptr<RenderEngine::SharedBuildCache> compositionBuildCache() const;
    /// The build records of the timeline as the program player sees it, remade for the clips changed since
    /// its last build only.
    PlaybackBuildRecords playbackBuildRecords();
    /// How many clip records the latest of those (a rebuild's or `playbackBuildRecords`) made anew.
    std::size_t playbackRecordsMadeByLastBuild() const;
    /// True while a rebuild of the program player runs or is scheduled.
    bool playbackRebuildPending() const;
    /// Announces a rebuild that failed, with the message for the user (the previous player stays).
    Platform::Core::Signal<const std::string&>& playbackRebuildFailed();
    /// The latest rebuild's failure message; empty once a rebuild succeeded.
    const std::string& playbackRebuildFailure() const;

    /// The media file a playback composition reads for `url` (its proxy while proxies are switched on);
    /// exports read `url` itself.
    Platform::Core::Task<std::filesystem::path> resolveMediaURL(std::filesystem::path url) const;

    /// True once the handler registration has registered every handler and the middleware.
    bool handlersRegistered() const { return handlersRegistered_->load(); }
    /// The ids of the timeline audio tracks the mixer has a track for.
    const std::set<Platform::Core::Uuid>& mixerTrackIDs() const;

private:
    static void postHandlerRegistration(std::shared_ptr<OrvantaEngine> engine, std::size_t row);
    void finishWiring();
    void makeFeatureFacades();
    void releaseDispatcherWhenIdle();

    // Declared in building order; the destructor stops the active parts before these are freed in reverse.
    ImportedAssetTables importedAssets_;
    std::function<CoreMediaPlus::Rational()> newProjectFrameRate_;
    std::shared_ptr<ProjectBox> projectBox_;
    std::shared_ptr<TimelineKit::TimelineModel> timeline_;
    std::shared_ptr<ViewerKit::TransportController> transport_;
    std::shared_ptr<AudioEngine::AudioMixer> audioMixer_;
    std::shared_ptr<AudioEngine::MixerPlaybackSink> mixerSink_;  // made once the mixer runs
    std::unique_ptr<CommandBus::CommandDispatcher> dispatcher_;
    std::unique_ptr<ProjectModel::ProjectFileManager> projectFileManager_;
    std::unique_ptr<MediaManager::AssetImporter> assetImporter_;
    std::unique_ptr<MediaManager::ThumbnailGenerator> thumbnailGenerator_;
    std::shared_ptr<RenderEngine::CompositionBuilder> compositionBuilder_;
    std::unique_ptr<EffectStackStore> effectStacks_;
    std::unique_ptr<TransitionStore> transitionStore_;
    std::unique_ptr<TransitionAPI> transitions_;
    std::unique_ptr<ColorGradingStore> colorGradingStore_;
    std::unique_ptr<ColorGradingAPI> colorGrading_;
    std::shared_ptr<EngineRef> engineRef_;
    std::shared_ptr<ExportProgress> exportProgress_;
    std::unique_ptr<MixerTrackSync> mixerTrackSync_;
    std::unique_ptr<Platform::Core::ThreadPool> buildPool_;
    std::shared_ptr<PlaybackRebuilder> playbackRebuilder_;
    // Feature facades (made in finishWiring; they refer to the members above).
    std::unique_ptr<UndoCoordinator> undoCoordinator_;
    std::unique_ptr<EditingAPI> editing_;
    std::unique_ptr<SelectionAPI> selection_;
    std::unique_ptr<GroupsAPI> groups_;
    std::unique_ptr<SnapAPI> snap_;
    std::unique_ptr<TrackAPI> tracks_;
    std::unique_ptr<CompoundClipAPI> compoundClips_;
    std::unique_ptr<MulticamAPI> multicam_;
    std::unique_ptr<PlaybackAPI> playback_;
    std::unique_ptr<ProjectAPI> projectAPI_;
    std::unique_ptr<MediaAPI> media_;
    std::unique_ptr<ProxyAPI> proxy_;
    std::unique_ptr<MediaRelinkAPI> relinking_;
    std::unique_ptr<AudioAPI> audio_;
    std::unique_ptr<WaveformAPI> waveforms_;
    std::unique_ptr<ExportAPI> export_;
    std::unique_ptr<EffectsAPI> effects_;
    std::unique_ptr<SubtitleAPI> subtitles_;
    std::unique_ptr<AudioEffectsAPI> audioEffects_;
    std::unique_ptr<ViewerAPI> viewer_;
    std::unique_ptr<RenderConfigAPI> renderConfig_;
    std::unique_ptr<RenderEngine::ScopeDataProvider> scopeDataProvider_;
    std::unique_ptr<CollaborationAPI> collaboration_;
    std::unique_ptr<InterchangeAPI> interchange_;
    std::unique_ptr<AIFeaturesAPI> aiFeatures_;
    std::unique_ptr<TitleAPI> titles_;
    std::unique_ptr<EffectsEngine::NodeGraphEvaluator> nodeGraphEvaluator_;
    std::unique_ptr<NodeGraphAPI> nodeGraph_;
    std::unique_ptr<PluginAPI> plugins_;
    std::unique_ptr<DocumentState> documentState_;
    // Read by the remote-control server's own thread ("/health"), hence shared and atomic.
    std::shared_ptr<std::atomic<bool>> handlersRegistered_ = std::make_shared<std::atomic<bool>>(false);
    Platform::Core::Signal<Property> changed_;
    std::unique_ptr<NetworkAPI> network_;
};

}  // namespace OrvantaAPI
