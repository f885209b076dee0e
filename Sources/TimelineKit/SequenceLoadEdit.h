#pragma once
// Loading a sequence into the timeline as an edit the user can undo, as an import does.

#include <string>

#include "ProjectModel/Sequence.h"
#include "TimelineKit/TimelineModel.h"

namespace TimelineKit {

/// Replaces the timeline's video and audio tracks and every clip with the video and audio track records
/// of the sequence, as one undo step `description` whose undo brings back the previous tracks (the same
/// objects) and clips (as they were, under their ids). Unlike `TimelineModel::load`, the rest of the timeline stays
/// (subtitle tracks, markers, groups, the undo history). Clears the selection and recomputes the duration; sends no
/// event. Main executor only.
void requestLoadSequence(TimelineModel& timeline, const ProjectModel::Sequence& from, std::string description);

}  // namespace TimelineKit
