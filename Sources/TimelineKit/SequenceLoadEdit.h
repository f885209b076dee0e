#pragma once
// Loading a sequence into the timeline as an edit the user can undo, as an import does.

#include <string>

#include "ProjectModel/Sequence.h"
#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {

/// Replaces the timeline's video and audio tracks, every clip and every marker with the video and audio
/// track records and the markers of the sequence, as one undo step `description` whose undo brings back the
/// previous tracks (the same objects), clips (as they were, under their ids) and markers. Unlike
/// `TimelineModel::load`, the rest of the timeline stays (subtitle tracks, groups, the undo history). Clears the
/// selection and recomputes the duration; sends no event. Main executor only.
void requestLoadSequence(TimelineModel& timeline, const ProjectModel::Sequence& from, std::string description);

}  // namespace TimelineKit
