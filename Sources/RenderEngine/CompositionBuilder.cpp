#include "RenderEngine/CompositionBuilder.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>
#include <string>

#include "CoreMediaPlus/ExactSpeed.h"
#include "Platform/Media/MediaError.h"
#include "RenderEngine/ClipVisibility.h"
#include "RenderEngine/ComposedFrameKey.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/FrameCache.h"
#include "RenderEngine/InstructionPlanner.h"
#include "RenderEngine/PlaybackFrameReuse.h"
#include "RenderEngine/VideoCompositor.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Task;
using Platform::Media::Composition;
using Platform::Media::CompositionSegment;
using Platform::Media::CompositionTrackID;
using Platform::Media::MediaAsset;
using Platform::Media::MediaKind;
using Platform::Media::MediaTimeRange;
using ClipBuildData = CompositionBuilder::ClipBuildData;
using TrackBuildData = CompositionBuilder::TrackBuildData;
using SharedTrackBuildData = CompositionBuilder::SharedTrackBuildData;

namespace {

// Ramped source times lie on the same 1/600-second grid the timeline uses.
constexpr std::int32_t rampTimescale = 600;

// The clip's speed through the timeline's own exact mapping; nothing for speeds that are not positive.
std::optional<Rational> positiveExactSpeed(double speed) {
    const auto exact = CoreMediaPlus::exactSpeed(speed);
    if (!exact || !(*exact > Rational::zero())) return std::nullopt;
    return exact;
}

// The clip's media after the resolver; null when the clip has none or the resolver names no file.
Task<std::shared_ptr<const MediaAsset>> resolvedAsset(const CompositionBuilder::URLResolver& resolver,
                                                      CompositionBuilder::Purpose purpose,
                                                      std::shared_ptr<const MediaAsset> asset) {
    if (!asset || !resolver) co_return asset;
    const std::filesystem::path resolved = co_await resolver(asset->path(), purpose);
    if (resolved == asset->path()) co_return asset;
    co_return std::make_shared<const MediaAsset>(resolved);
}

// The asset's duration of its first track of `kind`; nothing when it has none or cannot be read.
std::optional<MediaTime> trackDuration(const MediaAsset& asset, MediaKind kind) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(asset.path(), error)) return std::nullopt;  // gone since it was probed
    try {
        const auto info = asset.info();
        if (kind == MediaKind::video) {
            if (info->videoTracks.empty()) return std::nullopt;
            // A still shows for as long as its clip lasts: its media never runs out.
            if (info->videoTracks.front().isStillImage) return MediaTime::positiveInfinity();
            return info->videoTracks.front().duration;
        }
        if (info->audioTracks.empty()) return std::nullopt;
        return info->audioTracks.front().duration;
    } catch (const Platform::Media::MediaError&) {
        return std::nullopt;  // unreadable media is left out, like missing media
    }
}

bool isReadable(const MediaAsset& asset) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(asset.path(), error)) return false;
    try {
        asset.info();
        return true;
    } catch (const Platform::Media::MediaError&) {
        return false;
    }
}

// What each media file gives one build, found once per file: a timeline of thousands of clips cut from a
// few files asks the resolver and the file system once per file, not once per clip.
class BuildMedia {
public:
    BuildMedia(const CompositionBuilder::URLResolver& resolver, CompositionBuilder::Purpose purpose)
        : resolver_(resolver), purpose_(purpose) {}

    Task<std::shared_ptr<const MediaAsset>> resolved(std::shared_ptr<const MediaAsset> asset) {
        if (!asset) co_return nullptr;
        if (const auto found = resolved_.find(asset); found != resolved_.end()) co_return found->second;
        auto result = co_await resolvedAsset(resolver_, purpose_, asset);
        resolved_.emplace(std::move(asset), result);
        co_return result;
    }
    std::optional<MediaTime> duration(const std::shared_ptr<const MediaAsset>& asset, MediaKind kind) {
        const auto key = std::make_pair(asset, kind);
        if (const auto found = durations_.find(key); found != durations_.end()) return found->second;
        return durations_.emplace(key, trackDuration(*asset, kind)).first->second;
    }
    bool readable(const std::shared_ptr<const MediaAsset>& asset) {
        if (const auto found = readable_.find(asset); found != readable_.end()) return found->second;
        return readable_.emplace(asset, isReadable(*asset)).first->second;
    }

private:
    using Asset = std::shared_ptr<const MediaAsset>;
    const CompositionBuilder::URLResolver& resolver_;
    CompositionBuilder::Purpose purpose_;
    std::map<Asset, Asset> resolved_;
    std::map<std::pair<Asset, MediaKind>, std::optional<MediaTime>> durations_;
    std::map<Asset, bool> readable_;
};

// A segment playing `clip`'s source from `timelineOffset` into the clip for `length` of timeline time,
// at `at` on the composition. Nothing when the clip's speed has no exact form.
std::optional<CompositionSegment> clipSegment(const ClipBuildData& clip, std::shared_ptr<const MediaAsset> asset,
                                              const Rational& timelineOffset, const Rational& length,
                                              const Rational& at) {
    CompositionSegment segment;
    segment.asset = std::move(asset);
    segment.compositionRange = {at.mediaTime(), length.mediaTime()};
    if (clip.speedRamp && !clip.speedRamp->keyframes.empty()) {
        const CoreMediaPlus::TimeRemapCurve ramp = *clip.speedRamp;
        const double sourceIn = clip.sourceIn.seconds();
        const double firstOffset = timelineOffset.seconds();
        const auto sourceAt = [ramp, sourceIn, firstOffset](double offset) {
            return sourceIn + ramp.sourceTime(firstOffset + offset);
        };
        const double from = sourceAt(0), to = sourceAt(length.seconds());
        segment.sourceRange = MediaTimeRange::fromStartToEnd(MediaTime::fromSeconds(std::min(from, to), rampTimescale),
                                                             MediaTime::fromSeconds(std::max(from, to), rampTimescale));
        if (!segment.sourceRange.isValidAndNotEmpty()) segment.sourceRange.duration = MediaTime(1, rampTimescale);
        segment.sourceTimeMapping = [sourceAt](const MediaTime& offset) {
            return MediaTime::fromSeconds(sourceAt(Platform::Media::toSeconds(offset)), rampTimescale);
        };
        return segment;
    }
    const std::optional<Rational> speed = positiveExactSpeed(clip.speed);
    if (!speed) return std::nullopt;
    const Rational sourceStart = clip.sourceIn + timelineOffset * *speed;
    segment.sourceRange = {sourceStart.mediaTime(), (length * *speed).mediaTime()};
    return segment;
}

// The source time the clip would play at `timelineOffset` (possibly outside the clip), for the handle
// checks of transitions; nothing for ramped clips, which have no handles.
std::optional<Rational> linearSourceTime(const ClipBuildData& clip, const Rational& timelineOffset) {
    if (clip.speedRamp && !clip.speedRamp->keyframes.empty()) return std::nullopt;
    const std::optional<Rational> speed = positiveExactSpeed(clip.speed);
    if (!speed) return std::nullopt;
    return clip.sourceIn + timelineOffset * *speed;
}

struct PlacedClip {
    const ClipBuildData& clip;
    std::shared_ptr<const MediaAsset> media;  ///< null when not inserted
    std::optional<MediaTime> mediaDuration;
};

// The transitions of `track` that can be drawn: between two adjacent placed clips, no longer than either,
// with source media on both sides of the cut for half the transition.
std::vector<PlannedTransition> plannedTransitions(const TrackBuildData& track, const std::vector<PlacedClip>& clips) {
    std::vector<PlannedTransition> planned;
    // The clips' ids with their indices, sorted: the first clip with an id comes first among its equals.
    std::vector<std::pair<Platform::Core::Uuid, std::size_t>> indices;
    indices.reserve(clips.size());
    for (std::size_t i = 0; i < clips.size(); ++i) indices.emplace_back(clips[i].clip.clipID, i);
    std::sort(indices.begin(), indices.end());
    const auto indexOf = [&](const Platform::Core::Uuid& id) -> std::optional<std::size_t> {
        const auto found = std::lower_bound(indices.begin(), indices.end(), std::make_pair(id, std::size_t{0}));
        return found == indices.end() || found->first != id ? std::nullopt : std::optional<std::size_t>(found->second);
    };
    // The planned ranges by start; they never overlap, so their ends rise with their starts too.
    std::map<Rational, Rational> plannedRanges;
    for (const EffectsEngine::TransitionInstance& transition : track.transitions) {
        auto first = indexOf(transition.clipAID());
        auto second = indexOf(transition.clipBID());
        if (!first || !second || *first == *second) continue;
        if (clips[*second].clip.endTime() == clips[*first].clip.startTime) std::swap(first, second);
        const PlacedClip& outgoing = clips[*first];
        const PlacedClip& incoming = clips[*second];
        const Rational half = transition.duration() / Rational(2, 1);
        const Rational cut = outgoing.clip.endTime();
        if (!(half > Rational::zero()) || cut != incoming.clip.startTime) continue;
        if (half > outgoing.clip.duration() || half > incoming.clip.duration()) continue;
        if (!outgoing.media || !incoming.media || !outgoing.mediaDuration) continue;
        const bool endless = outgoing.mediaDuration->isPositiveInfinity();  // a still
        if (!endless && !outgoing.mediaDuration->isNumeric()) continue;
        const auto tailEnd = linearSourceTime(outgoing.clip, outgoing.clip.duration() + half);
        const auto headStart = linearSourceTime(incoming.clip, Rational::zero() - half);
        if (!tailEnd || !headStart) continue;
        const bool incomingEndless = incoming.mediaDuration && incoming.mediaDuration->isPositiveInfinity();
        if ((!endless && *tailEnd > Rational(*outgoing.mediaDuration)) ||
            (!incomingEndless && *headStart < Rational::zero()))
            continue;
        // Of the planned ranges starting before this one ends, the last reaches furthest.
        const auto after = plannedRanges.lower_bound(cut + half);
        if (after != plannedRanges.begin() && cut - half < std::prev(after)->second) continue;
        planned.push_back({transition.type(), cut - half, cut, transition.duration(), *first, *second, 0});
        plannedRanges.emplace(planned.back().start, planned.back().end());
    }
    // In time order (the store's is by id): their handles then go onto the handle track in order, and an edit's
    // changed transitions lie together.
    std::sort(planned.begin(), planned.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    return planned;
}

// The head and tail segments of `transition` for the track's handle track, in time order.
void addHandles(std::vector<CompositionSegment>& handles, const std::vector<PlacedClip>& clips,
                const PlannedTransition& transition) {
    const PlacedClip& outgoing = clips[transition.outgoing];
    const PlacedClip& incoming = clips[transition.incoming];
    const Rational half = transition.duration / Rational(2, 1);
    const auto tail = clipSegment(outgoing.clip, outgoing.media, outgoing.clip.duration(), half, transition.cut);
    // A still's picture is the same before its start: its head reads from its own first source time.
    const bool still = incoming.mediaDuration && incoming.mediaDuration->isPositiveInfinity();
    const auto head = clipSegment(incoming.clip, incoming.media, still ? Rational::zero() : Rational::zero() - half,
                                  half, transition.start);
    if (head) handles.push_back(*head);
    if (tail) handles.push_back(*tail);
}

// Segments without media over `spans`: they keep their time in the movie and show and sound of nothing.
void addWithoutMedia(std::vector<CompositionSegment>& segments, const std::vector<TimelineSpan>& spans) {
    for (const TimelineSpan& span : spans) {
        const MediaTimeRange range{span.start.mediaTime(), (span.end - span.start).mediaTime()};
        segments.push_back(CompositionSegment{nullptr, 0, {MediaTime(0, 1), range.duration}, range, {}});
    }
}

std::string offlineName(const ClipBuildData& clip) { return clip.name.empty() ? "Untitled" : clip.name; }

Task<BuiltVideoTrack> buildVideoTrack(SharedTrackBuildData records, BuildMedia& media) {
    const TrackBuildData& track = *records;
    BuiltVideoTrack built;
    PlannedVideoTrack& planned = built.planned;
    std::vector<const ClipBuildData*> shownRecords;  // inside the records, which the cache keeps
    if (!track.isMuted)
        for (const ClipBuildData& clip : track.clips)
            if (clip.isEnabled) shownRecords.push_back(&clip);
    planned.shown = shownSpans(shownRecords);
    std::vector<PlacedClip> placed;
    placed.reserve(shownRecords.size());
    built.segments.reserve(shownRecords.size());
    for (std::size_t i = 0; i < shownRecords.size(); ++i) {
        const ClipBuildData& clip = *shownRecords[i];
        PlacedClip entry{clip, nullptr, std::nullopt};
        std::shared_ptr<const MediaAsset> asset = co_await media.resolved(clip.asset);
        if (asset) entry.mediaDuration = media.duration(asset, MediaKind::video);
        if (entry.mediaDuration) {
            for (const TimelineSpan& span : planned.shown[i])
                if (auto segment =
                        clipSegment(clip, asset, span.start - clip.startTime, span.end - span.start, span.start)) {
                    built.segments.push_back(std::move(*segment));
                    entry.media = asset;
                }
        } else {
            // Offline: a segment without media keeps the clip's time in the movie (its "media offline"
            // picture), also at the end of the edit.
            addWithoutMedia(built.segments, planned.shown[i]);
        }
        placed.push_back(std::move(entry));
    }
    planned.transitions = plannedTransitions(track, placed);
    for (const PlannedTransition& transition : planned.transitions)
        addHandles(built.handleSegments, placed, transition);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        PlacedClip& entry = placed[i];
        // Missing, unreadable or without a picture; a clip that shows nowhere is no loss.
        const bool isOffline = !entry.mediaDuration;
        planned.offline.push_back(isOffline);
        if (isOffline && !planned.shown[i].empty()) built.offline.insert(offlineName(entry.clip));
    }
    planned.clips = std::move(shownRecords);
    indexPlannedTrack(planned);
    built.records = std::move(records);
    co_return built;
}

Task<BuiltAudioTrack> buildAudioTrack(SharedTrackBuildData records, bool silent, BuildMedia& media) {
    const TrackBuildData& track = *records;
    BuiltAudioTrack built;
    built.silent = silent;
    std::vector<const ClipBuildData*> heardClips;
    for (const ClipBuildData& clip : track.clips)
        if (clip.isEnabled) heardClips.push_back(&clip);
    const std::vector<std::vector<TimelineSpan>> heard = shownSpans(heardClips);
    built.segments.reserve(heardClips.size());
    for (std::size_t i = 0; i < heardClips.size(); ++i) {
        const ClipBuildData& clip = *heardClips[i];
        for (const TimelineSpan& span : heard[i])
            built.volume.setVolume(silent ? 0.0f : clip.volume * track.volume, span.start.mediaTime());
        if (silent) continue;  // nothing of it is heard, so nothing of it is read
        std::shared_ptr<const MediaAsset> asset = co_await media.resolved(clip.asset);
        if ((!asset || !media.readable(asset)) && !heard[i].empty()) built.offline.insert(offlineName(clip));
        if (!asset || !media.duration(asset, MediaKind::audio)) {
            // Silence for its time, so the movie lasts as long as the edit.
            addWithoutMedia(built.segments, heard[i]);
            continue;
        }
        for (const TimelineSpan& span : heard[i])
            if (auto segment = clipSegment(clip, asset, span.start - clip.startTime, span.end - span.start, span.start))
                built.segments.push_back(std::move(*segment));
    }
    built.records = std::move(records);
    co_return built;
}

// Places a track's segments: those an earlier build placed on its track `earlierTrackID` when the track is
// reused (copied as they are, checked when first placed), else the ones just built, leaving the vector empty.
void placeSegments(Composition& composition, CompositionTrackID trackID, std::vector<CompositionSegment>& built,
                   const Composition* earlier, CompositionTrackID earlierTrackID) {
    if (earlier) composition.copySegments(trackID, *earlier, earlierTrackID);
    else composition.insertSegments(trackID, std::move(built));
}

// The distinct media the track's clips name.
TrackMedia mediaOf(const TrackBuildData& track) {
    TrackMedia found;
    for (const ClipBuildData& clip : track.clips)
        if (clip.asset) found.push_back(clip.asset);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// The media of each of `tracks`: a track handed over as the very same records as the previous build's track
// at its place names what that one named, so only the others' clips are looked over.
template <typename Built>
std::vector<TrackMedia> mediaOfTracks(const std::vector<SharedTrackBuildData>& tracks,
                                      const std::vector<Built>& before) {
    std::vector<TrackMedia> media;
    media.reserve(tracks.size());
    for (std::size_t i = 0; i < tracks.size(); ++i)
        media.push_back(i < before.size() && before[i].records == tracks[i] ? before[i].media : mediaOf(*tracks[i]));
    return media;
}

// What the previous build found about each media file named in `trackMedia` still holds.
Task<bool> sameMedia(const std::vector<TrackMedia>& trackMedia, const CompositionBuildCache& previous,
                     BuildMedia& media, std::map<std::shared_ptr<const MediaAsset>, BuiltMediaState>& states) {
    bool same = true;
    for (const TrackMedia& track : trackMedia)
        for (const std::shared_ptr<const MediaAsset>& asset : track) {
            if (states.contains(asset)) continue;
            BuiltMediaState state;
            if (const auto resolved = co_await media.resolved(asset)) {
                state.resolvedPath = resolved->path();
                state.videoDuration = media.duration(resolved, MediaKind::video);
                state.audioDuration = media.duration(resolved, MediaKind::audio);
                state.readable = media.readable(resolved);
            }
            const auto known = previous.media.find(asset);
            if (known != previous.media.end() && !(known->second == state)) same = false;
            states.emplace(asset, std::move(state));
        }
    co_return same;
}

}  // namespace

namespace {

std::vector<SharedTrackBuildData> shared(std::vector<TrackBuildData> tracks) {
    std::vector<SharedTrackBuildData> result;
    result.reserve(tracks.size());
    for (TrackBuildData& track : tracks) result.push_back(std::make_shared<const TrackBuildData>(std::move(track)));
    return result;
}

}  // namespace

Task<CompositionBuilder::CompositionResult> CompositionBuilder::buildComposition(
    std::vector<TrackBuildData> videoTracks, std::vector<TrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache, Purpose purpose) {
    co_return co_await buildComposition(shared(std::move(videoTracks)), shared(std::move(audioTracks)), renderSize,
                                        frameDuration, cache, purpose);
}

Task<CompositionBuilder::CompositionResult> CompositionBuilder::buildComposition(
    std::vector<SharedTrackBuildData> videoTracks, std::vector<SharedTrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache, Purpose purpose) {
    auto composition = std::make_shared<Composition>();
    BuildMedia media(urlResolver, purpose);
    // A build that fails half-way leaves the cache empty: the next one builds everything.
    CompositionBuildCache previous;
    if (cache) std::swap(previous, *cache);
    std::map<std::shared_ptr<const MediaAsset>, BuiltMediaState> mediaStates;
    bool reusable = cache && !previous.isEmpty() && previous.composition;
    std::vector<TrackMedia> videoMedia, audioMedia;
    if (cache) {
        videoMedia = mediaOfTracks(videoTracks, previous.videoTracks);
        audioMedia = mediaOfTracks(audioTracks, previous.audioTracks);
        const bool videoSame = co_await sameMedia(videoMedia, previous, media, mediaStates);
        const bool audioSame = co_await sameMedia(audioMedia, previous, media, mediaStates);
        reusable = reusable && videoSame && audioSame;
    }
    // Instructions are planned again only around what changed, while every track keeps its composition ids.
    bool replanEverySpan = !reusable || videoTracks.size() != previous.videoTracks.size();
    std::optional<std::pair<Rational, Rational>> changed;
    std::size_t rebuiltTracks = 0;

    std::vector<BuiltVideoTrack> builtVideo;
    builtVideo.reserve(videoTracks.size());
    std::set<std::string> offline;
    for (std::size_t i = 0; i < videoTracks.size(); ++i) {
        BuiltVideoTrack* before = reusable && i < previous.videoTracks.size() ? &previous.videoTracks[i] : nullptr;
        const auto oldTrackID = before ? before->planned.trackID : 0;
        const auto oldHandleTrackID =
            before && !before->planned.transitions.empty() ? before->planned.transitions.front().handleTrackID : 0;
        const bool reused = before && sameTrackRecords(before->records, videoTracks[i]);
        // (Not a conditional expression: a co_await inside one is miscompiled by some compilers.)
        BuiltVideoTrack built;
        if (reused) {
            built = std::move(*before);
        } else {
            built = co_await buildVideoTrack(std::move(videoTracks[i]), media);
            ++rebuiltTracks;
        }
        PlannedVideoTrack& planned = built.planned;
        planned.trackID = composition->addTrack(MediaKind::video);
        const Composition* earlier = reused ? previous.composition.get() : nullptr;
        placeSegments(*composition, planned.trackID, built.segments, earlier, oldTrackID);
        CompositionTrackID handleTrack = 0;
        if (!planned.transitions.empty()) {
            handleTrack = composition->addTrack(MediaKind::video);
            for (PlannedTransition& transition : planned.transitions) transition.handleTrackID = handleTrack;
            placeSegments(*composition, handleTrack, built.handleSegments, earlier, oldHandleTrackID);
        }
        if (planned.trackID != oldTrackID || handleTrack != oldHandleTrackID) replanEverySpan = true;
        if (!replanEverySpan && !reused)
            if (const auto range = changedRange(before->planned, planned)) {
                if (!changed) changed = range;
                changed->first = std::min(changed->first, range->first);
                changed->second = std::max(changed->second, range->second);
            }
        offline.insert(built.offline.begin(), built.offline.end());
        if (cache) built.media = std::move(videoMedia[i]);
        builtVideo.push_back(std::move(built));
    }

    std::shared_ptr<Platform::Media::AudioMix> audioMix;
    std::vector<BuiltAudioTrack> builtAudio;
    builtAudio.reserve(audioTracks.size());
    const bool anySolo = std::any_of(audioTracks.begin(), audioTracks.end(), [](const auto& t) { return t->isSolo; });
    for (std::size_t i = 0; i < audioTracks.size(); ++i) {
        if (!audioMix) audioMix = std::make_shared<Platform::Media::AudioMix>();
        const bool silent = audioTracks[i]->isMuted || (anySolo && !audioTracks[i]->isSolo);
        BuiltAudioTrack* before = reusable && i < previous.audioTracks.size() ? &previous.audioTracks[i] : nullptr;
        BuiltAudioTrack built;
        const Composition* earlier = nullptr;
        CompositionTrackID earlierTrackID = 0;
        if (before && before->silent == silent && sameTrackRecords(before->records, audioTracks[i])) {
            built = std::move(*before);
            earlier = previous.composition.get();
            earlierTrackID = built.trackID;
        } else {
            built = co_await buildAudioTrack(std::move(audioTracks[i]), silent, media);
            ++rebuiltTracks;
        }
        const CompositionTrackID trackID = composition->addTrack(MediaKind::audio);
        built.trackID = trackID;
        audioMix->trackVolumes[trackID] = built.volume;
        if (built.records->pan != 0.0f) audioMix->trackPans[trackID] = built.records->pan;
        placeSegments(*composition, trackID, built.segments, earlier, earlierTrackID);
        offline.insert(built.offline.begin(), built.offline.end());
        if (cache) built.media = std::move(audioMedia[i]);
        builtAudio.push_back(std::move(built));
    }

    PlannedTracks plannedTracks;
    plannedTracks.reserve(builtVideo.size());
    for (const BuiltVideoTrack& track : builtVideo) plannedTracks.push_back(&track.planned);
    PlannedInstructions instructions;
    if (replanEverySpan) instructions = planInstructions(plannedTracks);
    else if (changed)
        instructions = replanInstructions(plannedTracks, previous.instructions, changed->first, changed->second);
    else instructions = std::move(previous.instructions);

    auto videoComposition = std::make_shared<Platform::Media::VideoComposition>();
    videoComposition->renderWidth = renderSize.width;
    videoComposition->renderHeight = renderSize.height;
    videoComposition->frameDuration = frameDuration.mediaTime();
    videoComposition->instructions = instructions;
    videoComposition->makeCompositor = [configuration = compositorConfiguration] {
        return std::make_shared<VideoCompositor>(configuration);
    };
    if (cache) {
        cache->videoTracks = std::move(builtVideo);
        cache->audioTracks = std::move(builtAudio);
        cache->media = std::move(mediaStates);
        cache->instructions = std::move(instructions);
        cache->composition = composition;
        cache->rebuiltTracks = rebuiltTracks;
        cache->plannedEverySpan = replanEverySpan;
    }
    co_return CompositionResult{std::move(composition), std::move(videoComposition), std::move(audioMix),
                                std::vector<std::string>(offline.begin(), offline.end())};
}

Task<std::shared_ptr<Platform::Media::PlayerItem>> CompositionBuilder::buildPlayerItem(
    std::vector<TrackBuildData> videoTracks, std::vector<TrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache) {
    co_return co_await buildPlayerItem(shared(std::move(videoTracks)), shared(std::move(audioTracks)), renderSize,
                                       frameDuration, cache);
}

Task<std::shared_ptr<Platform::Media::PlayerItem>> CompositionBuilder::buildPlayerItem(
    std::vector<SharedTrackBuildData> videoTracks, std::vector<SharedTrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration, CompositionBuildCache* cache) {
    CompositionResult result =
        co_await buildComposition(std::move(videoTracks), std::move(audioTracks), renderSize, frameDuration, cache);
    if ((playbackFrameCache || recentPlaybackFrames) && result.videoComposition)
        result.videoComposition =
            withKeptFrames(*result.videoComposition, playbackFrameCache, recentPlaybackFrames, compositorConfiguration);
    co_return std::make_shared<Platform::Media::PlayerItem>(
        std::move(result.composition), std::move(result.videoComposition), std::move(result.audioMix));
}

}  // namespace RenderEngine
