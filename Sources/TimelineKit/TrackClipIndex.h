#pragma once
// TrackClipIndex: the clips of a timeline's clip store grouped by track and kept in (start, id) order,
// so `clipsOnTrack` and `clipAt` need not scan and sort the whole store on every call.
//
// Clips are shared objects whose fields anyone may write, so the index is the store observer of each
// clip it holds (no connection object per clip): a change of `trackID` moves the clip to its new track's
// group, a change of `startTime`, `sourceIn` or `sourceOut` marks the track's order stale. A stale track is put in
// order again on its next query (one sort of that track's clips), so a burst of writes costs one sort.
//
// Order: valid start times first by value, the invalid start last, ties by id. A clip whose start or
// end is invalid contains no time, like in the plain half-open test start ≤ t < end.
//
// Each track also keeps its latest valid end, kept up as clips arrive and found again when one that may
// have held it moved or left, so the timeline's
// duration (the latest end) is read without walking the store after every edit, undo and redo. A ripple
// that moves thousands of clips thus costs one flag per clip and one pass over each track it touched,
// not a sorted-set update per clip.

#include "TimelineKit/ClipModel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace TimelineKit {

class TrackClipIndex final : private ClipModel::StoreObserver {
public:
    TrackClipIndex() = default;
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
    /// The same without copying: valid until the next change of a clip or of the store.
    std::span<const std::shared_ptr<ClipModel>> clipsOnTrackInPlace(const Uuid& trackID) const;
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
    struct Track {
        std::vector<std::shared_ptr<ClipModel>> clips;  // in order once `ordered` is set
        // For the clips with a valid start (a prefix of the order), kept contiguous so that searches
        // touch no clip object: each start, and the latest end among clips[0...i], counting a clip whose
        // end is invalid as ending at its start.
        std::vector<Rational> starts;
        std::vector<Rational> latestEndSoFar;
        bool ordered = true;  // an empty group is in order
        // The latest valid end over every clip of the track, when `endKnown`. Adding a clip keeps it; a
        // clip that moves, is trimmed or leaves (holding it) makes it unknown until the next read.
        std::optional<Rational> latestValidEnd;
        bool endKnown = true;
        std::uint64_t revision = 0;
        // The latest changes: the revision each made and the clip it was about, oldest first. Changes up to
        // `forgottenUpTo` are not known (those before the group was made, or dropped past `changesKept`).
        std::vector<std::pair<std::uint64_t, Uuid>> changes;
        std::uint64_t forgottenUpTo = latestRevision();
    };
    void file(const std::shared_ptr<ClipModel>& clip, const Uuid& trackID);
    /// Takes the clip out of the track's group; null when it was not filed there.
    std::shared_ptr<ClipModel> unfile(const ClipModel& clip, const Uuid& trackID);
    void clipChanged(ClipModel& clip, ClipModel::Property property, const Uuid& previousTrackID) override;
    /// The track's group put in order, or null when no clip lies on it.
    const Track* orderedTrack(const Uuid& trackID) const;
    /// Puts the track in order (when it is not) and returns its latest valid end.
    static const std::optional<Rational>& latestValidEnd(Track& track);
    static void putInOrder(Track& track);
    /// Makes the searches and the latest valid end anew from the clips in one pass; false, leaving them
    /// partial, at the first clip found out of order.
    static bool refreshSearches(Track& track);
    /// Adds the clip, which has a valid start and sorts after every clip of the valid prefix, to the searches
    /// (and its end to the latest valid end, when that is known).
    static void appendRunningEnd(Track& track, const ClipModel& clip);

    /// Marks a change of the track's clip `clipID` with a revision no track of any timeline of the process had.
    static void touch(Track& track, const Uuid& clipID);
    /// The revision given out last, to any track.
    static std::uint64_t latestRevision();

    void announceWrite();

    mutable std::unordered_map<Uuid, Track> tracks_;
    std::function<void()> writeListener_;
    int batchDepth_ = 0;
    bool writtenInBatch_ = false;
};

}  // namespace TimelineKit
