#pragma once
// TimelineModel: the live, editable model of the open sequence — its video, audio and subtitle tracks,
// the one store of all its clips, its duration and selection, the compound and multicam tables, and the
// sub-models it owns for its whole life (undo manager, groups, snapping, event bus, markers).
//
// Every timeline, nested ones included, lives in a shared_ptr made by `create`, so that undo steps can
// hold it weakly. Rules of the model:
// - Clips live in the clip store only; a clip names its track by `trackID`. Nothing enforces that the
//   track exists or that clips on a track do not overlap. A clip covers [startTime, endTime()).
// - `duration` is the latest clip end (or zero), recomputed by `recalculateDuration()`: by the request
//   operations that say so, and after every undo and redo.
// - The model never writes `selection` itself; ids of deleted clips stay selected.
// - A clip object is not a stable handle (undoing a deletion stores a new object with the same id):
//   holders look clips up by id.
// Ties the store's hash order would leave open (`clipAt` among overlapping clips, equal starts in
// `clipsOnTrack`) are broken by start, then id.
//
// Observation: `changed` announces the property written. `duration` announces only when its value
// changes; the other properties announce on every write, and each change of the clip store (one clip
// stored, replaced or taken) is one announcement of `allClips`. A clip's own fields announce on the clip.
// Main executor only; the mutators check that in debug builds.

#include "CoreMediaPlus/SelectionState.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/ClipModel.h"
#include "TimelineKit/ClipTable.h"
#include "TimelineKit/CompoundClipModel.h"
#include "TimelineKit/EditCaptures.h"
#include "TimelineKit/EditOutcome.h"
#include "TimelineKit/GroupsModel.h"
#include "TimelineKit/MarkerManager.h"
#include "TimelineKit/MulticamClipModel.h"
#include "TimelineKit/ReadOnlyTracks.h"
#include "TimelineKit/SnapModel.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineEventBus.h"
#include "TimelineKit/TimelineUndoManager.h"
#include "TimelineKit/TrackClipIndex.h"
#include "TimelineKit/VideoTrackModel.h"

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace TimelineKit {

class TimelineModel : public std::enable_shared_from_this<TimelineModel> {
    struct CreationToken {};

public:
    enum class Property {
        videoTracks,
        audioTracks,
        duration,
        selection,
        compoundClips,
        multicamClips,
        subtitleTracks,
        allClips,
    };
    using VideoTracks = std::vector<std::shared_ptr<VideoTrackModel>>;
    using AudioTracks = std::vector<std::shared_ptr<AudioTrackModel>>;
    using SubtitleTracks = std::vector<std::shared_ptr<SubtitleTrackModel>>;
    using CompoundClips = std::unordered_map<Uuid, std::shared_ptr<CompoundClipModel>>;
    using MulticamClips = std::unordered_map<Uuid, std::shared_ptr<MulticamClipModel>>;
    using ClipStore = ClipTable;

    /// An empty timeline: no tracks, no clips, duration 0/1, empty selection, fresh sub-models.
    static std::shared_ptr<TimelineModel> create();
    /// The same with the clip index's chunks holding at most `clipIndexChunkCapacity` clips (TrackClipOrder):
    /// tests make them small, so that every edit meets several chunks.
    static std::shared_ptr<TimelineModel> create(std::size_t clipIndexChunkCapacity);

    TimelineModel(CreationToken, std::size_t clipIndexChunkCapacity = TrackClipOrder::defaultChunkCapacity);
    TimelineModel(const TimelineModel&) = delete;
    TimelineModel& operator=(const TimelineModel&) = delete;

    // State. Tracks are in display order. A const timeline hands its tracks out read-only (`ReadOnlyTracks`,
    // pointers to const): its holders read and watch them and change them only through the engine.
    const VideoTracks& videoTracks() { return videoTracks_; }
    const AudioTracks& audioTracks() { return audioTracks_; }
    const SubtitleTracks& subtitleTracks() { return subtitleTracks_; }
    ReadOnlyTracks<VideoTrackModel> videoTracks() const { return ReadOnlyTracks<VideoTrackModel>(videoTracks_); }
    ReadOnlyTracks<AudioTrackModel> audioTracks() const { return ReadOnlyTracks<AudioTrackModel>(audioTracks_); }
    ReadOnlyTracks<SubtitleTrackModel> subtitleTracks() const {
        return ReadOnlyTracks<SubtitleTrackModel>(subtitleTracks_);
    }
    /// Calls `visit` with each video track's, then each audio track's pointer: the tracks that hold clips.
    template <class Visit>
    void forEachMediaTrack(Visit&& visit) {
        visitMediaTracksOf(*this, visit);
    }
    template <class Visit>
    void forEachMediaTrack(Visit&& visit) const {
        visitMediaTracksOf(*this, visit);
    }
    /// Calls `visit` with every track's pointer: video, then audio, then subtitle tracks.
    template <class Visit>
    void forEachTrack(Visit&& visit) {
        visitMediaTracksOf(*this, visit);
        for (const auto& track : subtitleTracks()) visit(track);
    }
    template <class Visit>
    void forEachTrack(Visit&& visit) const {
        visitMediaTracksOf(*this, visit);
        for (const auto& track : subtitleTracks()) visit(track);
    }
    /// Calls `visit` with the pointer of the video or audio track with the id, as its own kind; false when none.
    template <class Visit>
    bool visitMediaTrack(const Uuid& trackID, Visit&& visit) {
        return visitMediaTrackOf(*this, trackID, visit);
    }
    template <class Visit>
    bool visitMediaTrack(const Uuid& trackID, Visit&& visit) const {
        return visitMediaTrackOf(*this, trackID, visit);
    }
    /// The track of any kind with the id, or null.
    TrackModel* findTrack(const Uuid& trackID) {
        return const_cast<TrackModel*>(std::as_const(*this).findTrack(trackID));
    }
    const TrackModel* findTrack(const Uuid& trackID) const;
    /// The video or audio track with the id, or null.
    MixerTrackModel* findMediaTrack(const Uuid& trackID) {
        return const_cast<MixerTrackModel*>(std::as_const(*this).findMediaTrack(trackID));
    }
    const MixerTrackModel* findMediaTrack(const Uuid& trackID) const;
    std::size_t trackCount() const { return videoTracks_.size() + audioTracks_.size() + subtitleTracks_.size(); }
    const Rational& duration() const { return duration_; }
    const CoreMediaPlus::SelectionState& selection() const { return selection_; }
    const CompoundClips& compoundClips() const { return compoundClips_; }
    const MulticamClips& multicamClips() const { return multicamClips_; }
    /// The clip store, keyed by clip id; its iteration order is not defined.
    const ClipStore& allClips() const { return allClips_; }

    TimelineUndoManager& undoManager() { return undoManager_; }
    GroupsModel& groupsModel() { return groupsModel_; }
    SnapModel& snapModel() { return snapModel_; }
    TimelineEventBus& events() { return events_; }
    MarkerManager& markerManager() { return markerManager_; }
    const TimelineUndoManager& undoManager() const { return undoManager_; }
    const GroupsModel& groupsModel() const { return groupsModel_; }
    const SnapModel& snapModel() const { return snapModel_; }
    const MarkerManager& markerManager() const { return markerManager_; }

    /// Written by the selection's owners (facades, menus, the timeline panel); announces every write.
    void setSelection(CoreMediaPlus::SelectionState selection);

    // Queries. None fails: an unknown id gives null or an empty list.
    std::shared_ptr<ClipModel> clip(const Uuid& by) const;
    /// Every clip whose trackID is the argument (whether or not such a track exists), by start, then id.
    std::vector<std::shared_ptr<ClipModel>> clipsOnTrack(const Uuid& trackID) const;
    /// The clips of the track that overlap [from, to) (start < to, and end, or start when the end is invalid,
    /// after `from`), in the order of `clipsOnTrack`, with any clip lying between two of them in that order (one
    /// inside a longer clip may end before `from`): a stretch of the track that lists each clip once and holds
    /// the neighbours of each clip it lists. Costs a search and the clips listed, whatever the track's length.
    std::vector<std::shared_ptr<ClipModel>> clipsOverlapping(const Uuid& trackID, const Rational& from,
                                                             const Rational& to) const;
    /// Changes whenever a clip arrives on the track, leaves it or has a field written (see TrackClipIndex).
    std::uint64_t clipsRevision(const Uuid& trackID) const { return clipIndex_.revision(trackID); }
    /// The clips that arrived on the track, left it or had a field written since its `clipsRevision` was
    /// `revision`; nothing when that is too long ago to tell (see TrackClipIndex).
    std::optional<std::vector<Uuid>> clipsChangedSince(const Uuid& trackID, std::uint64_t revision) const {
        return clipIndex_.clipsChangedSince(trackID, revision);
    }
    /// How many times a chunk of the track's clip index had its clips rewritten (TrackClipOrder::chunksRewritten):
    /// what an edit costs the index, whatever the track's length.
    std::size_t clipIndexChunksRewritten(const Uuid& trackID) const { return clipIndex_.chunksRewritten(trackID); }
    /// A clip of the track with startTime ≤ time < endTime(); among overlapping ones the first by start,
    /// then id.
    std::shared_ptr<ClipModel> clipAt(const Rational& time, const Uuid& trackID) const;
    /// Sets `duration` to the latest clip end over the whole store (tracks that no longer exist included),
    /// never below zero; announces only when the value changes.
    void recalculateDuration();

    // Store primitives for the editing operations, the sequence loader and tests: they record no undo,
    // send no event and leave `duration` alone.
    /// Stores the clip under its id, replacing any clip with that id.
    void storeClip(std::shared_ptr<ClipModel> clip);
    /// Adds `offset` to the start of every captured clip still in the store (`clipWritten` announces once),
    /// reaching each through the object captured while the store holds it, else through its id.
    void shiftCapturedClips(std::span<const ShiftCapture> captures, const Rational& offset);
    /// Moves the clips of the ripple's track that start at or after its `from` by its offset and notes what it
    /// moved in it: a run of the track moved chunk by chunk in the clip index (no clip written; `clipWritten`
    /// announces once), or, when that run would not keep its order, each clip written in turn.
    void rippleTrack(TrackRipple& ripple);
    /// Moves back what the ripple noted it moved.
    void unrippleTrack(const TrackRipple& ripple);
    /// Takes the clip with that id out of the store and returns it; null, and no announcement, when absent.
    std::shared_ptr<ClipModel> takeClip(const Uuid& clipID);
    void setVideoTracks(VideoTracks tracks);
    void setAudioTracks(AudioTracks tracks);
    void setSubtitleTracks(SubtitleTracks tracks);
    void setCompoundClips(CompoundClips compounds);
    void setMulticamClips(MulticamClips multicams);

    /// The common tail of a request operation: runs `redo` once and, when it succeeds, records it with
    /// `undo` in the undo manager under `description`. When a step fails, the steps that ran are rolled
    /// back through `undo`, nothing is recorded and a refusal is returned. The caller then updates the
    /// duration and sends its event on success. The two chains must be built side by side (see
    /// OperationChain.h), their steps holding this model weakly.
    /// When the timeline has a duration limit and the edit leaves a clip ending beyond it (and later than
    /// any clip ended before), the whole edit is rolled back too, counted in `durationLimitRefusals` and
    /// refused as `beyondDurationLimit`.
    EditOutcome commitEdit(OperationChain redo, OperationChain undo, std::string description);
    /// Runs `edits` (requests of this model) so that all they record is one undo step under `description`.
    /// When `edits` refuses or throws, what they did is reverted and nothing is recorded; the refusal is
    /// returned as it is.
    EditOutcome requestAsOneStep(const std::string& description, const std::function<EditOutcome()>& edits);

    /// The latest time a clip of this timeline may end, or none (the default). Every request operation
    /// that would make the timeline end beyond it refuses as a whole; a timeline already longer may still
    /// be edited as long as it grows no longer. The sequence loader does not look at it.
    void setDurationLimit(std::optional<Rational> limit) { durationLimit_ = std::move(limit); }
    const std::optional<Rational>& durationLimit() const { return durationLimit_; }
    /// How many edits the duration limit has refused: a caller whose request failed compares it with the
    /// count before to tell the user why.
    std::uint64_t durationLimitRefusals() const { return durationLimitRefusals_; }

    /// Where the frame rate that refusals count their timecodes at comes from (the project's, so that a reason
    /// names times as the window shows them); without one, or when it gives no positive rate, 24 per second.
    void setTimecodeRate(std::function<Rational()> rate) { timecodeRate_ = std::move(rate); }
    /// The time as the window writes it, "HH:MM:SS:FF" at the timecode rate.
    std::string timecodeOf(const Rational& time) const;
    /// The name the window shows for the video, audio or subtitle track ("V1", "A2"); its id when no track
    /// has it.
    std::string trackLabel(const Uuid& trackID) const;

    /// The signals are watched through a read-only view too: a watcher changes nothing the model shows.
    Platform::Core::Signal<Property>& changed() const { return changed_; }
    /// Announces every write of a field of a clip in the store (after the clip index took it in, before the
    /// clip's own `changed` slots): one connection watches every clip.
    Platform::Core::Signal<>& clipWritten() const { return clipWritten_; }

    // Basic clip edits, track insertion and removal, sequence conversion, insert/overwrite, lift and ripple.
    // A request returns an EditOutcome (EditOutcomeWith the new id for an addition): refused, it says why
    // in a sentence and has changed, recorded and sent nothing. On success it records one undo step, recomputes the
    // duration where noted and then publishes its event on the event bus: the events named here (`ClipAdded`,
    // `ClipResized` …) are the cases of TimelineEvent (TimelineEvent.h). Cuts follow ClipCutting.h. Trims (resize,
    // ripple trim) are refused when the clip would be left with a length of zero or less or a sourceIn below zero.

    /// Adds a new clip (speed 1.0, enabled, no ramp) on a video or audio track of this timeline. Step
    /// "Add Clip"; duration; `ClipAdded`. Refused when the track id names no video or audio track.
    EditOutcomeWith<Uuid> requestAddClip(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& at,
                                         const Rational& sourceIn, const Rational& sourceOut);
    /// Takes the clip out, leaving a gap. Step "Delete Clip"; duration; `ClipRemoved`.
    EditOutcome requestClipDelete(const Uuid& clipID);
    /// Cuts the clip at a time strictly inside it; the right part gets a new id. Step "Split Clip";
    /// `ClipSplit` (the duration cannot change). The cut follower's steps join the step.
    EditOutcome requestClipSplit(const Uuid& clipID, const Rational& at);

    /// What a cut carries over that lives outside the timeline (a clip's effects, the transitions on its
    /// edges): the steps that do it and undo it. They run after the cut, in the same undo step, and are
    /// undone before the parts are joined again.
    struct CutFollowUp {
        UndoOperation redo;
        UndoOperation undo;
    };
    /// Called while a split or an insert edit builds its cut of `clip` at `at` (before anything runs), with
    /// the id the right part will get; nothing when there is nothing to carry over.
    using CutFollower =
        std::function<std::optional<CutFollowUp>(const ClipModel& clip, const Uuid& rightPartID, const Rational& at)>;
    void setCutFollower(CutFollower follower) { cutFollower_ = std::move(follower); }
    const CutFollower& cutFollower() const { return cutFollower_; }
    /// Puts the clip on a video or audio track of this timeline at a new start, overlaps allowed. Step
    /// "Move Clip"; duration; `ClipMoved` with the arguments.
    EditOutcome requestClipMove(const Uuid& clipID, const Uuid& toTrackID, const Rational& at);
    /// Moves one edge to `to`: trailing sets sourceOut = sourceIn + (to − start); leading advances
    /// sourceIn by to − start and starts the clip at `to`, keeping its end. Step "Trim Clip"; duration;
    /// `ClipResized`.
    EditOutcome requestClipResize(const Uuid& clipID, CoreMediaPlus::TrimEdge edge, const Rational& to);
    /// Enables or disables the clip. Step "Enable Clip" or "Disable Clip"; no event. Refused when the clip
    /// is unknown or already so.
    EditOutcome requestSetClipEnabled(const Uuid& clipID, bool enabled);

    // The primitives the clip edits' steps are made of: false, changing nothing, when a clip they need is
    // not in the store; they record nothing, send nothing and leave the duration alone.
    bool performClipRemove(const Uuid& clipID);
    /// Stores a clip built from the snapshot on the track, replacing any clip with its id; always true.
    bool performClipRestore(const ClipModel::Snapshot& snapshot, const Uuid& trackID);
    /// Cuts the clip at `at` (no range test); the right part is stored under `newClipID`.
    bool performClipSplit(const Uuid& clipID, const Uuid& newClipID, const Rational& at);
    /// Joins a cut again: the left clip takes back the right clip's length and the right clip goes.
    bool performClipUnsplit(const Uuid& originalID, const Uuid& splitID);
    bool performClipResize(const Uuid& clipID, CoreMediaPlus::TrimEdge edge, const Rational& to);
    /// Sets startTime, sourceIn and sourceOut, in that order.
    bool performClipRestoreTrim(const Uuid& clipID, const Rational& startTime, const Rational& sourceIn,
                                const Rational& sourceOut);
    /// Sets the clip's trackID, then its startTime.
    bool performClipMove(const Uuid& clipID, const Uuid& toTrack, const Rational& at);

    /// Inserts a new empty track named "V<n>" or "A<n>" (n = that kind's count + 1) at `at`, clamped to
    /// [0, count]. Step "Add Track"; `TrackAdded` with `at` as passed. Refused for subtitle tracks.
    EditOutcomeWith<Uuid> requestTrackInsert(std::int64_t at, CoreMediaPlus::TrackType type);
    /// Removes a video or audio track and every clip on it. Step "Remove Track"; duration; `TrackRemoved`.
    /// Undo brings the track back at its index (or last, when the list got shorter) with its name and
    /// settings, and its clips.
    EditOutcome requestTrackRemove(const Uuid& trackID);
    /// Inserts a track with default flags at `at`, clamped to [0, count]; false for subtitle.
    bool performTrackInsert(const Uuid& id, const std::string& name, CoreMediaPlus::TrackType type, std::int64_t at);
    /// Removes every track of that kind with the id (clips stay); false for subtitle.
    bool performTrackRemove(const Uuid& trackID, CoreMediaPlus::TrackType type);

    /// Replaces the whole timeline with the sequence: video, audio (with their mixer settings) and subtitle
    /// tracks (with their cues) and clips from its records, and nothing of the previous state survives (undo
    /// history, selection, markers, compound and multicam tables, groups and snap points are cleared).
    /// Publishes no event.
    void load(const ProjectModel::Sequence& from);
    /// The clip-store half of `load`: every clip record of every track record, later duplicates winning.
    void rebuildInternalState(const ProjectModel::Sequence& from);
    /// A new sequence record ("Exported", fresh id, no markers) of the video, audio and subtitle tracks, the
    /// clips by start, the audio tracks' solo, volume and pan and the subtitle cues in stored order; speeds
    /// written to the nearest 1/1,000,000.
    ProjectModel::Sequence exportToSequence() const;

    /// Cuts the clips across `at` on the target and sync-locked tracks, moves everything from `at` on
    /// there right by the new length, and adds the new clip at `at`. Step "Insert Edit"; duration;
    /// `ClipAdded`. Refused when sourceOut − sourceIn ≤ 0.
    EditOutcomeWith<Uuid> requestInsertEdit(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& at,
                                            const Rational& sourceIn, const Rational& sourceOut,
                                            const TrackIDSet& syncLockedTrackIDs);
    /// Clears [at, at + length) on the track (removing, trimming or cutting what lies there) and adds the
    /// new clip there. Step "Overwrite Edit"; duration; `ClipAdded`. Refused when sourceOut − sourceIn ≤ 0.
    EditOutcomeWith<Uuid> requestOverwriteEdit(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& at,
                                               const Rational& sourceIn, const Rational& sourceOut);
    /// Replaces the clip under `at` with the new material at that clip's start and moves the later clips of
    /// the target and sync-locked tracks by the difference in length (a closed span is cut out of the
    /// sync-locked tracks). Step "Ripple Overwrite"; duration; `ClipAdded`. With no clip under `at` it is
    /// `requestOverwriteEdit`. Refused when sourceOut − sourceIn ≤ 0.
    EditOutcomeWith<Uuid> requestRippleOverwrite(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& at,
                                                 const Rational& sourceIn, const Rational& sourceOut,
                                                 const TrackIDSet& syncLockedTrackIDs);
    /// The clips of the tracks that start at or after `rightOf`, by track then start.
    std::vector<ShiftCapture> captureClipsToShift(const Rational& rightOf, const TrackIDSet& onTracks) const;
    /// Per track, the clip strictly across `at`, with a fresh id for its right part.
    std::vector<SplitTarget> captureSplitTargets(const Rational& at, const TrackIDSet& onTracks) const;
    /// What an overwrite of `in` does to each clip of the track that overlaps it, by start; a clip that
    /// only touches the range is left alone. Nothing when a cut there cannot be formed (ClipCutting.h).
    std::optional<std::vector<OverwriteRemoval>> captureOverwriteRemovals(const CoreMediaPlus::TimeRange& in,
                                                                          const Uuid& onTrack) const;

    /// `requestClipDelete`, under its description and event.
    EditOutcome requestLift(const Uuid& clipID);
    /// Removes the clip and moves the clips from its end on, on its track and the sync-locked tracks, left
    /// by its length; the closed span is cut out of the sync-locked tracks. Step "Ripple Delete"; duration;
    /// `ClipRemoved`.
    EditOutcome requestRippleDelete(const Uuid& clipID, const TrackIDSet& syncLockedTrackIDs);
    /// Moves one edge and ripples by the distance δ it moves the clip's end: trailing to `to` (δ = to − end);
    /// leading keeps the start, advances sourceIn by δ = to − start and so moves the end by −δ. The clips
    /// from the old end on, on its track and the sync-locked tracks, move with the end; a closed span is cut
    /// out of the sync-locked tracks. Step "Ripple Trim"; duration; `ClipResized`.
    EditOutcome requestRippleTrim(const Uuid& clipID, CoreMediaPlus::TrimEdge edge, const Rational& to,
                                  const TrackIDSet& syncLockedTrackIDs);

    // Append, place on top, fit to fill, replace; roll, slip, slide; blade all, speed change and ramp.
    // Each returns a refusal with its reason when refused, having changed, recorded and sent nothing. Source ranges
    // must be non-empty: sourceOut > sourceIn. Every computed time must fit `Rational`; an edit whose
    // result would not is refused.

    /// Adds the clip on the track right after the latest clip end there (zero on an empty track), as
    /// `requestAddClip` does: one step "Add Clip", event `ClipAdded`.
    EditOutcomeWith<Uuid> requestAppendAtEnd(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& sourceIn,
                                             const Rational& sourceOut);
    /// Adds the clip at `at` on the first video track with no clip overlapping [at, at + length), making a
    /// new last video track ("Add Track", `TrackAdded`) when none is free.
    EditOutcomeWith<Uuid> requestPlaceOnTop(const Uuid& sourceAssetID, const Rational& at, const Rational& sourceIn,
                                            const Rational& sourceOut);
    /// Adds the clip at `at`, then gives it the speed (sourceOut − sourceIn) ÷ fillDuration with
    /// sourceOut = sourceIn + fillDuration exactly: steps "Add Clip" and "Speed Change", events `ClipAdded`
    /// and `ClipResized`. Refused when fillDuration ≤ 0 or the source range is empty.
    EditOutcomeWith<Uuid> requestFitToFill(const Uuid& sourceAssetID, const Uuid& trackID, const Rational& at,
                                           const Rational& sourceIn, const Rational& sourceOut,
                                           const Rational& fillDuration);
    /// Deletes the track's clip under the timeline playhead and adds a clip of the same place and length
    /// whose source frame at `sourcePlayheadTime` falls on the playhead: steps "Delete Clip" and
    /// "Add Clip", events `ClipRemoved` and `ClipAdded`. Refused when no clip lies under the playhead or
    /// the track is not a video or audio track of this timeline.
    EditOutcomeWith<Uuid> requestReplaceEdit(const Uuid& sourceAssetID, const Uuid& trackID,
                                             const Rational& sourcePlayheadTime, const Rational& timelinePlayheadTime);

    /// Moves the edit point between the two clips to `to`: the left clip's end and the right clip's start
    /// (its sourceIn following) go to `to`. Refused when either would be left with no length or the right
    /// one with a sourceIn below zero. Step "Roll Trim"; `ClipResized` for left, then right.
    EditOutcome requestRollTrim(const Uuid& leftClipID, const Uuid& rightClipID, const Rational& to);
    /// Adds `by` to the clip's sourceIn and sourceOut; it keeps its place. Step "Slip"; `ClipResized`.
    EditOutcome requestSlip(const Uuid& clipID, const Rational& by);
    /// Moves the clip by `by` with its source range; the left neighbour's sourceOut and the right
    /// neighbour's sourceIn and start follow (a neighbour id that names no clip is skipped). Refused when a
    /// neighbour would be left with no length or the right one with a sourceIn below zero. Step "Slide";
    /// one `ClipMoved` for the clip.
    EditOutcome requestSlide(const Uuid& clipID, const Rational& by, const std::optional<Uuid>& leftNeighborID,
                             const std::optional<Uuid>& rightNeighborID);

    /// Splits, with `requestClipSplit`, the clip covering `at` on each video track, then each audio
    /// track: one "Split Clip" step and `ClipSplit` event per cut. Done when at least one clip was cut.
    EditOutcome requestBladeAll(const Rational& at);
    /// Gives the clip a new constant speed and rescales its length to length × old ÷ new, rounded to the
    /// nearest 1/600 second (the current speed again keeps the length as it is). Refused for a speed that
    /// is not a finite number above zero, and when the new length would not fit or would round to zero.
    /// Step "Speed Change"; `ClipResized`.
    EditOutcome requestSpeedChange(const Uuid& clipID, double newSpeed);
    /// Sets (or, with nothing, clears) the clip's speed ramp; its length stays. Step "Speed Ramp";
    /// `ClipResized`.
    EditOutcome requestSetSpeedRamp(const Uuid& clipID, std::optional<CoreMediaPlus::TimeRemapCurve> curve);

    // Marker and subtitle edits
    // Each success records one undo step; none sends an event or changes the duration. A refusal says why,
    // having changed and recorded nothing. The steps find markers, tracks and cues by id when
    // they run (a cue step acts on the subtitle track that bears the id then, so after a track removal was
    // undone it acts on the restored track). Undoing a removal puts the marker, track or cue back at its
    // former place in its list, and brings a subtitle track back with its name, flags and cues.

    /// Appends a marker built from the arguments, unchecked. Step "Add Marker"; always succeeds. Redo
    /// appends the marker as it was built.
    Uuid requestAddMarker(const std::string& name, const Rational& at, MarkerType markerType,
                          TimelineMarker::Color color, const std::string& notes,
                          const std::optional<Uuid>& clipID = std::nullopt,
                          const std::optional<Rational>& duration = std::nullopt);
    /// Removes the first marker with the id. Step "Remove Marker"; refused when no marker has it.
    EditOutcome requestRemoveMarker(const Uuid& id);
    /// Appends a new empty subtitle track. Step "Add Subtitle Track"; always succeeds.
    Uuid requestAddSubtitleTrack(const std::string& name);
    /// The same under a given id (a redo of an earlier addition); none when a subtitle track has the id.
    EditOutcomeWith<Uuid> requestAddSubtitleTrack(const std::string& name, const Uuid& trackID);
    /// Removes the subtitle track with its cues. Step "Remove Subtitle Track"; refused for an unknown id.
    EditOutcome requestRemoveSubtitleTrack(const Uuid& trackID);
    /// Appends a cue built from the arguments, unchecked, to the first subtitle track with the id. Step
    /// "Add Subtitle"; none when no subtitle track has the id. With `cueID` the cue gets that id, and the
    /// edit is refused when a cue of any subtitle track has it already.
    EditOutcomeWith<Uuid> requestAddSubtitleCue(const Uuid& trackID, const std::string& text, const Rational& startTime,
                                                const Rational& endTime, const SubtitleStyle& style,
                                                const std::optional<Uuid>& cueID = std::nullopt);
    /// Removes the cue from the subtitle track. Step "Remove Subtitle"; refused when the track or the cue
    /// is unknown.
    EditOutcome requestRemoveSubtitleCue(const Uuid& trackID, const Uuid& cueID);

    // Compound and multicam clips
    // A compound or multicam clip stands in its timeline as an ordinary placeholder clip whose
    // sourceAssetID is the id of its model in `compoundClips` or `multicamClips`. A refusal says why,
    // having changed, recorded and sent nothing. Copies of clips keep every field (speed, ramp,
    // enabled flag) but their id.

    using ClipIDSet = std::set<Uuid>;

    /// Packs clips of one track into a new compound (ids naming no clip are ignored): copies of them go on
    /// the first video track of a new nested timeline, at their offsets from the earliest start, and a
    /// placeholder on their track covers [earliest start, latest end) with source range [0, span). A packed
    /// placeholder's compound stays in this table and names the copy as its clip. Step "Create Compound
    /// Clip"; duration; no event here (the nested timeline records "Add Track" and one "Add Clip" per copy
    /// and publishes their events). Refused when no id names a clip or the clips lie on several tracks.
    EditOutcomeWith<Uuid> requestCreateCompoundClip(const ClipIDSet& clipIDs);
    /// Puts the compound back in place of its placeholder: the clips of every nested track that the
    /// placeholder's source range shows, cut to that range, each with a new id, at the placeholder's start
    /// plus their offset into the range. The first nested video track comes back on the placeholder's track;
    /// every other nested track with clips to bring comes back on the first track of its kind that is
    /// neither taken by this flatten nor holding a clip across the placeholder's span, or on a new track
    /// of its kind appended for it. Compounds and multicams of the brought clips come into this timeline's
    /// tables. Step "Flatten Compound Clip"; duration; no event. Refused for the reason `flattenRefusal` gives.
    EditOutcome requestFlattenCompoundClip(const Uuid& compoundClipID);
    /// Why flattening the compound with that id would be refused, in a sentence; nothing when it would go
    /// through.
    std::optional<std::string> flattenRefusal(const Uuid& compoundClipID) const;
    /// True when the clip exists and its sourceAssetID is a key of `compoundClips`.
    bool isCompoundClip(const Uuid& clipID) const;
    /// The nested timeline of the compound the clip stands for; null when the clip or compound is missing. A const
    /// timeline hands it out const, as its own tracks.
    std::shared_ptr<const TimelineModel> nestedTimeline(const Uuid& clipID) const;
    std::shared_ptr<TimelineModel> nestedTimeline(const Uuid& clipID) {
        return std::const_pointer_cast<TimelineModel>(std::as_const(*this).nestedTimeline(clipID));
    }

    /// A new multicam ("Multicam", angle 0 active, no switches) with a placeholder on the track (unchecked)
    /// at `at` with source range [0, duration). Step "Create Multicam Clip"; duration; `ClipAdded`. Refused
    /// for no angles, a duration not above zero, or an end that does not fit `Rational`.
    EditOutcomeWith<Uuid> requestCreateMulticamClip(const std::vector<MulticamAngle>& angles, const Uuid& trackID,
                                                    const Rational& at, const Rational& duration);
    /// Shows the angle from `at` on (replacing a switch at that very time), or with no time makes it the
    /// angle before the first switch. Step "Switch Angle" (also when nothing changes); no event. Refused when
    /// the clip is no multicam placeholder, the index names no angle, or the time is invalid.
    EditOutcome requestSwitchAngle(const Uuid& clipID, std::int64_t angleIndex, const std::optional<Rational>& at);
    /// True when the clip exists and its sourceAssetID is a key of `multicamClips`.
    bool isMulticamClip(const Uuid& clipID) const;
    /// The multicam the clip stands for; null when the clip or the model is missing.
    std::shared_ptr<MulticamClipModel> multicamModel(const Uuid& clipID) const;

private:
    template <class T>
    void replaceAndAnnounce(T& field, T value, Property property);
    /// `storeClip` without its announcement, for a load that announces its clips once.
    void fileClip(std::shared_ptr<ClipModel> clip);

    /// Whether clips now end later than the duration limit allows and later than `endBefore`.
    bool overrunsDurationLimit(const std::optional<Rational>& endBefore) const;
    /// For the requests made of several steps: a refusal, counted, when a clip ending at `end` would take the
    /// timeline beyond its duration limit; done otherwise.
    EditOutcome refusesClipEnd(const Rational& end);

    // One walk for the const and the mutable timeline: `Self` decides whether the tracks come out const.
    template <class Self, class Visit>
    static void visitMediaTracksOf(Self& self, Visit&& visit) {
        for (const auto& track : self.videoTracks()) visit(track);
        for (const auto& track : self.audioTracks()) visit(track);
    }
    template <class Self, class Visit>
    static bool visitMediaTrackOf(Self& self, const Uuid& trackID, Visit&& visit) {
        bool found = false;
        visitMediaTracksOf(self, [&](const auto& track) {
            if (found || track->id() != trackID) return;
            found = true;
            visit(track);
        });
        return found;
    }

    VideoTracks videoTracks_;
    AudioTracks audioTracks_;
    Rational duration_;
    std::optional<Rational> durationLimit_;
    std::uint64_t durationLimitRefusals_ = 0;
    CoreMediaPlus::SelectionState selection_;
    CompoundClips compoundClips_;
    MulticamClips multicamClips_;
    SubtitleTracks subtitleTracks_;
    TimelineUndoManager undoManager_;
    GroupsModel groupsModel_;
    SnapModel snapModel_;
    TimelineEventBus events_;
    MarkerManager markerManager_;
    ClipStore allClips_;
    mutable Platform::Core::Signal<> clipWritten_;
    TrackClipIndex clipIndex_;
    CutFollower cutFollower_;
    std::function<Rational()> timecodeRate_;
    mutable Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
