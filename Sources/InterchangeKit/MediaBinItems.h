#pragma once
// The media bin as the interchange writers look assets up in it: every item of every folder, depth
// first (a folder's own items before its subfolders'), and the first item with an id.

#include <vector>

#include "Platform/Core/Uuid.h"
#include "ProjectModel/MediaBinModel.h"

namespace InterchangeKit {

std::vector<const ProjectModel::BinItemData*> flattenBin(const ProjectModel::MediaBinModel& bin);

/// The first of `items` whose id is `id`, or null.
const ProjectModel::BinItemData* findBinItem(const std::vector<const ProjectModel::BinItemData*>& items,
                                             const Platform::Core::Uuid& id);

}  // namespace InterchangeKit
