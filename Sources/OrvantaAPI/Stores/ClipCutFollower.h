#pragma once
// What a cut of a clip carries over outside the timeline, so that both parts look as the clip did:
// - the right part gets a copy of the clip's effect stack (new effect ids, the stack's switch, every
//   parameter) with each keyframe moved back by the cut's offset into the clip, since keyframe times count
//   from the clip's start: at every frame the right part evaluates its effects as the clip did there;
// - every transition on the clip's right edge (the other clip starts at or after the cut; when the other
//   clip is gone, a transition whose outgoing clip A is the cut clip) moves to the right part; a transition
//   on the left edge stays with the left part, which keeps the clip's id.
// Undoing removes the right part's stack and moves those transitions back, so one undo restores the clip
// exactly. The steps reach the engine weakly and fail once it is gone.
#include <memory>

#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class OrvantaEngine;

TimelineKit::TimelineModel::CutFollower makeClipCutFollower(std::weak_ptr<OrvantaEngine> engine);

}  // namespace OrvantaAPI
