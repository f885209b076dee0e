#pragma once
// The live clip a persisted clip record stands for, on the given track: what every sequence load builds.

#include <memory>

#include "ProjectModel/ClipData.h"
#include "TimelineKit/ClipModel.h"

namespace TimelineKit {

std::shared_ptr<ClipModel> liveClip(const ProjectModel::ClipData& record, const Uuid& trackID);

}  // namespace TimelineKit
