/*
 * Binds the remote-control server's callbacks to an engine that is held only weakly. The rebuild,
 * history and effects coroutines hop to the main executor, lock the engine there, take the task or
 * command they need from it, and give up their strong reference before the long wait. An import
 * starts on a worker instead and comes to the main executor only to register what it found. Effect
 * edits resolve clip, effect and parameter before a command is built, so a bad request throws
 * early, while a refusal by the command itself comes back as a value.
 */
#include "OrvantaAPI/RemoteControl/NetworkEngineCallbacks.h"
#include "OrvantaAPI/LiveTimeline.h"

#include <stdexcept>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/EffectInstance.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/EffectCommands.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/ThreadPool.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

namespace {

using Platform::Core::mainExecutor;
using Platform::Core::resumeOn;
using Platform::Core::Task;

// The returned pointer keeps the engine alive for as long as the caller holds it, so callers
// confine it to a block or reset it before they suspend.
std::shared_ptr<OrvantaEngine> requireEngine(const EngineRef& ref) {
    auto engine = ref.engine.lock();
    if (!engine) throw std::runtime_error("Engine not available");
    return engine;
}

// The parameters are taken by value because they must live in the coroutine's frame: the pool and
// the reference are still needed after the caller has returned.
Task<NetworkServer::ImportReply> importFiles(std::shared_ptr<EngineRef> ref,
                                             std::shared_ptr<Platform::Core::ThreadPool> pool,
                                             std::vector<std::filesystem::path> urls) {
    // Probing opens and reads files: off the main executor.
    co_await resumeOn(*pool);
    std::vector<MediaManager::ImportedAsset> assets;
    // A handler block may not contain co_await, so the exception is stored here and thrown again
    // after the hop back to the main executor.
    std::exception_ptr failure;
    try {
        assets = co_await MediaManager::AssetImporter().importAssets(std::move(urls));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await resumeOn(mainExecutor());
    if (failure) std::rethrow_exception(failure);
    // The engine may have gone while the files were probed. The reply then still lists the assets,
    // though nothing was registered.
    if (auto engine = ref->engine.lock()) engine->registerImportedAssets(assets);
    NetworkServer::ImportReply reply;
    for (const auto& asset : assets)
        reply.push_back({{"id", asset.id.string()}, {"name", asset.name}, {"url", asset.url.string()}});
    co_return reply;
}

// True as soon as one clip's source asset is found among the engine's opened assets; a timeline
// without clips gives false.
bool anyClipHasMedia(const OrvantaEngine& engine) {
    const auto& timeline = engine.timeline();
    auto hasMedia = [&](const Platform::Core::Uuid& trackID) {
        for (const auto& clip : timeline.clipsOnTrack(trackID))
            if (engine.openedAsset(clip->sourceAssetID())) return true;
        return false;
    };
    bool found = false;
    // The visit itself is not cut short, but once `found` is true the `||` skips the clip search
    // on the remaining tracks.
    timeline.forEachMediaTrack([&](const auto& track) { found = found || hasMedia(track->id()); });
    return found;
}

// One step of the user's undo history, the one the Undo and Redo menu items use.
Task<CommandBus::HistoryStepResult> stepHistory(std::shared_ptr<EngineRef> ref, bool undo) {
    co_await resumeOn(mainExecutor());
    // Declared outside the block so that the step's task outlives the strong reference: the engine
    // is locked only while the task is made, not while it is awaited.
    Task<CommandBus::HistoryStepResult> step;
    {
        auto engine = requireEngine(*ref);
        step = undo ? engine->editing().undo() : engine->editing().redo();
    }
    co_return co_await std::move(step);
}

// Success is judged by the engine's rebuild count, since the awaited task returns normally whether
// it built, failed or found another build running. With a count of 4 at the start, an attempt that
// returns at once leaves it at 4 with the marker not yet run, so the loop tries again; a later
// look that finds 5 ends it. A count still at 4 after the marker has run means the build failed.
Task<> rebuildPlayer(std::shared_ptr<EngineRef> ref) {
    co_await resumeOn(mainExecutor());
    std::uint64_t before = 0;
    {
        auto engine = requireEngine(*ref);
        if (!anyClipHasMedia(*engine)) throw std::runtime_error("Nothing to rebuild: no clip has imported media");
        // Read once, before the first attempt, so a build already under way that raises the count
        // during the loop also satisfies the request.
        before = engine->playbackRebuildCount();
    }
    for (;;) {
        // A rebuild that finds a build already running returns at once without building; one that builds
        // hands over to a worker and comes back in a later turn, after this marker has run.
        auto turnPassed = std::make_shared<bool>(false);
        // Each pass needs a flag of its own: one left set by an earlier pass would make a quick
        // return look like a failed build. The marker shares ownership of the flag because it may
        // run after this coroutine has ended.
        mainExecutor().post([turnPassed] { *turnPassed = true; });
        Task<> rebuild;
        {
            auto engine = requireEngine(*ref);
            rebuild = engine->rebuildPlaybackComposition();
        }
        co_await std::move(rebuild);
        // Locked anew because the engine may have been released during the await; in that case the
        // request fails here.
        auto engine = requireEngine(*ref);
        // This test must come before the marker's, because a successful build also lets a turn
        // pass.
        if (engine->playbackRebuildCount() > before) co_return;
        if (*turnPassed) throw std::runtime_error("Rebuild failed: the playback composition could not be built");
        // A build started by an edit is still running: let it end, then look again.
        engine.reset();
        co_await resumeOn(mainExecutor());
    }
}

// Ids are tried before display names, so a text that is the id of one effect and the display name
// of another picks the former. Display names must match exactly, including case.
const EffectsEngine::BuiltInEffectDescriptor* catalogueEntry(const std::string& name) {
    if (const auto* byID = EffectsEngine::BuiltInEffects::descriptor(name)) return byID;
    for (const auto& descriptor : EffectsEngine::BuiltInEffects::all())
        if (descriptor.name == name) return &descriptor;
    return nullptr;
}

std::shared_ptr<EffectsEngine::EffectInstance> effectAt(OrvantaEngine& engine, const Platform::Core::Uuid& clipID,
                                                        std::int64_t index) {
    // The existing stack only: a refused edit leaves no empty stack behind.
    const auto stack = engine.effectStacks().existingStack(clipID);
    // A clip without a stack counts as having no effects, so every index is refused. With two
    // effects, 0 and 1 pass while -1 and 2 throw; the signed comparison has to precede the cast to
    // size_t, which would turn -1 into a huge index.
    const auto count = stack ? static_cast<std::int64_t>(stack->effects().size()) : 0;
    if (index < 0 || index >= count)
        throw CommandBus::CommandError::executionFailed("Effect index " + std::to_string(index) + " out of range");
    return stack->effects()[static_cast<std::size_t>(index)];
}

// Called before a command is built, so an unknown name is refused without anything reaching the
// dispatcher.
void requireParameter(const EffectsEngine::EffectInstance& effect, const std::string& parameter) {
    const auto* descriptor = EffectsEngine::BuiltInEffects::descriptor(effect.pluginID());
    if (!descriptor) return;  // not a catalogue effect: its parameters are not known here
    for (const auto& known : descriptor->parameterDescriptors)
        if (known.name() == parameter) return;
    throw CommandBus::CommandError::validationFailed("Unknown parameter \"" + parameter + "\" of effect " +
                                                     effect.name());
}

// Runs one effect command through the engine's dispatcher (so the edit is logged and can be undone) and
// answers with the dispatch's result.
Task<CommandBus::CommandResult> dispatchEffectCommand(std::shared_ptr<OrvantaEngine> engine,
                                                      CommandBus::AnyCommand command) {
    auto& dispatcher = engine->dispatcher();
    // The dispatch must not keep the engine alive; the engine releases this facade before its dispatcher.
    engine.reset();
    co_return co_await dispatcher.dispatch(std::move(command));
}

// Failures leave in two ways: the checks made here throw, while an error from the dispatched
// command is returned as the outcome's CommandError.
Task<NetworkServer::EffectsOutcome> editEffects(std::shared_ptr<EngineRef> ref, NetworkServer::EffectsAction action) {
    co_await resumeOn(mainExecutor());
    auto engine = requireEngine(*ref);
    using Action = NetworkServer::EffectsAction;
    // Every alternative of the variant must have a `clipID` member, or this visit does not
    // compile.
    const auto clipID = std::visit([](const auto& a) { return a.clipID; }, action.action);
    if (!engine->timeline().clip(clipID))
        throw CommandBus::CommandError::validationFailed("Unknown clip: " + clipID.string());

    // `add` points into `action`, which lives in the coroutine's frame, so it is still valid for
    // the reply after the await.
    if (const auto* add = std::get_if<Action::Add>(&action.action)) {
        const auto* descriptor = catalogueEntry(add->effectName);
        if (!descriptor) throw CommandBus::CommandError::validationFailed("Unknown effect: " + add->effectName);
        // The id is chosen here and handed to the command, so the reply can name the new effect
        // without searching the stack afterwards.
        const auto effectID = Platform::Core::Uuid::random();
        // Commands are built before the co_await: g++ 12 mishandles temporaries inside an awaited expression.
        auto command = CommandBus::makeCommand(AddEffectCommand({.clipID = clipID,
                                                                 .pluginID = descriptor->id,
                                                                 .effectName = descriptor->name,
                                                                 .effectID = effectID,
                                                                 .index = std::nullopt,
                                                                 .isEnabled = std::nullopt,
                                                                 .parameters = std::nullopt,
                                                                 .keyframeTracks = std::nullopt}));
        // `engine` is empty after this move; nothing below may use it.
        const auto result = co_await dispatchEffectCommand(std::move(engine), std::move(command));
        if (result.isFailure()) co_return result.error();
        // The reply echoes the name as the request spelled it: a request by id gets the id back,
        // although the command was given the display name.
        co_return NetworkServer::EffectsReply{
            {"success", true}, {"effectID", effectID.string()}, {"effectName", add->effectName}};
    }
    if (const auto* set = std::get_if<Action::SetParameter>(&action.action)) {
        const auto effect = effectAt(*engine, clipID, set->effectIndex);
        requireParameter(*effect, set->parameterName);
        // The request names the effect by position, but the command carries its id, so it does not
        // depend on the position staying the same.
        const auto effectID = effect->id();
        auto command = CommandBus::makeCommand(
            SetEffectParameterCommand({.clipID = clipID,
                                       .effectID = effectID,
                                       .parameterName = set->parameterName,
                                       .value = CoreMediaPlus::ParameterValue::ofFloat(set->value)}));
        const auto result = co_await dispatchEffectCommand(std::move(engine), std::move(command));
        if (result.isFailure()) co_return result.error();
        co_return NetworkServer::EffectsReply{{"success", true}, {"effectID", effectID.string()}};
    }
    // Only the keyframe alternative can be left here. A fourth kind of action without its own
    // branch above would make this std::get throw std::bad_variant_access.
    const auto& keyframe = std::get<Action::AddKeyframe>(action.action);
    const auto effect = effectAt(*engine, clipID, keyframe.effectIndex);
    requireParameter(*effect, keyframe.parameterName);
    const auto effectID = effect->id();
    auto command =
        CommandBus::makeCommand(AddKeyframeCommand({.clipID = clipID,
                                                    .effectID = effectID,
                                                    .parameterName = keyframe.parameterName,
                                                    .time = keyframe.time,
                                                    .value = CoreMediaPlus::ParameterValue::ofFloat(keyframe.value),
                                                    .interpolation = std::nullopt}));
    const auto result = co_await dispatchEffectCommand(std::move(engine), std::move(command));
    if (result.isFailure()) co_return result.error();
    co_return NetworkServer::EffectsReply{{"success", true}, {"effectID", effectID.string()}};
}

}  // namespace

NetworkServer::Callbacks makeNetworkEngineCallbacks(std::shared_ptr<EngineRef> ref,
                                                    std::shared_ptr<const std::atomic<bool>> handlersRegistered) {
    NetworkServer::Callbacks callbacks;
    // Reads only the shared atomic flag and never the engine, which lets it be called from any
    // thread and after the engine is gone.
    callbacks.isReady = [handlersRegistered = std::move(handlersRegistered)] { return handlersRegistered->load(); };
    callbacks.timelineProvider = [ref]() -> std::shared_ptr<TimelineKit::TimelineModel> {
        auto engine = ref->engine.lock();
        if (!engine) return nullptr;
        // Shares the engine's ownership only while the caller holds it (within one turn of the main executor).
        return std::shared_ptr<TimelineKit::TimelineModel>(engine, &liveTimeline(*engine));
    };
    callbacks.transportStateProvider = [ref]() -> NetworkTransportState {
        auto engine = ref->engine.lock();
        // Without an engine the transport reads as stopped at 0 seconds.
        if (!engine) return {};
        const auto& transport = engine->transport();
        return {transport.currentTime().seconds(), transport.isPlaying()};
    };
    // One worker of its own for probing, shared by the copies of these callbacks.
    auto pool = std::make_shared<Platform::Core::ThreadPool>(1);
    callbacks.importHandler = [ref, pool](std::vector<std::filesystem::path> urls) {
        return importFiles(ref, pool, std::move(urls));
    };
    // The lambda is not a coroutine itself: it copies `ref` into the parameters of one, so the
    // running task does not depend on this callback object still existing.
    callbacks.rebuildHandler = [ref] { return rebuildPlayer(ref); };
    callbacks.effectsHandler = [ref](NetworkServer::EffectsAction action) {
        return editEffects(ref, std::move(action));
    };
    callbacks.undoHandler = [ref] { return stepHistory(ref, true); };
    callbacks.redoHandler = [ref] { return stepHistory(ref, false); };
    return callbacks;
}

}  // namespace OrvantaAPI
