#include "RenderEngine/CompositionBuilder.h"

#include <algorithm>
#include <cmath>

#include "CoreMediaPlus/ExactSpeed.h"
#include "Platform/Media/MediaError.h"
#include "RenderEngine/InstructionPlanner.h"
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
                                                      std::shared_ptr<const MediaAsset> asset) {
    if (!asset || !resolver) co_return asset;
    const std::filesystem::path resolved = co_await resolver(asset->path());
    if (resolved == asset->path()) co_return asset;
    co_return std::make_shared<const MediaAsset>(resolved);
}

// The asset's duration of its first track of `kind`; nothing when it has none or cannot be read.
std::optional<MediaTime> trackDuration(const MediaAsset& asset, MediaKind kind) {
    try {
        const auto info = asset.info();
        if (kind == MediaKind::video) {
            if (info->videoTracks.empty()) return std::nullopt;
            return info->videoTracks.front().duration;
        }
        if (info->audioTracks.empty()) return std::nullopt;
        return info->audioTracks.front().duration;
    } catch (const Platform::Media::MediaError&) {
        return std::nullopt;  // unreadable media is left out, like missing media
    }
}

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
    ClipBuildData clip;
    std::shared_ptr<const MediaAsset> media;  ///< null when not inserted
    std::optional<MediaTime> mediaDuration;
};

// The transitions of `track` that can be drawn: between two adjacent placed clips, no longer than either,
// with source media on both sides of the cut for half the transition.
std::vector<PlannedTransition> plannedTransitions(const TrackBuildData& track, const std::vector<PlacedClip>& clips) {
    std::vector<PlannedTransition> planned;
    const auto indexOf = [&](const Platform::Core::Uuid& id) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < clips.size(); ++i)
            if (clips[i].clip.clipID == id) return i;
        return std::nullopt;
    };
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
        if (!outgoing.media || !incoming.media || !outgoing.mediaDuration || !outgoing.mediaDuration->isNumeric())
            continue;
        const auto tailEnd = linearSourceTime(outgoing.clip, outgoing.clip.duration() + half);
        const auto headStart = linearSourceTime(incoming.clip, Rational::zero() - half);
        if (!tailEnd || !headStart) continue;
        if (*tailEnd > Rational(*outgoing.mediaDuration) || *headStart < Rational::zero()) continue;
        bool overlapsPlanned = false;
        for (const PlannedTransition& other : planned)
            overlapsPlanned |= cut - half < other.end() && other.start < cut + half;
        if (overlapsPlanned) continue;
        planned.push_back({transition.type(), cut - half, cut, transition.duration(), *first, *second, 0});
    }
    return planned;
}

void insertHandles(Composition& composition, const std::vector<PlacedClip>& clips, PlannedTransition& transition) {
    const PlacedClip& outgoing = clips[transition.outgoing];
    const PlacedClip& incoming = clips[transition.incoming];
    const Rational half = transition.duration / Rational(2, 1);
    const auto tail = clipSegment(outgoing.clip, outgoing.media, outgoing.clip.duration(), half, transition.cut);
    const auto head = clipSegment(incoming.clip, incoming.media, Rational::zero() - half, half, transition.start);
    if (tail) composition.insertSegment(transition.handleTrackID, *tail);
    if (head) composition.insertSegment(transition.handleTrackID, *head);
}

}  // namespace

Task<CompositionBuilder::CompositionResult> CompositionBuilder::buildComposition(std::vector<TrackBuildData> videoTracks,
                                                                                 std::vector<TrackBuildData> audioTracks,
                                                                                 RenderSize renderSize,
                                                                                 Rational frameDuration) {
    auto composition = std::make_shared<Composition>();

    std::vector<PlannedVideoTrack> plannedTracks;
    for (const TrackBuildData& track : videoTracks) {
        PlannedVideoTrack planned;
        planned.trackID = composition->addTrack(MediaKind::video);
        std::vector<PlacedClip> placed;
        for (const ClipBuildData& clip : track.clips) {
            if (!clip.isEnabled || track.isMuted) continue;
            PlacedClip entry{clip, nullptr, std::nullopt};
            std::shared_ptr<const MediaAsset> asset = co_await resolvedAsset(urlResolver, clip.asset);
            if (asset) entry.mediaDuration = trackDuration(*asset, MediaKind::video);
            if (entry.mediaDuration) {
                if (auto segment = clipSegment(clip, asset, Rational::zero(), clip.duration(), clip.startTime)) {
                    composition->insertSegment(planned.trackID, std::move(*segment));
                    entry.media = asset;
                }
            }
            placed.push_back(std::move(entry));
        }
        planned.transitions = plannedTransitions(track, placed);
        if (!planned.transitions.empty()) {
            const CompositionTrackID handleTrack = composition->addTrack(MediaKind::video);
            for (PlannedTransition& transition : planned.transitions) {
                transition.handleTrackID = handleTrack;
                insertHandles(*composition, placed, transition);
            }
        }
        for (PlacedClip& entry : placed) planned.clips.push_back(std::move(entry.clip));
        plannedTracks.push_back(std::move(planned));
    }

    std::shared_ptr<Platform::Media::AudioMix> audioMix;
    const bool anySolo = std::any_of(audioTracks.begin(), audioTracks.end(), [](const auto& t) { return t.isSolo; });
    for (const TrackBuildData& track : audioTracks) {
        if (!audioMix) audioMix = std::make_shared<Platform::Media::AudioMix>();
        const CompositionTrackID trackID = composition->addTrack(MediaKind::audio);
        const bool silent = track.isMuted || (anySolo && !track.isSolo);
        Platform::Media::VolumeAutomation& volume = audioMix->trackVolumes[trackID];
        if (track.pan != 0.0f) audioMix->trackPans[trackID] = track.pan;
        for (const ClipBuildData& clip : track.clips) {
            if (!clip.isEnabled) continue;
            volume.setVolume(silent ? 0.0f : clip.volume * track.volume, clip.startTime.mediaTime());
            if (silent) continue;  // nothing of it is heard, so nothing of it is read
            std::shared_ptr<const MediaAsset> asset = co_await resolvedAsset(urlResolver, clip.asset);
            if (!asset || !trackDuration(*asset, MediaKind::audio)) continue;
            if (auto segment = clipSegment(clip, asset, Rational::zero(), clip.duration(), clip.startTime))
                composition->insertSegment(trackID, std::move(*segment));
        }
    }

    auto videoComposition = std::make_shared<Platform::Media::VideoComposition>();
    videoComposition->renderWidth = renderSize.width;
    videoComposition->renderHeight = renderSize.height;
    videoComposition->frameDuration = frameDuration.mediaTime();
    videoComposition->instructions = planInstructions(plannedTracks);
    videoComposition->makeCompositor = [configuration = compositorConfiguration] {
        return std::make_shared<VideoCompositor>(configuration);
    };
    co_return CompositionResult{std::move(composition), std::move(videoComposition), std::move(audioMix)};
}

Task<std::shared_ptr<Platform::Media::PlayerItem>> CompositionBuilder::buildPlayerItem(
    std::vector<TrackBuildData> videoTracks, std::vector<TrackBuildData> audioTracks, RenderSize renderSize,
    Rational frameDuration) {
    CompositionResult result =
        co_await buildComposition(std::move(videoTracks), std::move(audioTracks), renderSize, frameDuration);
    co_return std::make_shared<Platform::Media::PlayerItem>(std::move(result.composition),
                                                            std::move(result.videoComposition),
                                                            std::move(result.audioMix));
}

}  // namespace RenderEngine
