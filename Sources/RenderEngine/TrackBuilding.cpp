#include "RenderEngine/TrackBuilding.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "CoreMediaPlus/ExactSpeed.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Media/MediaError.h"
#include "RenderEngine/AudioCrossfades.h"
#include "RenderEngine/ClipVisibility.h"
#include "RenderEngine/InstructionPlanner.h"

namespace RenderEngine {

using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Task;
using Platform::Core::Uuid;
using Platform::Media::Composition;
using Platform::Media::CompositionSegment;
using Platform::Media::MediaAsset;
using Platform::Media::MediaKind;
using Platform::Media::MediaTimeRange;
using ClipBuildData = CompositionBuilder::ClipBuildData;
using TrackBuildData = CompositionBuilder::TrackBuildData;
using SharedTrackBuildData = CompositionBuilder::SharedTrackBuildData;
using ClipRecords = CompositionBuilder::ClipRecords;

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

}  // namespace

Task<BuildMedia::Asset> BuildMedia::resolved(Asset asset) {
    if (!asset) co_return nullptr;
    if (const auto found = resolved_.find(asset); found != resolved_.end()) co_return found->second;
    auto result = co_await resolvedAsset(resolver_, purpose_, asset);
    resolved_.emplace(std::move(asset), result);
    co_return result;
}

std::optional<MediaTime> BuildMedia::duration(const Asset& asset, MediaKind kind) {
    const auto key = std::make_pair(asset, kind);
    if (const auto found = durations_.find(key); found != durations_.end()) return found->second;
    return durations_.emplace(key, trackDuration(*asset, kind)).first->second;
}

bool BuildMedia::readable(const Asset& asset) {
    if (const auto found = readable_.find(asset); found != readable_.end()) return found->second;
    return readable_.emplace(asset, isReadable(*asset)).first->second;
}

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
        // A curve that reaches before the media's start (a keyframe's source time below the clip's in point)
        // holds the first frame there: a composition takes no source time before zero.
        const auto sourceAt = [ramp, sourceIn, firstOffset](double offset) {
            return std::max(0.0, sourceIn + ramp.sourceTime(firstOffset + offset));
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

std::optional<Rational> linearSourceTime(const ClipBuildData& clip, const Rational& timelineOffset) {
    if (clip.speedRamp && !clip.speedRamp->keyframes.empty()) return std::nullopt;
    const std::optional<Rational> speed = positiveExactSpeed(clip.speed);
    if (!speed) return std::nullopt;
    return clip.sourceIn + timelineOffset * *speed;
}

namespace {

// Segments without media over `spans`: they keep their time in the movie and show and sound of nothing.
void addWithoutMedia(std::vector<CompositionSegment>& segments, const std::vector<TimelineSpan>& spans) {
    for (const TimelineSpan& span : spans) {
        const MediaTimeRange range{span.start.mediaTime(), (span.end - span.start).mediaTime()};
        segments.push_back(CompositionSegment{nullptr, 0, {MediaTime(0, 1), range.duration}, range, {}});
    }
}

std::string offlineName(const ClipBuildData& clip) { return clip.name.empty() ? "Untitled" : clip.name; }

// A clip as placed on its track: its media (null when none of it was inserted) and its media's length.
struct PlacedClip {
    const ClipBuildData* clip = nullptr;
    std::shared_ptr<const MediaAsset> media;
    std::optional<MediaTime> mediaDuration;
};

// Places `clip` over `spans` (where it shows): its segments go to `segments`, a segment without media for each span
// when its media is offline.
Task<PlacedClip> placeVideoClip(const ClipBuildData& clip, const std::vector<TimelineSpan>& spans, BuildMedia& media,
                                std::vector<CompositionSegment>& segments) {
    PlacedClip entry{&clip, nullptr, std::nullopt};
    std::shared_ptr<const MediaAsset> asset = co_await media.resolved(clip.asset);
    if (asset) entry.mediaDuration = media.duration(asset, MediaKind::video);
    if (entry.mediaDuration) {
        for (const TimelineSpan& span : spans)
            if (auto segment =
                    clipSegment(clip, asset, span.start - clip.startTime, span.end - span.start, span.start)) {
                segments.push_back(std::move(*segment));
                entry.media = asset;
            }
    } else {
        // Offline: a segment without media keeps the clip's time in the movie (its "media offline" picture), also
        // at the end of the edit.
        addWithoutMedia(segments, spans);
    }
    co_return entry;
}

// The transition `transition` between the placed clips `first` and `second` (either way round) when it can be
// drawn: adjacent, no longer than either clip, with source media on both sides of the cut for half the transition.
// It may still give way to another it overlaps.
std::optional<PlannedTransition> drawable(const EffectsEngine::TransitionInstance& transition, const PlacedClip* first,
                                          const PlacedClip* second) {
    if (!first || !second || first->clip == second->clip) return std::nullopt;
    if (second->clip->endTime() == first->clip->startTime) std::swap(first, second);
    const PlacedClip& outgoing = *first;
    const PlacedClip& incoming = *second;
    const Rational half = transition.duration() / Rational(2, 1);
    const Rational cut = outgoing.clip->endTime();
    if (!(half > Rational::zero()) || cut != incoming.clip->startTime) return std::nullopt;
    if (half > outgoing.clip->duration() || half > incoming.clip->duration()) return std::nullopt;
    if (!outgoing.media || !incoming.media || !outgoing.mediaDuration) return std::nullopt;
    const bool endless = outgoing.mediaDuration->isPositiveInfinity();  // a still
    if (!endless && !outgoing.mediaDuration->isNumeric()) return std::nullopt;
    const auto tailEnd = linearSourceTime(*outgoing.clip, outgoing.clip->duration() + half);
    const auto headStart = linearSourceTime(*incoming.clip, Rational::zero() - half);
    if (!tailEnd || !headStart) return std::nullopt;
    const bool incomingEndless = incoming.mediaDuration && incoming.mediaDuration->isPositiveInfinity();
    if ((!endless && *tailEnd > Rational(*outgoing.mediaDuration)) ||
        (!incomingEndless && *headStart < Rational::zero()))
        return std::nullopt;
    return PlannedTransition{transition.type(), cut - half,    cut, transition.duration(),
                             outgoing.clip,     incoming.clip, 0};
}

// The head and tail segments of `transition` for the track's handle track, in time order.
void addHandles(std::vector<CompositionSegment>& handles, const PlacedClip& outgoing, const PlacedClip& incoming,
                const PlannedTransition& transition) {
    const Rational half = transition.duration / Rational(2, 1);
    const auto tail = clipSegment(*outgoing.clip, outgoing.media, outgoing.clip->duration(), half, transition.cut);
    // A still's picture is the same before its start: its head reads from its own first source time.
    const bool still = incoming.mediaDuration && incoming.mediaDuration->isPositiveInfinity();
    const auto head = clipSegment(*incoming.clip, incoming.media, still ? Rational::zero() : Rational::zero() - half,
                                  half, transition.start);
    if (head) handles.push_back(*head);
    if (tail) handles.push_back(*tail);
}

bool overlaps(const PlannedTransition& a, const PlannedTransition& b) { return a.start < b.end() && b.start < a.end(); }

// The clips of a track's records lie in time order without overlapping, each with a valid start and end.
bool plainBetween(const ClipRecords& clips, std::size_t first, std::size_t last) {
    const ClipBuildData* previous = nullptr;
    for (auto it = clips.begin() + static_cast<std::ptrdiff_t>(first); it.index() < last; ++it) {
        const ClipBuildData& clip = *it;
        const Rational end = clip.endTime();
        if (!clip.startTime.isValid() || !end.isValid() || end < clip.startTime) return false;
        if (previous && clip.startTime < previous->endTime()) return false;
        previous = &clip;
    }
    return true;
}

bool plain(const ClipRecords& clips) { return plainBetween(clips, 0, clips.size()); }

void countName(OfflineNames& names, const std::string& name, int by) {
    auto& n = names[name];
    n = static_cast<std::size_t>(static_cast<long long>(n) + by);
    if (n == 0) names.erase(name);
}

// Where the records of a track before and after an edit differ: the clips [first, beforeLast) of the one and
// [first, afterLast) of the other, whole chunks (outside them the two share their chunks, so every record outside
// is the very same object in both), and the time they cover, [from, to).
struct EditWindow {
    std::size_t first = 0;
    std::size_t beforeLast = 0;
    std::size_t afterLast = 0;
    std::optional<Rational> from, to;

    void cover(const ClipBuildData& clip) {
        if (!from || clip.startTime < *from) from = clip.startTime;
        if (!to || *to < clip.endTime()) to = clip.endTime();
    }
};

// The window of an edit between two plain records; nothing when the records after it are not plain or the track's
// own settings changed.
std::optional<EditWindow> editWindow(const TrackBuildData& before, const TrackBuildData& after) {
    if (before.trackID != after.trackID || before.isMuted != after.isMuted || before.isSolo != after.isSolo ||
        before.volume != after.volume || before.pan != after.pan)
        return std::nullopt;
    const auto [head, tail] = after.clips.sharedHeadAndTail(before.clips);
    EditWindow window{head, before.clips.size() - tail, after.clips.size() - tail, std::nullopt, std::nullopt};
    // Plain inside, and against the clips on either side.
    if (!plainBetween(after.clips, head > 0 ? head - 1 : 0, std::min(after.clips.size(), window.afterLast + 1)))
        return std::nullopt;
    for (auto it = before.clips.begin() + static_cast<std::ptrdiff_t>(head); it.index() < window.beforeLast; ++it)
        window.cover(*it);
    for (auto it = after.clips.begin() + static_cast<std::ptrdiff_t>(head); it.index() < window.afterLast; ++it)
        window.cover(*it);
    return window;
}

// The first of `list` (sorted by `key`) whose key is not before `time`.
template <typename List, typename Key>
std::size_t firstFrom(const List& list, const Rational& time, Key key) {
    return static_cast<std::size_t>(
        std::partition_point(list.begin(), list.end(), [&](const auto& element) { return key(element) < time; }) -
        list.begin());
}

Rational segmentStart(const CompositionSegment& segment) { return Rational(segment.compositionRange.start); }

// The segments of composition track `trackID` of `earlier` starting in [from, to).
std::pair<std::size_t, std::size_t> segmentsWithin(const Composition& earlier,
                                                   Platform::Media::CompositionTrackID trackID, const Rational& from,
                                                   const Rational& to) {
    const Platform::Media::CompositionTrack* track = earlier.track(trackID);
    if (!track) return {0, 0};
    const std::size_t first = firstFrom(track->segments, from, segmentStart);
    return {first, std::max(first, firstFrom(track->segments, to, segmentStart))};
}

// The ids of `clips`' records [first, last), sorted.
std::vector<Uuid> idsBetween(const ClipRecords& clips, std::size_t first, std::size_t last) {
    std::vector<Uuid> ids;
    for (auto it = clips.begin() + static_cast<std::ptrdiff_t>(first); it.index() < last; ++it)
        ids.push_back(it->clipID);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool among(const std::vector<Uuid>& sorted, const Uuid& id) {
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// A few hundred ids asked after thousands of times: most asks are answered by a bit.
class IdSet {
public:
    explicit IdSet(std::vector<Uuid> sorted) : sorted_(std::move(sorted)) {
        for (const Uuid& id : sorted_) bits_.set(bit(id));
    }
    bool contains(const Uuid& id) const { return bits_.test(bit(id)) && among(sorted_, id); }

private:
    static std::size_t bit(const Uuid& id) { return std::hash<Uuid>()(id) % bitCount; }
    static constexpr std::size_t bitCount = 1 << 14;
    std::vector<Uuid> sorted_;
    std::bitset<bitCount> bits_;
};

// The clips of two transitions lists that differ (a transition in one only, or changed), sorted.
std::vector<Uuid> clipsOfChangedTransitions(const std::vector<EffectsEngine::TransitionInstance>& before,
                                            const std::vector<EffectsEngine::TransitionInstance>& after) {
    std::vector<Uuid> clips;
    if (before == after) return clips;
    const auto byID = [](const auto* a, const auto* b) { return a->id() < b->id(); };
    std::vector<const EffectsEngine::TransitionInstance*> a, b;
    for (const auto& t : before) a.push_back(&t);
    for (const auto& t : after) b.push_back(&t);
    std::sort(a.begin(), a.end(), byID);
    std::sort(b.begin(), b.end(), byID);
    const auto touch = [&](const EffectsEngine::TransitionInstance& t) {
        clips.push_back(t.clipAID());
        clips.push_back(t.clipBID());
    };
    std::size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (j == b.size() || (i < a.size() && a[i]->id() < b[j]->id())) touch(*a[i++]);
        else if (i == a.size() || b[j]->id() < a[i]->id()) touch(*b[j++]);
        else {
            if (!(*a[i] == *b[j])) {
                touch(*a[i]);
                touch(*b[j]);
            }
            ++i, ++j;
        }
    }
    std::sort(clips.begin(), clips.end());
    clips.erase(std::unique(clips.begin(), clips.end()), clips.end());
    return clips;
}

// Replaces the elements of `list` (sorted by `key`) with keys in [from, to) by `with`.
template <typename T, typename Key>
void replaceWithin(Platform::Core::ChunkedVector<T>& list, const Rational& from, const Rational& to,
                   std::vector<T> with, Key key) {
    const std::size_t first = firstFrom(std::as_const(list), from, key);
    list.replace(first, std::max(first, firstFrom(std::as_const(list), to, key)), std::move(with));
}

}  // namespace

Task<BuiltVideoTrack> buildVideoTrack(SharedTrackBuildData records, BuildMedia& media) {
    const TrackBuildData& track = *records;
    BuiltVideoTrack built;
    PlannedVideoTrack& planned = built.planned;
    std::vector<const ClipBuildData*> shownRecords;  // inside the records, which the cache keeps
    if (!track.isMuted)
        for (const ClipBuildData& clip : track.clips)
            if (clip.isEnabled) shownRecords.push_back(&clip);
    const std::vector<std::vector<TimelineSpan>> shown = shownSpans(shownRecords);
    std::vector<PlacedClip> placed;
    placed.reserve(shownRecords.size());
    built.segments.reserve(shownRecords.size());
    std::vector<PlannedPart> parts;
    parts.reserve(shownRecords.size());
    for (std::size_t i = 0; i < shownRecords.size(); ++i) {
        placed.push_back(co_await placeVideoClip(*shownRecords[i], shown[i], media, built.segments));
        // Missing, unreadable or without a picture; a clip that shows nowhere is no loss.
        const bool isOffline = !placed.back().mediaDuration;
        for (const TimelineSpan& span : shown[i]) parts.push_back({span.start, span.end, shownRecords[i], isOffline});
        if (isOffline && !shown[i].empty()) countName(built.offline, offlineName(*shownRecords[i]), 1);
    }
    // Clips come by start, so this is mostly in order already, and often wholly.
    const auto byStart = [](const PlannedPart& a, const PlannedPart& b) { return a.start < b.start; };
    if (!std::is_sorted(parts.begin(), parts.end(), byStart)) std::stable_sort(parts.begin(), parts.end(), byStart);
    planned.parts = std::move(parts);

    // The transitions in the store's order, each found between two placed clips and drawn unless it overlaps one
    // drawn before it. The clips' ids with their indices, sorted: the first clip with an id comes first among its
    // equals.
    std::vector<std::pair<Uuid, std::size_t>> indices;
    indices.reserve(placed.size());
    for (std::size_t i = 0; i < placed.size(); ++i) indices.emplace_back(placed[i].clip->clipID, i);
    std::sort(indices.begin(), indices.end());
    const auto placedWith = [&](const Uuid& id) -> const PlacedClip* {
        const auto found = std::lower_bound(indices.begin(), indices.end(), std::make_pair(id, std::size_t{0}));
        return found == indices.end() || found->first != id ? nullptr : &placed[found->second];
    };
    // The planned ranges by start; they never overlap, so their ends rise with their starts too.
    std::map<Rational, Rational> plannedRanges;
    std::vector<std::pair<PlannedTransition, std::pair<const PlacedClip*, const PlacedClip*>>> drawn;
    built.everyTransitionPlanned = true;
    for (const EffectsEngine::TransitionInstance& transition : track.transitions) {
        const PlacedClip* first = placedWith(transition.clipAID());
        const PlacedClip* second = placedWith(transition.clipBID());
        const auto candidate = drawable(transition, first, second);
        if (!candidate) continue;
        // Of the planned ranges starting before this one ends, the last reaches furthest.
        const auto after = plannedRanges.lower_bound(candidate->end());
        if (after != plannedRanges.begin() && candidate->start < std::prev(after)->second) {
            built.everyTransitionPlanned = false;
            continue;
        }
        plannedRanges.emplace(candidate->start, candidate->end());
        const bool swapped = candidate->outgoing != first->clip;
        drawn.push_back({*candidate, swapped ? std::make_pair(second, first) : std::make_pair(first, second)});
    }
    // In time order (the store's is by id): their handles then go onto the handle track in order, and an edit's
    // changed transitions lie together.
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    std::vector<PlannedTransition> transitions;
    transitions.reserve(drawn.size());
    for (const auto& [transition, clips] : drawn) {
        addHandles(built.handleSegments, *clips.first, *clips.second, transition);
        transitions.push_back(transition);
    }
    planned.transitions = std::move(transitions);
    indexPlannedTrack(planned);
    built.plain = plain(track.clips);
    built.records = std::move(records);
    co_return built;
}

Task<std::optional<BuiltVideoTrack>> patchVideoTrack(const BuiltVideoTrack& before, const Composition& earlier,
                                                     SharedTrackBuildData records, BuildMedia& media) {
    const TrackBuildData& track = *records;
    const TrackBuildData& old = *before.records;
    if (!before.plain || !before.everyTransitionPlanned || track.isMuted) co_return std::nullopt;
    const auto window = editWindow(old, track);
    if (!window) co_return std::nullopt;
    BuiltVideoTrack built;
    built.planned = before.planned;  // shares every chunk
    built.offline = before.offline;
    built.plain = true;
    built.everyTransitionPlanned = true;
    built.patch.emplace();
    PlannedVideoTrack& planned = built.planned;

    // The clips of the window: their parts and segments in place of the previous ones there.
    std::vector<PlacedClip> placed;
    if (window->from) {
        const Rational& from = *window->from;
        const Rational& to = *window->to;
        const std::size_t firstPart = firstFrom(planned.parts, from, [](const PlannedPart& p) { return p.start; });
        const std::size_t lastPart = firstFrom(planned.parts, to, [](const PlannedPart& p) { return p.start; });
        const ClipBuildData* counted = nullptr;
        for (std::size_t p = firstPart; p < lastPart; ++p) {
            const PlannedPart& part = std::as_const(planned.parts)[p];
            if (part.offline && part.clip != counted) countName(built.offline, offlineName(*part.clip), -1);
            counted = part.clip;
        }
        std::vector<const ClipBuildData*> shownRecords;
        for (auto it = track.clips.begin() + static_cast<std::ptrdiff_t>(window->first); it.index() < window->afterLast;
             ++it)
            if (it->isEnabled) shownRecords.push_back(&*it);
        const std::vector<std::vector<TimelineSpan>> shown = shownSpans(shownRecords);
        std::vector<PlannedPart> parts;
        for (std::size_t i = 0; i < shownRecords.size(); ++i) {
            placed.push_back(co_await placeVideoClip(*shownRecords[i], shown[i], media, built.segments));
            const bool isOffline = !placed.back().mediaDuration;
            for (const TimelineSpan& span : shown[i])
                parts.push_back({span.start, span.end, shownRecords[i], isOffline});
            if (isOffline && !shown[i].empty()) countName(built.offline, offlineName(*shownRecords[i]), 1);
        }
        planned.parts.replace(firstPart, lastPart, std::move(parts));
        std::tie(built.patch->first, built.patch->last) = segmentsWithin(earlier, before.planned.trackID, from, to);
    }

    // The transitions: those joining a clip of the window, or a clip whose transitions changed, are found again;
    // the others are as they were.
    const std::vector<Uuid> beforeIDs = idsBetween(old.clips, window->first, window->beforeLast);
    const std::vector<Uuid> afterIDs = idsBetween(track.clips, window->first, window->afterLast);
    std::vector<Uuid> touched = clipsOfChangedTransitions(old.transitions, track.transitions);
    const bool transitionsChanged = !touched.empty();
    touched.insert(touched.end(), beforeIDs.begin(), beforeIDs.end());
    touched.insert(touched.end(), afterIDs.begin(), afterIDs.end());
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    // Gone: the planned transitions at a cut inside the window (which join one of its clips), and any joining a
    // clip whose transitions changed.
    std::vector<std::size_t> gone;
    if (window->from) {
        const auto& transitions = planned.transitions;
        for (std::size_t t = firstFrom(transitions, *window->from, [](const PlannedTransition& p) { return p.cut; });
             t < transitions.size() && transitions[t].cut <= *window->to; ++t)
            gone.push_back(t);
    }
    if (transitionsChanged)
        for (auto it = std::as_const(planned.transitions).begin(); it != std::as_const(planned.transitions).end(); ++it)
            if (among(touched, it->outgoing->clipID) || among(touched, it->incoming->clipID))
                gone.push_back(it.index());
    std::sort(gone.begin(), gone.end());
    gone.erase(std::unique(gone.begin(), gone.end()), gone.end());
    std::optional<EditWindow> changedTime;  // where transitions went or came
    for (const std::size_t t : gone) {
        const PlannedTransition& transition = std::as_const(planned.transitions)[t];
        touched.push_back(transition.outgoing->clipID);
        touched.push_back(transition.incoming->clipID);
        if (!changedTime) changedTime.emplace();
        if (!changedTime->from || transition.start < *changedTime->from) changedTime->from = transition.start;
        if (!changedTime->to || *changedTime->to < transition.end()) changedTime->to = transition.end();
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());

    // The placed clips a transition may join: those of the window, and others found by id (next to the window,
    // or anywhere when a transition changed between clips outside it).
    std::deque<PlacedClip> others;  // (where they are stays put as more are found)
    // Every placed clip by id: a ripple's window holds thousands of clips, each with transitions to find.
    std::unordered_map<Uuid, const PlacedClip*> placedByID;
    placedByID.reserve(placed.size());
    for (const PlacedClip& clip : placed) placedByID.emplace(clip.clip->clipID, &clip);
    std::vector<CompositionSegment> scratch;
    const auto placedWith = [&](const Uuid& id) -> Task<const PlacedClip*> {
        if (const auto known = placedByID.find(id); known != placedByID.end()) co_return known->second;
        const ClipBuildData* found = nullptr;
        // Next to the window first: a transition joins adjacent clips.
        const std::size_t nearFrom = window->first > 4 ? window->first - 4 : 0;
        const std::size_t nearTo = std::min(track.clips.size(), window->afterLast + 4);
        for (auto it = track.clips.begin() + static_cast<std::ptrdiff_t>(nearFrom); it.index() < nearTo && !found; ++it)
            if (it->clipID == id) found = &*it;
        for (auto it = track.clips.begin(); it != track.clips.end() && !found; ++it)
            if (it->clipID == id) found = &*it;
        if (!found || !found->isEnabled) {
            placedByID.emplace(id, nullptr);
            co_return nullptr;
        }
        // A plain track shows each enabled clip with a length whole.
        std::vector<TimelineSpan> spans;
        if (found->startTime < found->endTime()) spans.push_back({found->startTime, found->endTime()});
        scratch.clear();
        others.push_back(co_await placeVideoClip(*found, spans, media, scratch));
        placedByID.emplace(id, &others.back());
        co_return &others.back();
    };
    std::vector<std::pair<PlannedTransition, std::pair<const PlacedClip*, const PlacedClip*>>> drawn;
    const auto handleTrackID =
        before.planned.transitions.empty() ? 0 : before.planned.transitions.front().handleTrackID;
    const IdSet touchedSet(std::move(touched));
    for (const EffectsEngine::TransitionInstance& transition : track.transitions) {
        if (!touchedSet.contains(transition.clipAID()) && !touchedSet.contains(transition.clipBID())) continue;
        const PlacedClip* first = co_await placedWith(transition.clipAID());
        const PlacedClip* second = co_await placedWith(transition.clipBID());
        auto candidate = drawable(transition, first, second);
        if (!candidate) continue;
        candidate->handleTrackID = handleTrackID;
        const bool swapped = candidate->outgoing != first->clip;
        drawn.push_back({*candidate, swapped ? std::make_pair(second, first) : std::make_pair(first, second)});
    }
    std::sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first.start < b.first.start; });
    for (const auto& [transition, clips] : drawn) {
        if (!changedTime) changedTime.emplace();
        if (!changedTime->from || transition.start < *changedTime->from) changedTime->from = transition.start;
        if (!changedTime->to || *changedTime->to < transition.end()) changedTime->to = transition.end();
    }
    // Drawn together with every other only when it overlaps none: else one gives way, which the store's order
    // decides, and the track is made whole. Mostly the drawn ones take the place of the gone ones at once.
    const auto& transitions = std::as_const(planned.transitions);
    const std::size_t first =
        !gone.empty()   ? gone.front()
        : drawn.empty() ? 0
                        : firstFrom(transitions, drawn.front().first.start, [](const auto& p) { return p.start; });
    const std::size_t last = gone.empty() ? first : gone.back() + 1;
    bool together = last - first == gone.size();
    for (std::size_t d = 0; together && d < drawn.size(); ++d) {
        const PlannedTransition& transition = drawn[d].first;
        if (d > 0 && overlaps(drawn[d - 1].first, transition)) co_return std::nullopt;
        const bool afterPrevious = first == 0 || (transitions[first - 1].start < transition.start &&
                                                  !overlaps(transitions[first - 1], transition));
        const bool beforeNext = last == transitions.size() || (transition.start < transitions[last].start &&
                                                               !overlaps(transitions[last], transition));
        together = afterPrevious && beforeNext;
    }
    if (together) {
        std::vector<PlannedTransition> replacing;
        replacing.reserve(drawn.size());
        for (const auto& [transition, clips] : drawn) replacing.push_back(transition);
        planned.transitions.replace(first, last, std::move(replacing));
        drawn.clear();
    } else {
        for (auto t = gone.rbegin(); t != gone.rend(); ++t)
            planned.transitions.erase(planned.transitions.begin() + static_cast<std::ptrdiff_t>(*t));
    }
    for (const auto& [transition, clips] : drawn) {
        const std::size_t at =
            firstFrom(transitions, transition.start, [](const PlannedTransition& p) { return p.start; });
        if ((at < transitions.size() && overlaps(transitions[at], transition)) ||
            (at > 0 && overlaps(transitions[at - 1], transition)))
            co_return std::nullopt;
        planned.transitions.insert(planned.transitions.begin() + static_cast<std::ptrdiff_t>(at), transition);
    }

    // The handles of every transition now planned inside the time where transitions went or came.
    if (changedTime && !planned.transitions.empty()) {
        const Rational& from = *changedTime->from;
        const Rational& to = *changedTime->to;
        built.patch->wholeHandles = before.planned.transitions.empty();
        const auto& transitions = planned.transitions;
        std::size_t t =
            built.patch->wholeHandles ? 0 : firstFrom(transitions, from, [](const auto& p) { return p.start; });
        for (; t < transitions.size() && (built.patch->wholeHandles || transitions[t].start < to); ++t) {
            const PlannedTransition& transition = transitions[t];
            const PlacedClip* outgoing = co_await placedWith(transition.outgoing->clipID);
            const PlacedClip* incoming = co_await placedWith(transition.incoming->clipID);
            if (!outgoing || !incoming) co_return std::nullopt;  // cannot be: it was drawn between them
            addHandles(built.handleSegments, *outgoing, *incoming, transition);
        }
        if (!built.patch->wholeHandles)
            std::tie(built.patch->handlesFirst, built.patch->handlesLast) =
                segmentsWithin(earlier, handleTrackID, from, to);
    }

    // The boundaries where parts or transitions changed, found again.
    std::optional<Rational> from = window->from, to = window->to;
    if (changedTime) {
        if (!from || *changedTime->from < *from) from = changedTime->from;
        if (!to || *to < *changedTime->to) to = changedTime->to;
    }
    if (from) {
        auto& boundaries = planned.boundaries;
        const std::size_t first = firstFrom(std::as_const(boundaries), *from, [](const Rational& r) { return r; });
        const std::size_t last = static_cast<std::size_t>(
            std::upper_bound(std::as_const(boundaries).begin(), std::as_const(boundaries).end(), *to) -
            std::as_const(boundaries).begin());
        boundaries.replace(first, std::max(first, last), boundariesWithin(planned, *from, *to));
    }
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
    std::vector<SoundedClip> sounded;  // those a transition may crossfade
    for (std::size_t i = 0; i < heardClips.size(); ++i) {
        const ClipBuildData& clip = *heardClips[i];
        for (const TimelineSpan& span : heard[i])
            built.volume.setVolume(silent ? 0.0f : clip.volume * track.volume, span.start.mediaTime());
        if (silent) continue;  // nothing of it is heard, so nothing of it is read
        std::shared_ptr<const MediaAsset> asset = co_await media.resolved(clip.asset);
        if ((!asset || !media.readable(asset)) && !heard[i].empty()) countName(built.offline, offlineName(clip), 1);
        const auto soundDuration = asset ? media.duration(asset, MediaKind::audio) : std::nullopt;
        if (!soundDuration) {
            // Silence for its time, so the movie lasts as long as the edit.
            addWithoutMedia(built.segments, heard[i]);
            continue;
        }
        for (const TimelineSpan& span : heard[i])
            if (auto segment = clipSegment(clip, asset, span.start - clip.startTime, span.end - span.start, span.start))
                built.segments.push_back(std::move(*segment));
        // Heard whole: a clip partly covered by another is not where a transition meets it.
        if (heard[i].size() == 1 && heard[i].front() == TimelineSpan{clip.startTime, clip.endTime()})
            sounded.push_back({&clip, asset, *soundDuration});
    }
    addCrossfades(track.transitions, sounded, track.volume, built);
    built.plain = plain(track.clips);
    built.records = std::move(records);
    co_return built;
}

namespace {

// Whether an edit of a track that had no crossfade may have made one: a transition that joins a clip of the edit's
// window, or that changed, between two clips with sound. (Any other joins clips as they were, which gave none.)
Task<bool> mayCrossfadeAfter(const TrackBuildData& before, const TrackBuildData& after, const EditWindow& window,
                             BuildMedia& media) {
    std::vector<Uuid> touched = clipsOfChangedTransitions(before.transitions, after.transitions);
    const std::vector<Uuid> windowIDs = idsBetween(after.clips, window.first, window.afterLast);
    touched.insert(touched.end(), windowIDs.begin(), windowIDs.end());
    std::sort(touched.begin(), touched.end());
    const auto hasSound = [&](const Uuid& id) -> Task<bool> {
        // Next to the window first: a transition joins adjacent clips.
        const std::size_t nearFrom = window.first > 4 ? window.first - 4 : 0;
        const std::size_t nearTo = std::min(after.clips.size(), window.afterLast + 4);
        const ClipBuildData* found = nullptr;
        for (auto it = after.clips.begin() + static_cast<std::ptrdiff_t>(nearFrom); it.index() < nearTo && !found; ++it)
            if (it->clipID == id) found = &*it;
        for (auto it = after.clips.begin(); it != after.clips.end() && !found; ++it)
            if (it->clipID == id) found = &*it;
        if (!found || !found->isEnabled) co_return false;
        const auto asset = co_await media.resolved(found->asset);
        co_return asset&& media.duration(asset, MediaKind::audio).has_value();
    };
    for (const EffectsEngine::TransitionInstance& transition : after.transitions) {
        const bool touchesA = among(touched, transition.clipAID());
        if (!touchesA && !among(touched, transition.clipBID())) continue;
        // The touched clip first: it is near, and without sound the other need not be found.
        const Uuid& near = touchesA ? transition.clipAID() : transition.clipBID();
        const Uuid& far = touchesA ? transition.clipBID() : transition.clipAID();
        // (Not one condition: a co_await inside a short-circuit is miscompiled by some compilers.)
        if (!co_await hasSound(near)) continue;
        if (co_await hasSound(far)) co_return true;
    }
    co_return false;
}

}  // namespace

Task<std::optional<BuiltAudioTrack>> patchAudioTrack(const BuiltAudioTrack& before, const Composition& earlier,
                                                     SharedTrackBuildData records, bool silent, BuildMedia& media) {
    const TrackBuildData& track = *records;
    const TrackBuildData& old = *before.records;
    // Crossfades are made whole with their track.
    if (!before.plain || before.silent != silent || before.crossfades) co_return std::nullopt;
    const auto window = editWindow(old, track);
    if (!window) co_return std::nullopt;
    if (!silent) {
        if (co_await mayCrossfadeAfter(old, track, *window, media)) co_return std::nullopt;
    }
    BuiltAudioTrack built;
    built.silent = silent;
    built.volume = before.volume;  // shares every chunk
    built.offline = before.offline;
    built.plain = true;
    built.patch.emplace();
    if (window->from) {
        // What the window's clips were heard as, taken out; what they are heard as now, put in. A plain track's
        // enabled clips are heard whole, each from its own start.
        const auto heard = [](const ClipBuildData& clip) { return clip.isEnabled && clip.startTime < clip.endTime(); };
        const auto isOffline = [&](const ClipBuildData& clip) -> Task<bool> {
            std::shared_ptr<const MediaAsset> asset = co_await media.resolved(clip.asset);
            co_return !asset || !media.readable(asset);
        };
        if (!silent)
            for (auto it = old.clips.begin() + static_cast<std::ptrdiff_t>(window->first);
                 it.index() < window->beforeLast; ++it)
                if (heard(*it) && co_await isOffline(*it)) countName(built.offline, offlineName(*it), -1);
        Platform::Media::VolumeAutomation volume;
        for (auto it = track.clips.begin() + static_cast<std::ptrdiff_t>(window->first); it.index() < window->afterLast;
             ++it) {
            const ClipBuildData& clip = *it;
            if (!heard(clip)) continue;
            volume.setVolume(silent ? 0.0f : clip.volume * track.volume, clip.startTime.mediaTime());
            if (silent) continue;
            std::shared_ptr<const MediaAsset> asset = co_await media.resolved(clip.asset);
            if (!asset || !media.readable(asset)) countName(built.offline, offlineName(clip), 1);
            const std::vector<TimelineSpan> spans{{clip.startTime, clip.endTime()}};
            if (!asset || !media.duration(asset, MediaKind::audio)) {
                addWithoutMedia(built.segments, spans);
                continue;
            }
            if (auto segment = clipSegment(clip, asset, Rational::zero(), clip.duration(), clip.startTime))
                built.segments.push_back(std::move(*segment));
        }
        built.volume.replaceChanges(window->from->mediaTime(), window->to->mediaTime(), volume);
        std::tie(built.patch->first, built.patch->last) =
            segmentsWithin(earlier, before.trackID, *window->from, *window->to);
    }
    built.records = std::move(records);
    co_return built;
}

TrackMedia mediaOf(const TrackBuildData& track) {
    TrackMedia found;
    for (const ClipBuildData& clip : track.clips)
        if (clip.asset) ++found[clip.asset];
    return found;
}

TrackMedia mediaAfterEdit(TrackMedia media, const TrackBuildData& before, const TrackBuildData& records) {
    const auto [head, tail] = records.clips.sharedHeadAndTail(before.clips);
    for (auto it = before.clips.begin() + static_cast<std::ptrdiff_t>(head); it.index() + tail < before.clips.size();
         ++it)
        if (it->asset) {
            const auto found = media.find(it->asset);
            if (found != media.end() && --found->second == 0) media.erase(found);
        }
    for (auto it = records.clips.begin() + static_cast<std::ptrdiff_t>(head); it.index() + tail < records.clips.size();
         ++it)
        if (it->asset) ++media[it->asset];
    return media;
}

}  // namespace RenderEngine
