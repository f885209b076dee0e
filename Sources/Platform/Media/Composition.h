#pragma once
// Composition: a movie assembled from pieces of assets, the way the timeline hands it to playback and
// export. It holds video tracks and audio tracks; each track holds segments placed at absolute
// composition times, and each segment maps a source range of one track of an asset onto its range of the
// composition. A segment whose composition range is shorter than its source range plays faster than its
// source (speed = source duration / composition duration), a longer one slower.
//
// A composition is a value: build it, then hand it to a PlayerItem as `std::shared_ptr<const
// Composition>`; players and renderers read it from their worker threads and never change it. Building
// opens no file.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "Platform/Core/ChunkedVector.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaTimeRange.h"

namespace Platform::Media {

/// Identifies a track within its composition: positive, unique over video and audio tracks.
using CompositionTrackID = std::int32_t;

enum class MediaKind { video, audio };

struct CompositionSegment {
    /// The media; null for a segment without media (it occupies its range and shows nothing).
    std::shared_ptr<const MediaAsset> asset;
    /// Which of the asset's tracks of the segment's kind, counted in stream order.
    int sourceTrack = 0;
    MediaTimeRange sourceRange;       ///< the part of the asset played
    MediaTimeRange compositionRange;  ///< where it plays in the composition
    /// When set, the source time played at an offset into the composition range (a speed ramp); the
    /// source range then only bounds what the segment reads.
    std::function<Core::MediaTime(const Core::MediaTime& compositionOffset)> sourceTimeMapping;

    /// The source time played at `compositionTime`: through `sourceTimeMapping` when set, otherwise the
    /// source range's start plus the offset into the composition range scaled by the segment's speed.
    /// Not clamped to the range.
    Core::MediaTime sourceTime(const Core::MediaTime& compositionTime) const;
    /// Source duration / composition duration, for information (1 at normal speed).
    double speed() const;
};

/// A track's segments, read like a vector. Held in shared chunks (see ChunkedVector): a rebuild hands a track that
/// did not change to the next composition without copying or destroying a segment, and a track that changed in a
/// few places shares every chunk the change did not reach; a chunk is copied only when a composition that shares
/// it places a segment of its own there.
class SegmentList {
public:
    using Segments = Core::ChunkedVector<CompositionSegment>;
    using const_iterator = Segments::const_iterator;

    SegmentList() = default;
    SegmentList(std::vector<CompositionSegment> segments);  // NOLINT: a list is written like the vector it holds
    SegmentList(std::initializer_list<CompositionSegment> segments)
        : SegmentList(std::vector<CompositionSegment>(segments)) {}
    explicit SegmentList(Segments segments) : segments_(std::move(segments)) {}

    const_iterator begin() const { return segments_.begin(); }
    const_iterator end() const { return segments_.end(); }
    std::size_t size() const { return segments_.size(); }
    bool empty() const { return segments_.empty(); }
    const CompositionSegment& operator[](std::size_t index) const { return segments_[index]; }
    const CompositionSegment& front() const { return segments_.front(); }
    const CompositionSegment& back() const { return segments_.back(); }
    const Segments& chunks() const { return segments_; }
    /// True when both hold the very same chunks (not merely equal segments).
    bool sharesBlockWith(const SegmentList& other) const;

    /// The segments to change: a chunk written to is copied first when another list shares it.
    Segments& editable() { return segments_; }

private:
    Segments segments_;
};

struct CompositionTrack {
    CompositionTrackID id = 0;
    MediaKind kind = MediaKind::video;
    /// Sorted by composition start; no two overlap.
    SegmentList segments;

    /// The segment whose composition range holds `time`, or null.
    const CompositionSegment* segmentAt(const Core::MediaTime& time) const;
};

class Composition {
public:
    /// Adds an empty track and returns its id (1, 2, 3… in order of creation).
    CompositionTrackID addTrack(MediaKind kind);

    /// Places `sourceRange` of `asset`'s track `sourceTrack` at `compositionRange`. Throws
    /// MediaError(invalidArgument) for an unknown track id, a range that is not numeric or not longer than
    /// zero, a negative start, or a composition range that overlaps a segment already on the track.
    void insertSegment(CompositionTrackID track, std::shared_ptr<const MediaAsset> asset, int sourceTrack,
                       const MediaTimeRange& sourceRange, const MediaTimeRange& compositionRange);
    /// Places `segment` on `track`, with the same checks.
    void insertSegment(CompositionTrackID track, CompositionSegment segment);
    /// The same at normal speed: the segment lasts as long as its source range, from `at`.
    void insertSegment(CompositionTrackID track, std::shared_ptr<const MediaAsset> asset,
                       const MediaTimeRange& sourceRange, const Core::MediaTime& at);
    /// Places every one of `segments` on `track` as `insertSegment` would one after another, with the same checks
    /// and the same error. A track still empty given segments already in order takes the vector whole, with no
    /// search per segment (a build places tens of thousands).
    void insertSegments(CompositionTrackID track, std::vector<CompositionSegment> segments);
    /// Gives the empty `track` the segments `from` holds on its track `fromTrack` (none when it has no such
    /// track), sharing them rather than copying: they passed the checks when placed there, so none is repeated. Throws
    /// MediaError(invalidArgument) for an unknown `track` or one that already holds segments.
    void copySegments(CompositionTrackID track, const Composition& from, CompositionTrackID fromTrack);
    /// The same with the segments [first, last) of that track replaced by `with` (in order): the rest stay shared
    /// and unchecked, each of `with` is checked as `insertSegment` would check it against its neighbours. Throws
    /// MediaError(invalidArgument) as `copySegments` does, or when one of `with` could not be placed there (the
    /// track is then left empty).
    void copySegments(CompositionTrackID track, const Composition& from, CompositionTrackID fromTrack,
                      std::size_t first, std::size_t last, std::vector<CompositionSegment> with);

    const std::vector<CompositionTrack>& tracks() const { return tracks_; }
    std::vector<const CompositionTrack*> tracks(MediaKind kind) const;
    const CompositionTrack* track(CompositionTrackID id) const;
    /// The end of the latest segment over all tracks; zero when there is none.
    Core::MediaTime duration() const;

private:
    /// The track with `id`; throws MediaError(invalidArgument) when there is none.
    CompositionTrack& existingTrack(CompositionTrackID id);

    std::vector<CompositionTrack> tracks_;
    CompositionTrackID nextTrackID_ = 1;
};

}  // namespace Platform::Media
