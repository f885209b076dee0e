/*
 * Makes assets that name one file on disk share a single id. reuseImportedFiles maps canonical
 * paths to ids, starting with the engine's assets, filters the plan's assets against that map, and
 * then applies the resulting replacements to the clips and, through renameInBin, to the bin. The
 * plan is changed in place.
 */
#include "OrvantaAPI/Persistence/SameFileReuse.h"

#include <set>
#include <system_error>

namespace OrvantaAPI {

namespace fs = std::filesystem;
using Platform::Core::Uuid;

namespace {

/// The file's one name (links and "." or ".." resolved); empty when it cannot be found.
fs::path identityOf(const fs::path& file) {
    // The error_code overload reports a missing file as an error instead of throwing.
    std::error_code error;
    auto canonical = fs::canonical(file, error);
    return error ? fs::path() : canonical;
}

// The set of seen ids is shared by the whole recursion, so the first item met with an id stays and
// later ones are dropped, even in other folders.
void renameInBin(ProjectModel::MediaBinModel& folder, const std::map<Uuid, Uuid>& replaced, std::set<Uuid>& seen) {
    std::vector<ProjectModel::BinItemData> kept;
    for (auto& item : folder.items) {
        if (const auto to = replaced.find(item.id); to != replaced.end()) item.id = to->second;
        if (seen.insert(item.id).second) kept.push_back(std::move(item));
    }
    folder.items = std::move(kept);
    for (auto& subfolder : folder.subfolders) renameInBin(subfolder, replaced, seen);
}

}  // namespace

std::map<Uuid, Uuid> reuseImportedFiles(ProjectRestorePlan& plan,
                                        const std::vector<std::pair<Uuid, fs::path>>& imported) {
    std::map<fs::path, Uuid> byFile;
    for (const auto& [id, file] : imported)
        if (auto identity = identityOf(file); !identity.empty()) byFile.emplace(std::move(identity), id);

    std::map<Uuid, Uuid> replaced;
    std::vector<MediaManager::ImportedAsset> kept;
    for (auto& asset : plan.assets) {
        auto identity = identityOf(asset.url);
        // A file that cannot be resolved has no identity to compare, so its asset keeps its own
        // id.
        if (identity.empty()) {
            kept.push_back(std::move(asset));
            continue;
        }
        // If the engine has the file as A and the plan names it as B, emplace finds A, and B is
        // dropped and recorded as B to A. A new file is registered here, so a later plan asset can
        // match it.
        const auto [known, isNew] = byFile.emplace(std::move(identity), asset.id);
        if (isNew || known->second == asset.id) {
            kept.push_back(std::move(asset));
        } else {
            replaced.emplace(asset.id, known->second);
        }
    }
    plan.assets = std::move(kept);
    // Without replacements, the clips and the bin stay untouched.
    if (replaced.empty()) return replaced;

    for (auto& sequence : plan.project.sequences)
        for (auto& track : sequence.tracks)
            for (auto& clip : track.clips)
                if (const auto to = replaced.find(clip.sourceAssetID); to != replaced.end())
                    clip.sourceAssetID = to->second;
    std::set<Uuid> seen;
    renameInBin(plan.project.bin, replaced, seen);
    return replaced;
}

}  // namespace OrvantaAPI
