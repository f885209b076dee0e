#pragma once
// The media bin as the interchange writers look assets up in it: every item of every folder, depth
// first (a folder's own items before its subfolders'), and the first item with an id; and the bin item
// an imported media reference becomes, its path kept where the load looks for it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Dates.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/MediaBinModel.h"

namespace InterchangeKit {

std::vector<const ProjectModel::BinItemData*> flattenBin(const ProjectModel::MediaBinModel& bin);

/// The first of `items` whose id is `id`, or null.
const ProjectModel::BinItemData* findBinItem(const std::vector<const ProjectModel::BinItemData*>& items,
                                             const Platform::Core::Uuid& id);

/// The bin item of media a list or document names by `reference` (a path or "file:" URL): a local path
/// in `originalPath`, a relative one (no leading "/", no scheme or drive) in `relativePath` instead, so a
/// load finds that media beside the file; another scheme's URL names no file.
ProjectModel::BinItemData importedBinItem(const Platform::Core::Uuid& id, std::string name, std::string_view reference,
                                          std::optional<CoreMediaPlus::Rational> duration,
                                          Platform::Core::Dates::TimePoint now);

}  // namespace InterchangeKit
