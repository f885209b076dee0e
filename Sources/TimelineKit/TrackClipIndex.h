#pragma once
// TrackClipIndex: the clips of a timeline's clip store grouped by track and kept in (start, id) order,
// so `clipsOnTrack` and `clipAt` need not scan and sort the whole store on every call.
//
// Clips are shared objects whose fields anyone may write, so the index is the store observer of each
// clip it holds (no connection object per clip): a change of `trackID` moves the clip to its new track's
// group, a change of `startTime`, `sourceIn` or `sourceOut` leaves the clip waiting to be put in its place again
// (with the start it was filed under). The next query of the track settles the clips waiting: each is taken out
// of the track's order and put in again (TrackClipOrder: a search and a chunk of a few hundred clips, whatever the
// track's length), so a split on a track of 50,000 clips costs about what it costs on a track of 5,000. When many
// are written (a ripple moving thousands of clips), the track stops keeping them one by one and is put in order
// whole at the next query, in one pass when the writes kept the order: a burst of writes costs one settling.
//
// Order: valid start times first by value, the invalid start last, ties by id. A clip whose start or
// end is invalid contains no time, like in the plain half-open test start ≤ t < end.
//
// Each track's order also keeps its latest valid end, so the timeline's duration (the latest end) and the
// duration limit's check are read without walking the store after every edit, undo and redo.

#include "TimelineKit/ClipModel.h"
#include "TimelineKit/TrackClipOrder.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace TimelineKit {

class TrackClipIndex final : private ClipModel::StoreObserver {
public:
    /// `chunkCapacity`: the size of the pieces a track's order is kept in (TrackClipOrder); tests make it small.
    explicit TrackClipIndex(std::size_t chunkCapacity = TrackClipOrder::defaultChunkCapacity)
        : chunkCapacity_(chunkCapacity) {}
    TrackClipIndex(const TrackClipIndex&) = delete;
    TrackClipIndex& operator=(const TrackClipIndex&) = delete;
    ~TrackClipIndex();

    /// Called after every write of a field of a clip held, once the index took it in (once for a batch).
    void setWriteListener(std::function<void()> listener) { writeListener_ = std::move(listener); }

    /// While one lives, the write listener is called once when the outermost ends (if a clip was written)
    /// instead of after each write: a ripple moving thousands of clips tells it once.
    class WriteBatch {
    public:
        explicit WriteBatch(TrackClipIndex& index) : index_(index) { ++index_.batchDepth_; }
        WriteBatch(const WriteBatch&) = delete;
        WriteBatch& operator=(const WriteBatch&) = delete;
        ~WriteBatch();

    private:
        TrackClipIndex& index_;
    };

    void add(const std::shared_ptr<ClipModel>& clip);
    void remove(ClipModel& clip);
    /// Lets go of every clip at once (the whole store replaced): removing them one by one costs a search of
    /// the track per clip.
    void clear();

    /// Whether this very object is held (it is then the store's clip of its id).
    bool holds(const ClipModel& clip) const { return clip.storeObserver() == this; }
    /// The clips whose trackID is `trackID`, in (start, id) order.
    std::vector<std::shared_ptr<ClipModel>> clipsOnTrack(const Uuid& trackID) const;
    /// The clips of the track from the first that ends after `from` to the last that starts before `to`, in
    /// order (TrackClipOrder::forEachOverlapping).
    std::vector<std::shared_ptr<ClipModel>> clipsOverlapping(const Uuid& trackID, const Rational& from,
                                                             const Rational& to) const;
    /// Calls `visit` with each clip on the track whose start is not ordered before `from` (TimeOrder.h), in
    /// order. The clips must not be written meanwhile.
    template <class Visit>
    void forEachClipFrom(const Uuid& trackID, const Rational& from, Visit&& visit) const {
        if (const Track* track = settledTrack(trackID)) track->order.forEachFrom(from, visit);
    }
    /// Moves every clip on the track placed at or after (`start`, `id`) in (start, id) order by `offset`, chunk
    /// by chunk without writing the clips (TrackClipOrder::shiftFrom); the track's history of changes is
    /// forgotten, as after any change of many clips. Nothing moves when it is refused.
    TrackClipOrder::Shifted shiftFrom(const Uuid& trackID, const Rational& start, const Uuid& id,
                                      const Rational& offset);
    /// How many clips of the track had their times written into the index's order (see TrackClipOrder).
    std::size_t clipTimesWritten(const Uuid& trackID) const;
    /// How many times a chunk of the track's order had its clips rewritten (see TrackClipOrder).
    std::size_t chunksRewritten(const Uuid& trackID) const;

    /// Of the clips on the track with start ≤ time < end, the first in (start, id) order; null if none.
    std::shared_ptr<ClipModel> clipAt(const Rational& time, const Uuid& trackID) const;
    /// The latest valid end of any clip held, on any track; nothing when no clip has a valid end.
    std::optional<Rational> latestEnd() const;
    /// A number that changes whenever a clip arrives on the track, leaves it or has any field written, and
    /// never comes back, nor is given to another track of any timeline in the process: whoever derived
    /// something from the track's clips knows whether it still holds.
    /// Zero while no clip lies on the track.
    std::uint64_t revision(const Uuid& trackID) const;
    /// The clips that arrived on the track, left it or had a field written since it had `revision` (each id
    /// once, in no set order); nothing when the track's recent history no longer reaches back that far (it keeps
    /// the last `changesKept` changes, from when a clip was last filed on an empty track).
    std::optional<std::vector<Uuid>> clipsChangedSince(const Uuid& trackID, std::uint64_t revision) const;
    static constexpr std::size_t changesKept = 256;

private:
    /// A clip whose place in its track's order is not up to date.
    struct Waiting {
        std::shared_ptr<ClipModel> arrived;  // a clip not in the order yet is held here
        Rational filedStart;                 // otherwise the start it is filed under in the order
    };
    struct Track {
        explicit Track(std::size_t chunkCapacity) : order(chunkCapacity) {}
        TrackClipOrder order;
        std::unordered_map<const ClipModel*, Waiting> waiting;
        // Set when too many clips of the order were written to keep each one waiting: any clip of the order may
        // lie out of place, and only the clips that arrived wait. The track is then put in order whole.
        bool orderStale = false;
        std::uint64_t revision = 0;
        // The latest changes: the revision each made and the clip it was about, oldest first. Changes up to
        // `forgottenUpTo` are not known (those before the group was made, or dropped past `changesKept`).
        std::vector<std::pair<std::uint64_t, Uuid>> changes;
        std::uint64_t forgottenUpTo = latestRevision();
    };
    void file(const std::shared_ptr<ClipModel>& clip, const Uuid& trackID);
    /// Takes the clip out of the track's group; null when it was not filed there.
    std::shared_ptr<ClipModel> unfile(const ClipModel& clip, const Uuid& trackID);
    void clipChanged(ClipModel& clip, ClipModel::Property property, const Placement& before) override;
    /// The track's group with every clip in its place, or null when no clip lies on it.
    const Track* settledTrack(const Uuid& trackID) const;
    /// Puts the clips waiting in their places.
    static void settle(Track& track);

    /// Marks a change of the track's clip `clipID` with a revision no track of any timeline of the process had.
    static void touch(Track& track, const Uuid& clipID);
    /// The revision given out last, to any track.
    static std::uint64_t latestRevision();

    void announceWrite();

    std::size_t chunkCapacity_;
    mutable std::unordered_map<Uuid, Track> tracks_;
    std::function<void()> writeListener_;
    int batchDepth_ = 0;
    bool writtenInBatch_ = false;
};

}  // namespace TimelineKit
