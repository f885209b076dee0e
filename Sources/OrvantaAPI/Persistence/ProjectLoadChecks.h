#pragma once
// A project read from a file is held to the limits every command keeps (EditLimits, and the effect catalogue's
// own) before it becomes the work: the file may have been written by hand or by another program, and what a
// command would refuse must not reach the timeline by this road either.
//
// Refused — the load fails with a ProjectModel::KeyPathError "<key path>: <rule>" and the open work stays as it
// was — are values no road of the editor makes: a frame rate outside 1 to 240 per second; a clip starting before
// zero or beyond 100 hours, a source range that does not end after it starts, a speed the speed change refuses;
// a marker, keyframe or cue time beyond 100 hours; a transition of no, negative or unrepresentable length; a
// subtitle font size beyond the limit; and two clips, tracks, effects, markers, transitions, cues or bin items
// under one id (the timeline would keep one of them and silently lose the other).
//
// Left out or brought within range, each listed in the load report, are items the editor itself may have saved,
// so that the rest of the work still opens: a transition naming a clip its sequence does not hold (a deleted
// clip's transition stays stored); a cue that does not end after it starts (a SubRip import keeps such cues);
// an effect parameter a built-in effect does not have, or a value of another kind than the parameter's (left
// out: the effect uses its default); a number beyond the parameter's range (brought to the nearest end of it).
//
// Every sequence is checked, not only the one the timeline shows: the others are saved back as they are.
#include <string>
#include <vector>

#include "ProjectModel/Project.h"

namespace OrvantaAPI {

/// What a load left out or changed, one line per item, each beginning with the item's key path.
using ProjectLoadReport = std::vector<std::string>;

/// Holds `project` to the limits above, changing it where the report says; runs on any thread.
ProjectLoadReport holdToEditLimits(ProjectModel::Project& project);

}  // namespace OrvantaAPI
