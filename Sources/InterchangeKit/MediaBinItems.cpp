/*
 * Flattens a bin's folder tree into a list of pointers, searches such a list by id, and builds the
 * bin item for an imported reference. The pointers refer to the caller's bin, so the list may be
 * used only while that bin lives and its item and folder vectors stay unchanged.
 */
#include "InterchangeKit/MediaBinItems.h"

#include "InterchangeKit/InterchangeText.h"

namespace InterchangeKit {

namespace {

void collect(const ProjectModel::MediaBinModel& folder, std::vector<const ProjectModel::BinItemData*>& into) {
    // Own items go in before the recursion, which decides the item findBinItem meets first when an
    // id occurs twice.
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

ProjectModel::BinItemData importedBinItem(const Platform::Core::Uuid& id, std::string name, std::string_view reference,
                                          std::optional<CoreMediaPlus::Rational> duration,
                                          Platform::Core::Dates::TimePoint now) {
    // A refused reference becomes an empty path, and the item is still created, with both path
    // fields empty.
    const auto path = localPathFromReference(reference).value_or("");
    // The colon is sought in the raw reference, so a drive path or "file:" URL is not relative:
    // "clips/a.mov" is, "C:\a.mov" is not.
    const bool relative = !path.empty() && path.front() != '/' && reference.find(':') == std::string_view::npos;
    return ProjectModel::BinItemData(id, std::move(name), relative ? path : "", relative ? "" : path, std::nullopt,
                                     duration, std::nullopt, std::nullopt, now);
}

}  // namespace InterchangeKit
