/*
 * Builds tracks of timed segments and maps composition time back to source time. Segments on a
 * track stay sorted by start and do not overlap, and the lookups and the duration depend on that.
 * Single insertions check the new segment against its neighbours, while the bulk paths check a
 * whole run first and then place it in one step. Rejected input raises MediaError with
 * invalidArgument.
 */
#include "Platform/Media/Composition.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Media/MediaError.h"

namespace Platform::Media {

using Core::MediaTime;

// The custom mapping receives the offset from the segment's start, not the composition time.
// Without one the mapping is linear: a segment placed at 10 s for 2 s, showing 4 s of source from
// 5 s, gives 7 s at composition time 11 s. Times outside the segment are not clamped here.
MediaTime CompositionSegment::sourceTime(const MediaTime& compositionTime) const {
    const MediaTime offset = subtract(compositionTime, compositionRange.start);
    if (sourceTimeMapping) return sourceTimeMapping(offset);
    return add(sourceRange.start, scale(offset, sourceRange.duration, compositionRange.duration));
}

// This is the average over the whole segment, taken from the two durations alone; a custom time
// mapping does not affect it. Four seconds of source in two seconds of composition give 2.
double CompositionSegment::speed() const {
    const double out = toSeconds(compositionRange.duration);
    return out > 0 ? toSeconds(sourceRange.duration) / out : 0.0;
}

SegmentList::SegmentList(std::vector<CompositionSegment> segments) : segments_(std::move(segments)) {}

// Compares chunk identity, not contents, so equal segments held in different chunks give false.
// Two empty lists also give false, as they have no chunk to share.
bool SegmentList::sharesBlockWith(const SegmentList& other) const {
    if (segments_.chunkCount() == 0 || segments_.chunkCount() != other.segments_.chunkCount()) return false;
    for (std::size_t k = 0; k < segments_.chunkCount(); ++k)
        if (!segments_.sameChunk(k, other.segments_, k)) return false;
    return true;
}

// The search needs ends in ascending order, which follows from sorted segments that do not
// overlap. A time in a gap finds the segment after the gap, and the contains test then turns that
// into null.
const CompositionSegment* CompositionTrack::segmentAt(const MediaTime& time) const {
    // The first segment that ends after `time`; it holds the time when it starts at or before it.
    const auto it = std::partition_point(segments.begin(), segments.end(), [&](const CompositionSegment& segment) {
        return !isBefore(time, segment.compositionRange.end());
    });
    return it != segments.end() && it->compositionRange.contains(time) ? &*it : nullptr;
}

namespace {

// Why no track can take the segment, whatever it holds: nothing when it can be placed.
const char* refusal(const CompositionSegment& segment) {
    const MediaTimeRange& sourceRange = segment.sourceRange;
    const MediaTimeRange& compositionRange = segment.compositionRange;
    // This test comes first so that the comparisons below work on numeric times.
    if (!sourceRange.isValidAndNotEmpty() || !compositionRange.isValidAndNotEmpty())
        return "A segment's source and composition ranges must be numeric and longer than zero";
    if (isBefore(sourceRange.start, MediaTime(0, 1)) || isBefore(compositionRange.start, MediaTime(0, 1)))
        return "A segment cannot start before time zero";
    if (segment.sourceTrack < 0) return "A segment's source track cannot be negative";
    return nullptr;
}

// True when each segment could be inserted after the one before it without a check failing: none refused,
// each starting at or after the previous one without overlapping it.
bool placeableInOrder(const std::vector<CompositionSegment>& segments) {
    // Comparing neighbours is enough: each range is longer than zero, so one that neither starts
    // earlier than its predecessor nor overlaps it is also clear of all those before.
    const CompositionSegment* previous = nullptr;
    for (const CompositionSegment& segment : segments) {
        const MediaTimeRange& placed = segment.compositionRange;
        if (refusal(segment)) return false;
        if (previous &&
            (isBefore(placed.start, previous->compositionRange.start) || previous->compositionRange.overlaps(placed)))
            return false;
        previous = &segment;
    }
    return true;
}

}  // namespace

CompositionTrack& Composition::existingTrack(CompositionTrackID id) {
    const auto found = std::find_if(tracks_.begin(), tracks_.end(), [&](const auto& t) { return t.id == id; });
    if (found == tracks_.end())
        throw MediaError(MediaError::Kind::invalidArgument, "The composition has no track " + std::to_string(id));
    return *found;
}

CompositionTrackID Composition::addTrack(MediaKind kind) {
    CompositionTrack track;
    track.id = nextTrackID_++;
    track.kind = kind;
    tracks_.push_back(std::move(track));
    return tracks_.back().id;
}

void Composition::insertSegment(CompositionTrackID trackID, std::shared_ptr<const MediaAsset> asset, int sourceTrack,
                                const MediaTimeRange& sourceRange, const MediaTimeRange& compositionRange) {
    insertSegment(trackID, CompositionSegment{std::move(asset), sourceTrack, sourceRange, compositionRange, {}});
}

// Every check runs before the track is changed, so a refused segment leaves it as it was. Only the
// two neighbours of the insertion point can overlap the new range, because the existing segments
// are already sorted and apart. `compositionRange` refers into `segment`, so it must not be used
// after the move at the end.
void Composition::insertSegment(CompositionTrackID trackID, CompositionSegment segment) {
    const MediaTimeRange& compositionRange = segment.compositionRange;
    const auto invalid = [](const std::string& message) {
        throw MediaError(MediaError::Kind::invalidArgument, message);
    };
    CompositionTrack& track = existingTrack(trackID);
    if (const char* why = refusal(segment)) invalid(why);
    const SegmentList& segments = track.segments;
    // The comparison is strict, so an existing segment with the same start ends up at `position`
    // and is caught by the overlap test with the next one.
    const auto position = std::partition_point(segments.begin(), segments.end(), [&](const CompositionSegment& s) {
        return isBefore(s.compositionRange.start, compositionRange.start);
    });
    const bool overlapsPrevious =
        position != segments.begin() && std::prev(position)->compositionRange.overlaps(compositionRange);
    const bool overlapsNext = position != segments.end() && position->compositionRange.overlaps(compositionRange);
    if (overlapsPrevious || overlapsNext)
        invalid("A segment overlaps another one on composition track " + std::to_string(trackID));
    track.segments.editable().insert(position, std::move(segment));
}

// An empty track given a valid ordered run takes the whole vector at once, avoiding a search per
// segment. Otherwise the segments go in singly, in any order, and if one is refused, those before
// it stay on the track. An empty vector does nothing, even when the track does not exist.
void Composition::insertSegments(CompositionTrackID trackID, std::vector<CompositionSegment> segments) {
    if (!segments.empty()) {
        CompositionTrack& onto = existingTrack(trackID);
        if (onto.segments.empty() && placeableInOrder(segments)) {
            onto.segments = SegmentList(std::move(segments));
            return;
        }
    }
    // Anything else, the refusals included, one at a time.
    for (CompositionSegment& segment : segments) insertSegment(trackID, std::move(segment));
}

void Composition::copySegments(CompositionTrackID trackID, const Composition& from, CompositionTrackID fromTrack) {
    CompositionTrack& onto = existingTrack(trackID);
    if (!onto.segments.empty())
        throw MediaError(MediaError::Kind::invalidArgument,
                         "Segments are copied only onto an empty track, not onto track " + std::to_string(trackID));
    // An unknown source track is not an error: the destination simply stays empty.
    if (const CompositionTrack* source = from.track(fromTrack)) onto.segments = source->segments;
}

// Copies the source track, then replaces the segments with indices in [first, last) by `with`. The
// destination must be empty, as the copy it starts with demands. An empty `with` just removes the
// range.
void Composition::copySegments(CompositionTrackID trackID, const Composition& from, CompositionTrackID fromTrack,
                               std::size_t first, std::size_t last, std::vector<CompositionSegment> with) {
    copySegments(trackID, from, fromTrack);
    CompositionTrack& onto = existingTrack(trackID);
    SegmentList::Segments& segments = onto.segments.editable();
    // Out-of-range indices are clamped. With 10 segments, 12 and 15 both become 10, which appends;
    // 6 and 4 become 4 and 4, which inserts before index 4 and removes nothing.
    last = std::min(last, segments.size());
    first = std::min(first, last);
    // The new segments in order, after the one kept before them and before the one kept after them.
    const auto inOrder = [](const CompositionSegment& earlier, const CompositionSegment& later) {
        return !isBefore(later.compositionRange.start, earlier.compositionRange.start) &&
               !earlier.compositionRange.overlaps(later.compositionRange);
    };
    // Only the new run and its two joins need checking, since the kept segments were already in
    // order on the source track.
    bool fits = placeableInOrder(with);
    if (fits && !with.empty() && first > 0) fits = inOrder(segments[first - 1], with.front());
    if (fits && !with.empty() && last < segments.size()) fits = inOrder(with.back(), segments[last]);
    if (!fits) {
        // Clears the copy made above, so a failed call leaves the destination empty, as it was on
        // entry.
        onto.segments = SegmentList();
        throw MediaError(
            MediaError::Kind::invalidArgument,
            "Segments that cannot be placed there were given for composition track " + std::to_string(trackID));
    }
    segments.replace(first, last, std::move(with));
}

void Composition::insertSegment(CompositionTrackID track, std::shared_ptr<const MediaAsset> asset,
                                const MediaTimeRange& sourceRange, const MediaTime& at) {
    // Uses source track 0 and gives both ranges the same duration, so the segment plays at speed
    // 1.
    insertSegment(track, std::move(asset), 0, sourceRange, MediaTimeRange{at, sourceRange.duration});
}

// The pointers refer to the composition's own tracks, not to copies, so they must not outlive it.
std::vector<const CompositionTrack*> Composition::tracks(MediaKind kind) const {
    std::vector<const CompositionTrack*> result;
    for (const CompositionTrack& track : tracks_)
        if (track.kind == kind) result.push_back(&track);
    return result;
}

const CompositionTrack* Composition::track(CompositionTrackID id) const {
    for (const CompositionTrack& track : tracks_)
        if (track.id == id) return &track;
    return nullptr;
}

// The last segment of a track has its latest end because segments are ordered and apart, so one
// look per track suffices. A composition without segments gives zero, not an invalid time.
MediaTime Composition::duration() const {
    MediaTime end(0, 1);
    for (const CompositionTrack& track : tracks_)
        if (!track.segments.empty()) end = laterOf(end, track.segments.back().compositionRange.end());
    return end;
}

}  // namespace Platform::Media
