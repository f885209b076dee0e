#pragma once
// InterchangeAPI: exchanging the timeline with other editors as EDL and FCPXML.
//
// Exports take the live timeline as a sequence and write it with the engine's imported media and the
// media imports named but did not find as the bin (InterchangeMedia), so every clip's reel, name and
// file path reach the file whether or not its media is on this disk. Frame rates are given as frames per
// second and taken exactly (24 is 24/1, 29.97 is 30000/1001). File exports write atomically, as UTF-8.
//
// Imports read text or a local regular file (at most 64 MiB) and refuse malformed input with the
// readers' errors (EDLImportError, FCPXMLImportError) or the file's (Platform::Core::FileError), before
// anything changes. The "ToProject" forms convert the FCPXML records into a project with one sequence
// and a bin item per asset. The "AndLoad" forms (FCPXML and EDL) then load that sequence into the
// timeline, replacing its video and audio tracks and its markers as one undo step ("Import FCPXML",
// "Import EDL"), and register the media of every bin item found on disk — at the source path, or beside
// the document for a relative source — under the item's id, so those clips play; a file the engine has
// imported already keeps its asset (SameFileReuse.h). Media not found is listed, not fatal, and so is
// what the reader noticed without refusing the file (its diagnostics). The engine's project document is
// left as it is. An FCPXML export after an FCPXML load keeps that file's start timecode and its
// drop-frame format. Lists count sources by their media's start timecode: a list's load takes each found
// file's off the sources of its clips, and an EDL export adds it back (SourceTimecode.h).
//
// Main executor only; probing media runs on the facade's worker.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "InterchangeKit/EDLDocument.h"
#include "InterchangeKit/ImportedProject.h"
#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Stores/ImportedAssetTables.h"
#include "OrvantaAPI/Persistence/ProjectRestore.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

class InterchangeMedia;

class InterchangeAPI {
public:
    using RegisterAssets = std::function<void(const std::vector<MediaManager::ImportedAsset>&)>;

    /// What an "AndLoad" import did: the project it made and the bin items whose media was not found.
    struct LoadedImport {
        ProjectModel::Project project;
        std::vector<ProjectRestorePlan::MissingMedia> missingMedia;
        /// What the reader noticed and the timeline does not show, one line each for the user.
        std::vector<std::string> diagnostics;
    };

    InterchangeAPI(TimelineKit::TimelineModel& timeline, const ImportedAssetTables& assets,
                   const MediaManager::AssetImporter& importer, RegisterAssets registerAssets);
    ~InterchangeAPI();
    InterchangeAPI(const InterchangeAPI&) = delete;
    InterchangeAPI& operator=(const InterchangeAPI&) = delete;

    /// The timeline as FCPXML 1.11 in an event "Export" (the project name does not reach the text).
    std::string exportFCPXML(const std::string& projectName, double frameRate) const;
    void exportFCPXMLToFile(const std::filesystem::path& url, const std::string& projectName, double frameRate) const;
    InterchangeKit::ImportedProject importFCPXML(const std::string& xmlString) const;
    InterchangeKit::ImportedProject importFCPXMLFromFile(const std::filesystem::path& url) const;
    ProjectModel::Project importFCPXMLToProject(const std::string& xmlString) const;
    ProjectModel::Project importFCPXMLFileToProject(const std::filesystem::path& url) const;
    Platform::Core::Task<LoadedImport> importFCPXMLAndLoad(std::string xmlString);
    Platform::Core::Task<LoadedImport> importFCPXMLFileAndLoad(std::filesystem::path url);

    /// The timeline's first video and audio tracks as an EDL; drop-frame applies at 29.97 and 59.94 only.
    std::string exportEDL(const std::string& title, double frameRate, bool dropFrame) const;
    void exportEDLToFile(const std::filesystem::path& url, const std::string& title, double frameRate,
                         bool dropFrame) const;
    /// The drop-frame flag is the text's own FCM line's; the argument is not used.
    InterchangeKit::EDLDocument importEDL(const std::string& edlString, double frameRate, bool dropFrame) const;
    InterchangeKit::EDLDocument importEDLFromFile(const std::filesystem::path& url, double frameRate,
                                                  bool dropFrame) const;
    /// Reads the list at `frameRate` and loads its sequence (see above).
    Platform::Core::Task<LoadedImport> importEDLAndLoad(std::string edlString, double frameRate);
    Platform::Core::Task<LoadedImport> importEDLFileAndLoad(std::filesystem::path url, double frameRate);

    /// Interchange files are small; a larger one is refused before it is read.
    static constexpr std::size_t maxFileBytes = 64u << 20;

private:
    /// What one "AndLoad" form hands to `load`.
    struct Import {
        ProjectModel::Project project;
        std::filesystem::path folder;  ///< where relative sources are looked for
        std::vector<std::string> diagnostics;
        std::vector<std::pair<Platform::Core::Uuid, std::string>> reels;
        std::string description;  ///< the undo step's
        /// A list's: the rate its sources are counted at by their media's timecode (see SourceTimecode.h).
        std::optional<CoreMediaPlus::Rational> sourceTimecodeRate{};
    };
    /// Takes the start timecode of each file a list's clips play off their sources, counted at `rate`.
    void countSourcesFromFileStarts(ProjectRestorePlan& plan,
                                    const std::vector<std::pair<Platform::Core::Uuid, std::string>>& startTimecodes,
                                    const CoreMediaPlus::Rational& rate) const;
    /// Where the first frame of each file remembered with a start timecode lies on a list's source count at
    /// `rate`, by asset id.
    std::map<Platform::Core::Uuid, CoreMediaPlus::Rational> sourceTimecodeStarts(
        const CoreMediaPlus::Rational& rate) const;
    Platform::Core::Task<LoadedImport> load(Import import);
    Platform::Core::Task<LoadedImport> loadEDL(InterchangeKit::EDLDocument document, std::filesystem::path folder);
    Platform::Core::Task<LoadedImport> loadFCPXML(InterchangeKit::ImportedProject imported,
                                                  std::filesystem::path folder);

    /// The start timecode and drop-frame format of the FCPXML file last loaded.
    struct SequenceTimecode {
        CoreMediaPlus::Rational start;
        bool dropFrame = false;
    };
    std::optional<SequenceTimecode> loadedTimecode_;

    TimelineKit::TimelineModel& timeline_;
    const ImportedAssetTables& assets_;
    std::unique_ptr<InterchangeMedia> media_;
    const MediaManager::AssetImporter& importer_;
    RegisterAssets registerAssets_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

}  // namespace OrvantaAPI
