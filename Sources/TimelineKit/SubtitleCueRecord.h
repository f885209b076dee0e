#pragma once
// A live subtitle cue and its stored record (the project file's form, which also carries cues in commands).
// The two style enumerations have the same cases in the same order.
#include "ProjectModel/SubtitleCueData.h"
#include "TimelineKit/SubtitleCue.h"

namespace TimelineKit {

ProjectModel::SubtitleCueData subtitleCueRecord(const SubtitleCue& cue);
SubtitleCue liveSubtitleCue(const ProjectModel::SubtitleCueData& record);

}  // namespace TimelineKit
