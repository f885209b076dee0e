#include "InterchangeKit/MediaBinItems.h"

namespace InterchangeKit {

namespace {

void collect(const ProjectModel::MediaBinModel& folder, std::vector<const ProjectModel::BinItemData*>& into) {
    for (const auto& item : folder.items) into.push_back(&item);
    for (const auto& subfolder : folder.subfolders) collect(subfolder, into);
}

}  // namespace

std::vector<const ProjectModel::BinItemData*> flattenBin(const ProjectModel::MediaBinModel& bin) {
    std::vector<const ProjectModel::BinItemData*> items;
    collect(bin, items);
    return items;
}

const ProjectModel::BinItemData* findBinItem(const std::vector<const ProjectModel::BinItemData*>& items,
                                             const Platform::Core::Uuid& id) {
    for (const auto* item : items)
        if (item->id == id) return item;
    return nullptr;
}

}  // namespace InterchangeKit
