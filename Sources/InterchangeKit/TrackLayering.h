#pragma once
// A timeline track cannot show two clips at once, but another editor's file can place them so (connected
// clips of different parents on one lane number, events of one channel that overlap). The clips of each
// track are spread over as many tracks as they need: in order of start, each clip goes to the first of
// them where it overlaps nothing, a new track of the same kind right after the others when none is free.
// New tracks are named by the next number of their kind that no track has ("V3" beside "V1" and "V2").

#include <vector>

#include "ProjectModel/TrackData.h"

namespace InterchangeKit {

void separateOverlappingClips(std::vector<ProjectModel::TrackData>& tracks);

}  // namespace InterchangeKit
