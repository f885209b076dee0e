#pragma once
// SubtitleTrackModel: a subtitle track of the timeline and its cues in stored (insertion) order. It
// holds no clips and the clip store knows nothing of it. Subtitle tracks and cues are added and removed
// with undo by the timeline's subtitle edits; cues are changed in place, without undo, by `updateCue`.
// The mute and lock flags are only shown; nothing here reads them.
//
// Observation: as every track (see TrackModel); `cues` announces on every addition and removal and once per
// field an update writes. Main executor only.

#include "TimelineKit/SubtitleCue.h"
#include "TimelineKit/TrackModel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TimelineKit {

class SubtitleTrackModel : public TrackModel {
    struct CreationToken {};

public:
    /// A track that is neither muted nor locked, with no cues.
    static std::shared_ptr<SubtitleTrackModel> create(Uuid id, std::string name);

    SubtitleTrackModel(CreationToken, Uuid id, std::string name);

    const std::vector<SubtitleCue>& cues() const { return cues_; }

    /// All cues by start time, stable (cues starting together keep their stored order).
    std::vector<SubtitleCue> sortedCues() const;
    /// The first cue in stored order with startTime ≤ time < endTime.
    std::optional<SubtitleCue> cue(const Rational& at) const;

    /// Appends the cue (duplicate ids and overlaps are not checked).
    void addCue(SubtitleCue cue);
    /// Removes and returns the first cue with the id; none, and no announcement, when there is none.
    std::optional<SubtitleCue> removeCue(const Uuid& id);
    /// Inserts the cue at `index`, or appends it when the list is shorter (undo of a removal).
    void insertCue(SubtitleCue cue, std::size_t index);
    /// The stored position of the first cue with the id.
    std::optional<std::size_t> indexOfCue(const Uuid& id) const;
    /// Replaces the given fields of the first cue with the id, in the order text, start, end, style; the
    /// cue keeps its place. Nothing relates the new times to each other or to other cues.
    void updateCue(const Uuid& id, std::optional<std::string> text, std::optional<Rational> startTime,
                   std::optional<Rational> endTime, std::optional<SubtitleStyle> style);

private:
    std::vector<SubtitleCue> cues_;
};

}  // namespace TimelineKit
