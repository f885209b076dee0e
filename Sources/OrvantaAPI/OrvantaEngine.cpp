#include "OrvantaAPI/OrvantaEngine.h"

#include <chrono>

#include "AudioEngine/AudioMixer.h"
#include "AudioEngine/MixerPlaybackSink.h"
#include "CommandBus/CommandDispatcher.h"
#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "MediaManager/ThumbnailGenerator.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/EngineRef.h"
#include "OrvantaAPI/Facades/TitleAPI.h"
#include "OrvantaAPI/Facades/PluginAPI.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Facades/InterchangeAPI.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "OrvantaAPI/Playback/MixerTrackSync.h"
#include "OrvantaAPI/Facades/NetworkAPI.h"
#include "OrvantaAPI/Playback/PlaybackRebuilder.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"
#include "OrvantaAPI/Facades/ColorGradingAPI.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/Facades/MediaRelinkAPI.h"
#include "OrvantaAPI/Facades/NodeGraphAPI.h"
#include "OrvantaAPI/Facades/PlaybackAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaAPI/Facades/SubtitleAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/Facades/RenderConfigAPI.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "OrvantaAPI/Facades/CompoundClipAPI.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/AIFeaturesAPI.h"
#include "OrvantaAPI/Facades/CollaborationAPI.h"
#include "OrvantaAPI/Facades/GroupsAPI.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/Facades/SnapAPI.h"
#include "OrvantaAPI/Facades/TrackAPI.h"
#include "OrvantaAPI/Facades/WaveformAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "CommandBus/CommandRegistry.h"
#include "OrvantaAPI/Wiring/CommandWiring.h"
#include "OrvantaAPI/Playback/MediaURLResolver.h"
#include "OrvantaAPI/RemoteControl/NetworkEngineCallbacks.h"
#include "OrvantaAPI/Stores/ClipCutFollower.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/Stores/DocumentState.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

namespace {

// The settings a new project starts with: the standard ones at the preferred rate, when there is one.
ProjectModel::ProjectSettings newProjectSettings(const std::function<CoreMediaPlus::Rational()>& preferredRate) {
    ProjectModel::ProjectSettings settings = ProjectModel::ProjectSettings::defaultHD();
    if (preferredRate) {
        const CoreMediaPlus::Rational rate = preferredRate();
        if (rate.isValid() && rate > CoreMediaPlus::Rational::zero()) settings.frameRate = rate;
    }
    return settings;
}

// A new project as the editor starts one; the two dates are read from the clock one after the other.
ProjectModel::Project newProject(std::string name, const std::function<CoreMediaPlus::Rational()>& preferredRate) {
    const auto createdAt = std::chrono::system_clock::now();
    const auto modifiedAt = std::chrono::system_clock::now();
    return ProjectModel::Project(ProjectModel::Project::currentVersion, Platform::Core::Uuid::random(), std::move(name),
                                 createdAt, modifiedAt, newProjectSettings(preferredRate), {},
                                 ProjectModel::MediaBinModel("Media", {}, {}),
                                 ProjectModel::ProjectMetadata("", "", {}, {}));
}

AudioEngine::AudioMixerOptions mixerOptions(const OrvantaEngineOptions& options) {
    AudioEngine::AudioMixerOptions mixer;
    mixer.device = options.audioDevice;
    return mixer;
}

}  // namespace

std::shared_ptr<OrvantaEngine> OrvantaEngine::make(std::string projectName, OrvantaEngineOptions options) {
    auto engine = std::make_shared<OrvantaEngine>(CreationToken{}, std::move(projectName), options);
    engine->finishWiring();
    return engine;
}

OrvantaEngine::OrvantaEngine(CreationToken, std::string projectName, OrvantaEngineOptions options)
    : newProjectFrameRate_(options.newProjectFrameRate),
      projectBox_(std::make_shared<ProjectBox>(newProject(std::move(projectName), newProjectFrameRate_))),
      timeline_(TimelineKit::TimelineModel::create()),
      transport_(std::make_shared<ViewerKit::TransportController>()),
      audioMixer_(std::make_shared<AudioEngine::AudioMixer>(mixerOptions(options))),
      dispatcher_(std::make_unique<CommandBus::CommandDispatcher>(maxUndoLevels)),
      projectFileManager_(std::make_unique<ProjectModel::ProjectFileManager>()),
      assetImporter_(std::make_unique<MediaManager::AssetImporter>()),
      thumbnailGenerator_(std::make_unique<MediaManager::ThumbnailGenerator>()),
      compositionBuilder_(std::make_shared<RenderEngine::CompositionBuilder>()),
      effectStacks_(std::make_unique<EffectStackStore>()),
      transitionStore_(std::make_unique<TransitionStore>()),
      transitions_(std::make_unique<TransitionAPI>(*dispatcher_, *transitionStore_)),
      colorGradingStore_(std::make_unique<ColorGradingStore>()),
      colorGrading_(std::make_unique<ColorGradingAPI>(*colorGradingStore_)),
      engineRef_(std::make_shared<EngineRef>()),
      exportProgress_(std::make_shared<ExportProgress>()),
      renderConfig_(
          std::make_unique<RenderConfigAPI>(options.frameCacheBytes.value_or(RenderConfigAPI::defaultFrameCacheBytes))),
      scopeDataProvider_(
          std::make_unique<RenderEngine::ScopeDataProvider>(RenderEngine::ScopeConfiguration::engineDefault())) {}

const ProjectModel::Project& OrvantaEngine::project() const { return projectBox_->project(); }

ProjectModel::Project OrvantaEngine::makeNewProject(std::string name) const {
    return newProject(std::move(name), newProjectFrameRate_);
}

bool OrvantaEngine::playbackRebuildPending() const { return playbackRebuilder_->isPending(); }

TimelineKit::TimelineModel& OrvantaEngine::editableTimeline(LiveTimelineKey) const { return *timeline_; }

const std::set<Platform::Core::Uuid>& OrvantaEngine::mixerTrackIDs() const { return mixerTrackSync_->mixerTrackIDs(); }

// The steps that need the engine's own shared pointer, or every member in place.
void OrvantaEngine::finishWiring() {
    engineRef_->engine = weak_from_this();
    network_ = std::make_unique<NetworkAPI>(*dispatcher_, makeNetworkEngineCallbacks(engineRef_, handlersRegistered_));
    // A new proxy or the proxy switch changes what the program player reads.
    proxy_ = std::make_unique<ProxyAPI>([weak = weak_from_this()] {
        if (auto engine = weak.lock()) engine->playbackRebuilder_->schedule();
    });
    compositionBuilder_->urlResolver = makeMediaURLResolver(proxy_->sharedManager());
    // A cut carries the clip's effects and right-edge transitions to the right part, in the cut's undo step.
    timeline_->setCutFollower(makeClipCutFollower(weak_from_this()));

    // Beyond it a timeline could neither play nor export to its end; every edit, the peers' included, is held to it.
    timeline_->setDurationLimit(CoreMediaPlus::Rational(maxTimeSeconds, 1));
    // The model's refusals name times as the window shows them: at the project's rate.
    timeline_->setTimecodeRate([weak = weak_from_this()] {
        const auto engine = weak.lock();
        return engine ? engine->project().settings.frameRate : CoreMediaPlus::Rational(24, 1);
    });

    mixerTrackSync_ = std::make_unique<MixerTrackSync>(timeline_, audioMixer_);
    audioMixer_->start();
    mixerSink_ = std::make_shared<AudioEngine::MixerPlaybackSink>(*audioMixer_);

    buildPool_ = std::make_unique<Platform::Core::ThreadPool>(1);
    PlaybackRebuilder::Sources sources;
    sources.timeline = timeline_;
    sources.transport = transport_;
    sources.builder = compositionBuilder_;
    sources.assets = &importedAssets_;
    sources.effectStacks = effectStacks_.get();
    sources.transitions = transitionStore_.get();
    sources.grades = colorGradingStore_.get();
    sources.settings = [this] { return project().settings; };
    sources.audioSink = mixerSink_;
    playbackRebuilder_ = PlaybackRebuilder::make(std::move(sources), *buildPool_);
    // Players show the frames the background renderer composed ahead; it follows the transport once started.
    renderConfig_->wireBackgroundRenderer(*transport_, *compositionBuilder_);

    makeFeatureFacades();
    documentState_ = std::make_unique<DocumentState>();
    documentState_->watch(*this);

    postHandlerRegistration(shared_from_this(), 0);
    registerCommandTypes(CommandBus::CommandRegistry::shared());
}

// The playback, project, media, audio, export, effects, subtitle, audio-effect and viewer facades, in the
// engine's building order. The project facade reads and edits the engine's one project document.
void OrvantaEngine::makeFeatureFacades() {
    undoCoordinator_ = std::make_unique<UndoCoordinator>(*dispatcher_, *timeline_);
    editing_ = std::make_unique<EditingAPI>(*dispatcher_, *timeline_, *undoCoordinator_);
    playback_ = std::make_unique<PlaybackAPI>(*dispatcher_, *transport_);
    projectAPI_ = std::make_unique<ProjectAPI>(
        *dispatcher_, *projectFileManager_, [this] { return project(); },
        [this](ProjectModel::Project project) { setProject(std::move(project)); }, ProjectAPI::systemClock(),
        [this] { return makeEngineLiveSequence(*this); });
    media_ = std::make_unique<MediaAPI>(*dispatcher_, *assetImporter_, *thumbnailGenerator_);
    relinking_ = std::make_unique<MediaRelinkAPI>(
        importedAssets_, *assetImporter_,
        [weak = weak_from_this()](const std::vector<MediaManager::ImportedAsset>& assets) {
            if (auto engine = weak.lock()) engine->registerImportedAssets(assets);
        });
    audio_ = std::make_unique<AudioAPI>(*audioMixer_, *timeline_);
    waveforms_ = std::make_unique<WaveformAPI>();
    export_ = std::make_unique<ExportAPI>(*dispatcher_, *exportProgress_);
    effects_ = std::make_unique<EffectsAPI>(*dispatcher_, *effectStacks_);
    selection_ = std::make_unique<SelectionAPI>(*timeline_);
    groups_ = std::make_unique<GroupsAPI>(*timeline_);
    snap_ = std::make_unique<SnapAPI>(*timeline_, transport_.get());
    tracks_ = std::make_unique<TrackAPI>(*timeline_);
    compoundClips_ = std::make_unique<CompoundClipAPI>(*dispatcher_, *timeline_);
    multicam_ = std::make_unique<MulticamAPI>(*dispatcher_, *timeline_);
    subtitles_ = std::make_unique<SubtitleAPI>(*dispatcher_, *timeline_);
    audioEffects_ = std::make_unique<AudioEffectsAPI>();
    viewer_ = ViewerAPI::make(transport_, [this] { return project().settings.frameRate; });
    collaboration_ = std::make_unique<CollaborationAPI>(timeline_);
    aiFeatures_ = std::make_unique<AIFeaturesAPI>();
    interchange_ = std::make_unique<InterchangeAPI>(
        *timeline_, importedAssets_, *assetImporter_,
        [this](const std::vector<MediaManager::ImportedAsset>& assets) { registerImportedAssets(assets); });
    titles_ = std::make_unique<TitleAPI>();
    nodeGraphEvaluator_ = std::make_unique<EffectsEngine::NodeGraphEvaluator>();
    nodeGraph_ = std::make_unique<NodeGraphAPI>(*nodeGraphEvaluator_);
    plugins_ = std::make_unique<PluginAPI>();
}

OrvantaEngine::~OrvantaEngine() {
    // The remote-control server first: no request may reach the engine while it goes away.
    network_.reset();
    // Then collaboration: no received operation may reach the timeline either.
    collaboration_.reset();
    // Work first, models after: no rebuild may start or finish, no build run, no player or audio thread
    // call back into a model while the models go away.
    playbackRebuilder_.reset();
    // The pre-renderer composes on its own thread with what the playing composition reaches (effects, titles,
    // plug-ins): its frame in hand ends before any of that goes.
    renderConfig_->stopBackgroundRendering();
    renderConfig_->backgroundRenderer().waitUntilIdle();
    // A running proxy generation stops at its next frame; a relink search ends first.
    proxy_.reset();
    relinking_.reset();
    // A running export stops at its next progress tick; nothing new starts once the handlers are gone.
    exportProgress_->requestCancel();
    dispatcher_->removeAllHandlers();
    releaseDispatcherWhenIdle();
    if (buildPool_) buildPool_->shutdown();
    transport_->setPlayer(std::shared_ptr<ViewerKit::PlaybackTarget>());
    audioMixer_->stop();
    mixerTrackSync_.reset();
}

// Handlers hold references to the members declared after the dispatcher, so those go after it. A task
// still running (an export stopping, a save writing) needs the dispatcher and what its handler uses until
// it ends: they stay alive, apart from the engine, until the dispatcher is idle.
void OrvantaEngine::releaseDispatcherWhenIdle() {
    if (dispatcher_->tasksInFlight() == 0) {
        dispatcher_.reset();
        return;
    }
    struct StillInUse {
        std::unique_ptr<CommandBus::CommandDispatcher> dispatcher;
        std::unique_ptr<ProjectModel::ProjectFileManager> projectFileManager;
        std::unique_ptr<MediaManager::AssetImporter> assetImporter;
        std::shared_ptr<ViewerKit::TransportController> transport;
        std::shared_ptr<RenderEngine::CompositionBuilder> compositionBuilder;
    };
    auto kept = std::make_shared<StillInUse>(StillInUse{std::move(dispatcher_), std::move(projectFileManager_),
                                                        std::move(assetImporter_), transport_, compositionBuilder_});
    CommandBus::CommandDispatcher& dispatcher = *kept->dispatcher;
    dispatcher.whenIdle([kept]() mutable { kept.reset(); });
}

// One handler per turn of the main executor, so other work and dispatches run in between; each job holds
// the engine until the registration has ended (or the executor drops the job unrun).
void OrvantaEngine::postHandlerRegistration(std::shared_ptr<OrvantaEngine> engine, std::size_t row) {
    Platform::Core::mainExecutor().post([engine = std::move(engine), row]() mutable {
        if (row < handlerRegistrationCount()) {
            registerHandlerRow(row, *engine->dispatcher_, *engine);
            postHandlerRegistration(std::move(engine), row + 1);
            return;
        }
        addCommandMiddleware(*engine->dispatcher_);
        engine->handlersRegistered_->store(true);
    });
}

bool OrvantaEngine::isModified() const { return documentState_->isModified(); }

Platform::Core::Signal<>& OrvantaEngine::modifiedChanged() { return documentState_->modifiedChanged(); }

void OrvantaEngine::noteUnsavedWork() { documentState_->noteChange(); }

ProjectModel::Project OrvantaEngine::projectSnapshot() { return makeEngineProjectSnapshot(*this).project; }

const std::vector<std::string>& OrvantaEngine::loadReport() const { return projectBox_->loadReport; }

void OrvantaEngine::setProject(ProjectModel::Project project) {
    projectBox_->edit(std::move(project));
    changed_.emit(Property::project);
    playbackRebuilder_->schedule();
}

void OrvantaEngine::replaceProject(ProjectModel::Project project,
                                   std::optional<ProjectModel::SequenceDigest> firstSequenceDigest) {
    projectBox_->replace(std::move(project), firstSequenceDigest);
    changed_.emit(Property::project);
    playbackRebuilder_->schedule();
}

void OrvantaEngine::registerImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets) {
    importedAssets_.registerImportedAssets(assets);
    // Clips that named these assets before now have media.
    playbackRebuilder_->schedule();
}

void OrvantaEngine::replaceImportedAssets(const std::vector<MediaManager::ImportedAsset>& assets) {
    importedAssets_.replaceAll(assets);
    playbackRebuilder_->schedule();
}

std::optional<MediaManager::ImportedAsset> OrvantaEngine::importedAsset(const Platform::Core::Uuid& by) const {
    return importedAssets_.importedAsset(by);
}

const std::vector<MediaManager::ImportedAsset>& OrvantaEngine::allImportedAssets() const {
    return importedAssets_.allImportedAssets();
}

std::shared_ptr<const Platform::Media::MediaAsset> OrvantaEngine::openedAsset(const Platform::Core::Uuid& by) const {
    return importedAssets_.asset(by);
}

Platform::Core::Signal<ImportedAssetTables::Table>& OrvantaEngine::importedAssetsChanged() {
    return importedAssets_.changed();
}

Platform::Core::Task<> OrvantaEngine::rebuildPlaybackComposition() { return playbackRebuilder_->rebuild(); }

std::uint64_t OrvantaEngine::playbackRebuildCount() const { return playbackRebuilder_->installedCount(); }

std::uint64_t OrvantaEngine::playbackPictureCount() const { return playbackRebuilder_->shownCount(); }

std::shared_ptr<RenderEngine::SharedBuildCache> OrvantaEngine::compositionBuildCache() const {
    return playbackRebuilder_->buildCache();
}

PlaybackBuildRecords OrvantaEngine::playbackBuildRecords() { return playbackRebuilder_->currentRecords(); }

std::size_t OrvantaEngine::playbackRecordsMadeByLastBuild() const { return playbackRebuilder_->clipRecordsMade(); }

Platform::Core::Signal<const std::string&>& OrvantaEngine::playbackRebuildFailed() {
    return playbackRebuilder_->failed();
}

const std::string& OrvantaEngine::playbackRebuildFailure() const { return playbackRebuilder_->lastFailure(); }

Platform::Core::Task<std::filesystem::path> OrvantaEngine::resolveMediaURL(std::filesystem::path url) const {
    return compositionBuilder_->urlResolver(std::move(url), RenderEngine::CompositionBuilder::Purpose::playback);
}

}  // namespace OrvantaAPI
