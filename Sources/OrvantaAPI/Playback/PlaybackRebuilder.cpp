#include "OrvantaAPI/Playback/PlaybackRebuilder.h"

#include <cstdio>
#include <map>
#include <exception>
#include <utility>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Media/DecoderShelf.h"
#include "Platform/Media/Player.h"
#include "RenderEngine/CompositionBuildCache.h"

namespace OrvantaAPI {

using Platform::Core::Task;

std::shared_ptr<PlaybackRebuilder> PlaybackRebuilder::make(Sources sources, Platform::Core::ThreadPool& buildPool) {
    auto rebuilder = std::make_shared<PlaybackRebuilder>(CreationToken{}, std::move(sources), buildPool);
    rebuilder->watch();
    return rebuilder;
}

PlaybackRebuilder::PlaybackRebuilder(CreationToken, Sources sources, Platform::Core::ThreadPool& buildPool)
    : sources_(std::move(sources)),
      buildPool_(buildPool),
      timer_(Platform::Core::mainExecutor(), [this] { startScheduledBuild(); }),
      buildCache_(std::make_shared<RenderEngine::SharedBuildCache>()),
      records_({*sources_.assets, *sources_.effectStacks, *sources_.transitions,
                sources_.audioSink ? AudioTrackSettings::inMixer : AudioTrackSettings::inComposition, sources_.grades}),
      decoderShelf_(std::make_shared<Platform::Media::DecoderShelf>()) {}

void PlaybackRebuilder::watch() {
    auto& timeline = *sources_.timeline;
    connections_.push_back(timeline.changed().connect([this](TimelineKit::TimelineModel::Property) { schedule(); }));
    connections_.push_back(
        timeline.events().publisher().subscribe([this](const TimelineKit::TimelineEvent&) { schedule(); }));
    // Every clip's own field changes, through one connection rather than one per clip.
    connections_.push_back(timeline.clipWritten().connect([this] { schedule(); }));
    const auto lookChanged = [this](Platform::Core::Uuid clipID) {
        records_.clipLookChanged(*sources_.timeline, clipID);
        schedule();
    };
    connections_.push_back(sources_.effectStacks->changed().connect([this, lookChanged](Platform::Core::Uuid clipID) {
        // The player on screen reads this stack live: what it shows needs composing again, not a new build.
        const auto stack = sources_.effectStacks->existingStack(clipID);
        if (stack && shownStacks_.contains(stack)) {
            records_.clipLookChanged(*sources_.timeline, clipID);  // the next build, for whatever reason, remakes them
            return showEditedPicture();
        }
        lookChanged(clipID);
    }));
    connections_.push_back(sources_.transitions->changed().connect([this](Platform::Core::Uuid transitionID) {
        records_.transitionChanged(*sources_.timeline, transitionID);
        schedule();
    }));
    if (sources_.grades) connections_.push_back(sources_.grades->changed().connect(lookChanged));
    // The records carry each clip's media and its name: a change of the imported media is seen at the next build.
    connections_.push_back(sources_.assets->changed().connect([this](auto) { records_.forgetAll(); }));
    watchTracksAndClips();
}

// Tracks announce their own field changes (clips announce theirs through their timeline). The set of them
// is looked over at every rebuild; those already watched keep their connections.
void PlaybackRebuilder::watchTracksAndClips() {
    auto& timeline = *sources_.timeline;
    const auto scheduleOnChange = [this](const auto& object) {
        return [this, &object](KeptConnections::Connections& connections) {
            connections.push_back(object->changed().connect([this](auto) { schedule(); }));
        };
    };
    watched_.beginPass();
    timeline.forEachMediaTrack([&](const auto& track) { watched_.keep(track, scheduleOnChange(track)); });
    // Compound clips show their nested timelines: edits inside them change the picture too.
    for (const auto& [id, compound] : timeline.compoundClips()) {
        const auto& nested = compound->nestedTimeline();
        watched_.keep(nested, [this, &nested](KeptConnections::Connections& connections) {
            connections.push_back(nested->changed().connect([this](auto) { schedule(); }));
            connections.push_back(
                nested->events().publisher().subscribe([this](const TimelineKit::TimelineEvent&) { schedule(); }));
            connections.push_back(nested->clipWritten().connect([this] { schedule(); }));
        });
    }
    for (const auto& [id, multicam] : timeline.multicamClips()) watched_.keep(multicam, scheduleOnChange(multicam));
    watched_.endPass();
}

void PlaybackRebuilder::schedule() {
    if (building_) {
        changedWhileBuilding_ = true;
        return;
    }
    const auto due = lastStart_ + minimumInterval;
    const auto now = std::chrono::steady_clock::now();
    timer_.schedule(due > now ? due - now : std::chrono::steady_clock::duration::zero());
}

std::optional<PlaybackBuildRecords> PlaybackRebuilder::beginBuild() {
    if (building_) {
        changedWhileBuilding_ = true;
        return std::nullopt;
    }
    watchTracksAndClips();
    auto records = currentRecords();
    if (!records.hasMedia()) return std::nullopt;
    buildingStacks_ = stacksOf(records);
    building_ = true;
    lastStart_ = std::chrono::steady_clock::now();
    return records;
}

PlaybackBuildRecords PlaybackRebuilder::currentRecords() {
    return records_.records(*sources_.timeline, sources_.settings());
}

void PlaybackRebuilder::startScheduledBuild() {
    if (auto records = beginBuild())
        Platform::Core::spawn(
            buildPool_, runBuild(weak_from_this(), sources_.builder, buildPool_, std::move(*records), buildCache_));
}

Task<> PlaybackRebuilder::rebuild() {
    auto records = beginBuild();
    if (!records) co_return;
    // Nothing below touches this object: a rebuilder released meanwhile is simply not told.
    co_await runBuild(weak_from_this(), sources_.builder, buildPool_, std::move(*records), buildCache_);
}

Task<> PlaybackRebuilder::runBuild(std::weak_ptr<PlaybackRebuilder> self,
                                   std::shared_ptr<RenderEngine::CompositionBuilder> builder,
                                   Platform::Core::ThreadPool& pool, PlaybackBuildRecords records,
                                   std::shared_ptr<RenderEngine::SharedBuildCache> cache) {
    std::shared_ptr<Platform::Media::PlayerItem> item;
    std::string failure;
    const auto audioTracks = audioTrackOrder(records);
    co_await Platform::Core::resumeOn(pool);
    try {
        // An export building from the cache just now leaves this build to make everything.
        const auto lease = cache->tryTake();
        item = co_await builder->buildPlayerItem(std::move(records.videoTracks), std::move(records.audioTracks),
                                                 records.renderSize, records.frameDuration, lease.get());
    } catch (const std::exception& error) {
        failure = error.what();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    auto rebuilder = self.lock();
    if (!rebuilder) co_return;
    if (item) {
        rebuilder->install(std::move(item), audioTracks);
    } else {
        rebuilder->reportFailure(failure);
    }
    rebuilder->buildEnded();
}

std::vector<Platform::Core::Uuid> PlaybackRebuilder::audioTrackOrder(const PlaybackBuildRecords& records) {
    std::vector<Platform::Core::Uuid> order;
    for (const auto& track : records.audioTracks) order.push_back(track->trackID);
    return order;
}

void PlaybackRebuilder::install(std::shared_ptr<Platform::Media::PlayerItem> item,
                                const std::vector<Platform::Core::Uuid>& audioTracks) {
    auto& transport = *sources_.transport;
    // A seek still running has the newest position the user asked for; the current time is older.
    const auto playhead = transport.stepOrigin();
    const bool wasPlaying = transport.isPlaying();
    if (sources_.audioSink) {
        // The builder adds the composition's audio tracks in the order of the audio track records.
        std::map<Platform::Core::Uuid, Platform::Media::CompositionTrackID> mapping;
        const auto compositionTracks = item->composition()->tracks(Platform::Media::MediaKind::audio);
        for (std::size_t i = 0; i < audioTracks.size() && i < compositionTracks.size(); ++i)
            mapping.emplace(audioTracks[i], compositionTracks[i]->id);
        sources_.audioSink->setTrackMapping(std::move(mapping));
    }
    auto player = std::make_shared<Platform::Media::Player>(
        std::move(item), Platform::Media::PlayerOptions{.decoderShelf = decoderShelf_});
    if (sources_.audioSink) player->setAudioSink(sources_.audioSink);
    // The new player starts at the playhead, so its first time report does not move it back to zero.
    const auto zero = Platform::Core::MediaTime(0, 1);
    // Its seek completes when the player has shown the picture there: the edit is on screen.
    player->seek(playhead.mediaTime(), zero, zero, [weak = weak_from_this()](bool finished) {
        if (auto self = weak.lock(); self && finished) ++self->shownCount_;
    });
    // The player replaced may be composing a frame, and letting it go waits for that frame: its sound leaves
    // the mixer here, and its last reference is dropped on the build pool, not on the main executor.
    std::shared_ptr<ViewerKit::PlaybackTarget> replaced = transport.currentPlayer();
    transport.setPlayer(std::move(player));
    if (replaced) {
        if (const auto replacedPlayer = replaced->mediaPlayer(); replacedPlayer && sources_.audioSink)
            replacedPlayer->setAudioSink(nullptr);
        buildPool_.post([replaced = std::move(replaced)]() mutable { replaced.reset(); });
    }
    if (wasPlaying) transport.play();
    shownStacks_ = std::move(buildingStacks_);
    lastFailure_.clear();
    ++installedCount_;
    installed_.emit();
}

PlaybackRebuilder::Stacks PlaybackRebuilder::stacksOf(const PlaybackBuildRecords& records) {
    Stacks stacks;
    for (const auto& track : records.videoTracks)
        for (const auto& clip : track->clips) {
            if (clip.effectStack) stacks.insert(clip.effectStack);
            for (const auto& enclosing : clip.enclosingEffects)
                if (enclosing.stack) stacks.insert(enclosing.stack);
        }
    return stacks;
}

void PlaybackRebuilder::showEditedPicture() {
    auto& transport = *sources_.transport;
    if (transport.isPlaying()) return;  // the frames to come read the stack as it is
    const auto& target = transport.currentPlayer();
    const auto player = target ? target->mediaPlayer() : nullptr;
    if (!player) return;
    const auto zero = Platform::Core::MediaTime(0, 1);
    player->seek(transport.stepOrigin().mediaTime(), zero, zero, nullptr);
}

void PlaybackRebuilder::reportFailure(const std::string& reason) {
    std::printf("[OrvantaEngine] Failed to build playback composition: %s\n", reason.c_str());
    std::fflush(stdout);
    lastFailure_ = "Playback could not be updated: " + reason;
    failed_.emit(lastFailure_);
}

void PlaybackRebuilder::buildEnded() {
    building_ = false;
    if (std::exchange(changedWhileBuilding_, false)) schedule();
}

}  // namespace OrvantaAPI
