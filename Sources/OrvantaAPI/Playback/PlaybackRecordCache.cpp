#include "OrvantaAPI/Playback/PlaybackRecordCache.h"

#include <algorithm>
#include <optional>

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
        return records;
    }
    tracksMade_ = 0;
    std::unordered_map<Uuid, KeptTrack> kept;
    PlaybackBuildRecords records;
    // When several tracks are made anew (after a load, say), the store's transitions are grouped by track once.
    const auto madeAnew = std::ranges::count_if(timeline.videoTracks(), [&](const auto& track) {
        return !keptUnchanged(timeline, track->id(), {track->isMuted(), false, 1.0, 0.0});
    });
    std::optional<TransitionsByTrack> grouped;
    if (madeAnew > 1) grouped = transitionsByTrack(timeline, sources_.transitions);
    for (const auto& track : timeline.videoTracks())
        records.videoTracks.push_back(trackRecords(timeline, *track, {track->isMuted(), false, 1.0, 0.0}, kept, [&] {
            return makeVideoTrackRecords(timeline, *track, sources_, grouped ? &*grouped : nullptr);
        }));
    for (const auto& track : timeline.audioTracks())
        records.audioTracks.push_back(
            trackRecords(timeline, *track, {track->isMuted(), track->isSolo(), track->volume(), track->pan()}, kept,
                         [&] { return makeAudioTrackRecords(timeline, *track, sources_); }));
    // The sound of the video tracks' clips, kept apart from their pictures (same ids).
    std::unordered_map<Uuid, KeptTrack> keptSound;
    for (const auto& track : timeline.videoTracks())
        records.audioTracks.push_back(trackRecords(
            timeline, *track, {track->isSoundMuted(), track->isSolo(), track->volume(), track->pan()}, keptSound,
            [&] { return makeVideoSoundRecords(timeline, *track, sources_); }, &keptSound_));
    // Tracks gone from the timeline are let go.
    kept_ = std::move(kept);
    keptSound_ = std::move(keptSound);
    marked_.clear();
    records.renderSize = {static_cast<int>(settings.videoParams.width), static_cast<int>(settings.videoParams.height)};
    records.frameDuration = CoreMediaPlus::Rational(settings.frameRate.denominator(), settings.frameRate.numerator());
    return records;
}

template <typename Track, typename Make>
Builder::SharedTrackBuildData PlaybackRecordCache::trackRecords(const TimelineKit::TimelineModel& timeline,
                                                                const Track& track, TrackState state,
                                                                std::unordered_map<Uuid, KeptTrack>& kept, Make make,
                                                                std::unordered_map<Uuid, KeptTrack>* from) {
    auto& earlier = from ? *from : kept_;
    const std::uint64_t revision = timeline.clipsRevision(track.id());
    const bool unchanged = keptUnchanged(timeline, track.id(), state, earlier);
    KeptTrack entry = unchanged ? std::move(earlier.at(track.id())) : KeptTrack{revision, state, make()};
    // A video track's sound is counted with its picture.
    if (!unchanged && !from) ++tracksMade_;
    auto records = entry.records;
    kept.insert_or_assign(track.id(), std::move(entry));
    return records;
}

bool PlaybackRecordCache::keptUnchanged(const TimelineKit::TimelineModel& timeline, const Uuid& trackID,
                                        TrackState state) const {
    return keptUnchanged(timeline, trackID, state, kept_);
}

bool PlaybackRecordCache::keptUnchanged(const TimelineKit::TimelineModel& timeline, const Uuid& trackID,
                                        TrackState state, const std::unordered_map<Uuid, KeptTrack>& in) const {
    const auto found = in.find(trackID);
    return found != in.end() && found->second.clipsRevision == timeline.clipsRevision(trackID) &&
           found->second.state == state && !marked_.contains(trackID);
}

void PlaybackRecordCache::markTrackOf(const TimelineKit::TimelineModel& timeline, const Uuid& clipID) {
    // A clip not on this timeline shows nothing here; should it come back, its track counts a change.
    if (const auto clip = timeline.clip(clipID)) marked_.insert(clip->trackID());
}

bool PlaybackRecordCache::everyKeptTrackMarked() const {
    // Marks count for kept tracks only: a track not kept is made anew anyway.
    return std::ranges::all_of(kept_, [&](const auto& entry) { return marked_.contains(entry.first); });
}

void PlaybackRecordCache::clipLookChanged(const TimelineKit::TimelineModel& timeline, const Uuid& clipID) {
    if (everyKeptTrackMarked()) return;
    markTrackOf(timeline, clipID);
}

void PlaybackRecordCache::transitionChanged(const TimelineKit::TimelineModel& timeline, const Uuid& transitionID) {
    // A project load replaces every transition and clears every effect stack one by one: once every kept
    // track is marked, the rest of them cost no lookups.
    if (everyKeptTrackMarked()) return;
    if (const auto transition = sources_.transitions.transition(transitionID)) {
        markTrackOf(timeline, transition->clipAID());
        markTrackOf(timeline, transition->clipBID());
    }
    // A transition removed, or moved to other clips, leaves the tracks whose records hold it (marked ones are
    // not searched again).
    for (const auto& [trackID, track] : kept_)
        if (!marked_.contains(trackID) &&
            std::ranges::any_of(track.records->transitions, [&](const EffectsEngine::TransitionInstance& each) {
                return each.id() == transitionID;
            }))
            marked_.insert(trackID);
}

void PlaybackRecordCache::forgetAll() {
    kept_.clear();
    keptSound_.clear();
    marked_.clear();
}

}  // namespace OrvantaAPI
