#include "OrvantaAPI/Playback/PlaybackRecordCache.h"

#include <algorithm>
#include <optional>

#include "RenderEngine/CompositionBuildCache.h"

namespace OrvantaAPI {

using Builder = RenderEngine::CompositionBuilder;
using Platform::Core::Uuid;

PlaybackBuildRecords PlaybackRecordCache::records(const TimelineKit::TimelineModel& timeline,
                                                  const ProjectModel::ProjectSettings& settings) {
    if (!timeline.compoundClips().empty() || !timeline.multicamClips().empty()) {
        forgetAll();
        auto records = makePlaybackBuildRecords(timeline, sources_.assets, sources_.effectStacks, sources_.transitions,
                                                settings, sources_.audioTrackSettings, sources_.grades);
        tracksMade_ = records.videoTracks.size() + records.audioTracks.size();
        clipRecordsMade_ = 0;
        for (const auto* tracks : {&records.videoTracks, &records.audioTracks})
            for (const auto& track : *tracks) clipRecordsMade_ += track->clips.size();
        return records;
    }
    tracksMade_ = 0;
    clipRecordsMade_ = 0;
    std::unordered_map<Uuid, KeptTrack> kept;
    PlaybackBuildRecords records;
    // When several tracks are made anew (after a load, say), the store's transitions are grouped by track once.
    const auto madeAnew = std::ranges::count_if(timeline.videoTracks(), [&](const auto& track) {
        return !keptUnchanged(timeline, track->id(), {track->isMuted(), false, 1.0, 0.0});
    });
    std::optional<TransitionsByTrack> grouped;
    if (madeAnew > 1) grouped = transitionsByTrack(timeline, sources_.transitions);
    for (const auto& track : timeline.videoTracks())
        records.videoTracks.push_back(trackRecords(
            timeline, *track, {track->isMuted(), false, 1.0, 0.0}, TrackRecordKind::picture, kept,
            [&] { return makeVideoTrackRecords(timeline, *track, sources_, grouped ? &*grouped : nullptr); }));
    for (const auto& track : timeline.audioTracks())
        records.audioTracks.push_back(trackRecords(
            timeline, *track, {track->isMuted(), track->isSolo(), track->volume(), track->pan()},
            TrackRecordKind::sound, kept, [&] { return makeAudioTrackRecords(timeline, *track, sources_); }));
    // The sound of the video tracks' clips, kept apart from their pictures (same ids).
    std::unordered_map<Uuid, KeptTrack> keptSound;
    for (const auto& track : timeline.videoTracks())
        records.audioTracks.push_back(trackRecords(
            timeline, *track,
            {track->isSoundMuted(), track->isSolo(), track->volume(), track->pan(), !track->isMuted()},
            track->isMuted() ? TrackRecordKind::sound : TrackRecordKind::shownPictureSound, keptSound,
            [&] { return makeVideoSoundRecords(timeline, *track, sources_); }, &keptSound_));
    // Tracks gone from the timeline are let go.
    kept_ = std::move(kept);
    keptSound_ = std::move(keptSound);
    marked_.clear();
    markedClips_.clear();
    records.renderSize = {static_cast<int>(settings.videoParams.width), static_cast<int>(settings.videoParams.height)};
    records.frameDuration = CoreMediaPlus::Rational(settings.frameRate.denominator(), settings.frameRate.numerator());
    return records;
}

template <typename Track, typename Make>
Builder::SharedTrackBuildData PlaybackRecordCache::trackRecords(const TimelineKit::TimelineModel& timeline,
                                                                const Track& track, TrackState state,
                                                                TrackRecordKind kind,
                                                                std::unordered_map<Uuid, KeptTrack>& kept, Make make,
                                                                std::unordered_map<Uuid, KeptTrack>* from) {
    auto& earlier = from ? *from : kept_;
    const std::uint64_t revision = timeline.clipsRevision(track.id());
    const auto found = earlier.find(track.id());
    std::optional<std::vector<Uuid>> changed;
    if (found != earlier.end() && found->second.state == state && !marked_.contains(track.id()))
        changed = changedClips(timeline, track.id(), found->second);
    KeptTrack entry;
    if (changed && changed->empty()) {
        entry = std::move(found->second);
    } else {
        if (changed && changed->size() <= patchLimit) {
            ClipRecordStarts starts = std::move(found->second.starts);
            auto patched = patchTrackRecords(timeline, *found->second.records, *changed, sources_, kind, &starts);
            entry = KeptTrack{revision, state, std::move(patched), std::move(starts)};
            clipRecordsMade_ += static_cast<std::size_t>(std::ranges::count_if(*changed, [&](const Uuid& id) {
                const auto clip = timeline.clip(id);
                return clip && clip->trackID() == track.id();
            }));
        } else {
            entry = KeptTrack{revision, state, make()};
            clipRecordsMade_ += entry.records->clips.size();
            if (found != earlier.end() && RenderEngine::sameTrackRecords(found->second.records, entry.records)) {
                // Made whole yet as they were (an insert and its undo between two builds): the kept records go on,
                // for the build holding them finds the next edit's change by the records' shared parts.
                entry.records = std::move(found->second.records);
                entry.starts = std::move(found->second.starts);
            } else {
                // Where each record starts, for the patches to come.
                entry.starts.reserve(entry.records->clips.size());
                for (const auto& clip : entry.records->clips) entry.starts.emplace(clip.clipID, clip.startTime);
            }
        }
        // A video track's sound is counted with its picture.
        if (!from) ++tracksMade_;
    }
    auto records = entry.records;
    kept.insert_or_assign(track.id(), std::move(entry));
    return records;
}

std::optional<std::vector<Uuid>> PlaybackRecordCache::changedClips(const TimelineKit::TimelineModel& timeline,
                                                                   const Uuid& trackID, const KeptTrack& entry) const {
    std::optional<std::vector<Uuid>> changed;
    if (entry.clipsRevision == timeline.clipsRevision(trackID)) changed.emplace();
    else changed = timeline.clipsChangedSince(trackID, entry.clipsRevision);
    if (!changed) return std::nullopt;
    // A marked clip counts where it lies now; one that left the track since is among its changes already.
    for (const Uuid& id : markedClips_)
        if (const auto clip = timeline.clip(id); clip && clip->trackID() == trackID) changed->push_back(id);
    std::sort(changed->begin(), changed->end());
    changed->erase(std::unique(changed->begin(), changed->end()), changed->end());
    return changed;
}

bool PlaybackRecordCache::keptUnchanged(const TimelineKit::TimelineModel& timeline, const Uuid& trackID,
                                        TrackState state) const {
    return keptUnchanged(timeline, trackID, state, kept_);
}

bool PlaybackRecordCache::keptUnchanged(const TimelineKit::TimelineModel& timeline, const Uuid& trackID,
                                        TrackState state, const std::unordered_map<Uuid, KeptTrack>& in) const {
    const auto found = in.find(trackID);
    if (found == in.end() || !(found->second.state == state) || marked_.contains(trackID)) return false;
    const auto changed = changedClips(timeline, trackID, found->second);
    return changed && changed->empty();
}

void PlaybackRecordCache::markClip(const Uuid& clipID) {
    markedClips_.insert(clipID);
    if (markedClips_.size() <= patchLimit) return;
    // Too many to follow one by one (a project load replacing every transition): every kept track anew.
    for (const auto& entry : kept_) marked_.insert(entry.first);
    markedClips_.clear();
}

bool PlaybackRecordCache::everyKeptTrackMarked() const {
    // Marks count for kept tracks only: a track not kept is made anew anyway.
    return std::ranges::all_of(kept_, [&](const auto& entry) { return marked_.contains(entry.first); });
}

void PlaybackRecordCache::clipLookChanged(const TimelineKit::TimelineModel&, const Uuid& clipID) {
    if (everyKeptTrackMarked()) return;
    markClip(clipID);
}

void PlaybackRecordCache::transitionChanged(const TimelineKit::TimelineModel&, const Uuid& transitionID) {
    // A project load replaces every transition and clears every effect stack one by one: once every kept
    // track is marked, the rest of them cost no lookups.
    if (everyKeptTrackMarked()) return;
    if (const auto transition = sources_.transitions.transition(transitionID)) {
        markClip(transition->clipAID());
        markClip(transition->clipBID());
    }
    // A transition removed, or moved to other clips, leaves the clips it joined in the records that hold it
    // (tracks marked whole are not searched again).
    for (const auto& [trackID, track] : kept_) {
        if (marked_.contains(trackID)) continue;
        for (const EffectsEngine::TransitionInstance& each : track.records->transitions)
            if (each.id() == transitionID) {
                markClip(each.clipAID());
                markClip(each.clipBID());
            }
    }
}

void PlaybackRecordCache::forgetAll() {
    kept_.clear();
    keptSound_.clear();
    marked_.clear();
    markedClips_.clear();
}

}  // namespace OrvantaAPI
