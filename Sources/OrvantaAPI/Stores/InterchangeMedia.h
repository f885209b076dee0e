#pragma once
// InterchangeMedia: what EDL and FCPXML imports said about their media beyond what the engine's imported
// assets hold — the items whose media was not found (a conform's lists usually name media of another
// site), with their names and original paths, and the reel each asset came with — so that an export
// gives every clip back its name, reel and path whether or not its media is on this disk, and the start
// timecode of each file found, so a list written back counts sources as the list read did. In memory only,
// like the imported assets; entries are replaced by id, never removed.
//
// Main executor only.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "Platform/Core/Uuid.h"
#include "ProjectModel/BinItemData.h"
#include "ProjectModel/MediaBinModel.h"

namespace OrvantaAPI {

class InterchangeMedia {
public:
    /// Keeps the items of an import whose media was not found.
    void rememberOffline(const std::vector<ProjectModel::BinItemData>& items);
    /// Keeps the reels of an import's assets.
    void rememberReels(const std::vector<std::pair<Platform::Core::Uuid, std::string>>& reels);
    /// Keeps the start timecode each found file tags its first frame with, as written (SourceTimecode.h).
    void rememberStartTimecodes(const std::vector<std::pair<Platform::Core::Uuid, std::string>>& timecodes);

    /// The bin the writers look names and paths up in: every imported asset (its own name, its file), then
    /// every offline item that no imported asset has taken over since (a relink, a later import).
    ProjectModel::MediaBinModel exportBin(const ImportedAssetTables& imported) const;
    const std::map<Platform::Core::Uuid, std::string>& reels() const { return reels_; }
    const std::map<Platform::Core::Uuid, std::string>& startTimecodes() const { return startTimecodes_; }

private:
    std::map<Platform::Core::Uuid, ProjectModel::BinItemData> offline_;
    std::map<Platform::Core::Uuid, std::string> reels_;
    std::map<Platform::Core::Uuid, std::string> startTimecodes_;
};

}  // namespace OrvantaAPI
