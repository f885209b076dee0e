/*
 * Turns the live timeline into FCPXML or EDL text and loads such text back into it. Each loading
 * form parses first, packs the result into an `Import` and hands it to `load`, which probes media
 * on the worker and then applies everything on the main executor. What the timeline itself does
 * not carry (reels, start timecodes, offline media) is remembered in `media_`, and the exports
 * read it back from there. `loadedTimecode_` does the same for the start of an FCPXML sequence.
 */
#include "OrvantaAPI/Facades/InterchangeAPI.h"

#include <exception>
#include <map>
#include <optional>
#include <set>

#include "InterchangeKit/EDLExporter.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLExporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "InterchangeKit/FrameRate.h"
#include "InterchangeKit/SourceTimecode.h"
#include "OrvantaAPI/Persistence/SameFileReuse.h"
#include "OrvantaAPI/Stores/InterchangeMedia.h"
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RegularFile.h"
#include "Platform/Media/StartTimecode.h"
#include "TimelineKit/SequenceLoadEdit.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;
using CoreMediaPlus::Rational;

namespace {

Rational exactRate(double framesPerSecond) { return InterchangeKit::frameRateFromFramesPerSecond(framesPerSecond); }

// Only the frame rate comes from the caller; the picture and audio parameters are those of the HD
// defaults, whatever the timeline holds.
ProjectModel::ProjectSettings exportSettings(double frameRate) {
    const auto& hd = ProjectModel::ProjectSettings::defaultHD();
    return ProjectModel::ProjectSettings(hd.videoParams, hd.audioParams, exactRate(frameRate));
}

// The limit is 64 << 20 = 67,108,864 bytes, and both file formats go through here so that it holds
// for each.
std::string readInterchangeFile(const fs::path& url) {
    return Platform::Core::readRegularFile(url, InterchangeAPI::maxFileBytes);
}

/// The start timecode of every file the plan's first sequence plays that tags one: the files the plan found
/// and the engine's files its clips reuse. Reads the files (run it off the main executor); a file that cannot
/// be read now tags nothing.
std::vector<std::pair<Platform::Core::Uuid, std::string>> startTimecodesOfFiles(
    const ProjectRestorePlan& plan, const std::vector<std::pair<Platform::Core::Uuid, fs::path>>& imported) {
    // The engine may hold many files the sequence never uses, so its assets are filtered by the
    // ids the clips play, while those the plan found are all read. If the plan found A, the engine
    // holds B and C, and the clips play A and B, then C is not opened.
    std::set<Platform::Core::Uuid> played;
    if (!plan.project.sequences.empty())
        for (const auto& track : plan.project.sequences.front().tracks)
            for (const auto& clip : track.clips) played.insert(clip.sourceAssetID);
    std::vector<std::pair<Platform::Core::Uuid, fs::path>> files;
    for (const auto& asset : plan.assets) files.emplace_back(asset.id, asset.url);
    for (const auto& [id, url] : imported)
        if (played.contains(id)) files.emplace_back(id, url);
    std::vector<std::pair<Platform::Core::Uuid, std::string>> timecodes;
    for (const auto& [id, url] : files) {
        try {
            // Files without a tag get no entry, so later steps leave their sources as they are.
            if (auto timecode = Platform::Media::startTimecode(url); !timecode.empty())
                timecodes.emplace_back(id, std::move(timecode));
        } catch (const std::exception&) {
            // Gone or unreadable since it was probed: it plays nothing, and its sources stay as the list wrote them.
        }
    }
    return timecodes;
}

/// The frame rate of the asset `id` the plan found or the engine holds.
std::optional<Rational> mediaFrameRate(const ProjectRestorePlan& plan, const ImportedAssetTables& assets,
                                       const Platform::Core::Uuid& id) {
    // The plan is searched first because its assets are not registered with the engine until later
    // in `load`.
    for (const auto& asset : plan.assets)
        if (asset.id == id) return asset.frameRate;
    const auto asset = assets.importedAsset(id);
    return asset ? asset->frameRate : std::nullopt;
}

}  // namespace

InterchangeAPI::InterchangeAPI(TimelineKit::TimelineModel& timeline, const ImportedAssetTables& assets,
                               const MediaManager::AssetImporter& importer, RegisterAssets registerAssets)
    : timeline_(timeline),
      assets_(assets),
      media_(std::make_unique<InterchangeMedia>()),
      importer_(importer),
      registerAssets_(std::move(registerAssets)),
      worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

// Stops the worker while the other members still exist, since member destruction starts only after
// this body.
InterchangeAPI::~InterchangeAPI() { worker_->shutdown(); }

std::string InterchangeAPI::exportFCPXML(const std::string&, double frameRate) const {
    InterchangeKit::FCPXMLExporter exporter;
    // Empty until an FCPXML load has completed; the exporter then keeps its own default start and
    // format.
    if (loadedTimecode_) {
        exporter.timecodeStart = loadedTimecode_->start;
        exporter.dropFrameTimecode = loadedTimecode_->dropFrame;
    }
    return exporter.exportSequence(timeline_.exportToSequence(), exportSettings(frameRate), media_->exportBin(assets_));
}

void InterchangeAPI::exportFCPXMLToFile(const fs::path& url, const std::string& projectName, double frameRate) const {
    // The whole text is built before the write begins, so an export that throws leaves the file at
    // `url` untouched.
    Platform::Core::AtomicFile::write(url, exportFCPXML(projectName, frameRate));
}

InterchangeKit::ImportedProject InterchangeAPI::importFCPXML(const std::string& xmlString) const {
    return InterchangeKit::FCPXMLImporter().parse(xmlString);
}

InterchangeKit::ImportedProject InterchangeAPI::importFCPXMLFromFile(const fs::path& url) const {
    return InterchangeKit::FCPXMLImporter().parse(readInterchangeFile(url));
}

ProjectModel::Project InterchangeAPI::importFCPXMLToProject(const std::string& xmlString) const {
    return importFCPXML(xmlString).toProject();
}

ProjectModel::Project InterchangeAPI::importFCPXMLFileToProject(const fs::path& url) const {
    return importFCPXMLFromFile(url).toProject();
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::importFCPXMLAndLoad(std::string xmlString) {
    // Parsed before the first suspension: a malformed document fails here and changes nothing.
    co_return co_await loadFCPXML(importFCPXML(xmlString), fs::path());
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::importFCPXMLFileAndLoad(fs::path url) {
    // The path is made absolute first, so that a bare file name still yields a folder to look for
    // relative sources in.
    co_return co_await loadFCPXML(importFCPXMLFromFile(url), fs::absolute(url).parent_path());
}

// FCPXML passes no reels and no source timecode rate, so `load` skips the shift of clip sources
// that lists get.
Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::loadFCPXML(InterchangeKit::ImportedProject imported,
                                                                              fs::path folder) {
    const SequenceTimecode timecode{imported.timecodeStart, imported.dropFrame};
    // A named argument: g++ 12 destroys a braced temporary handed to a coroutine twice.
    Import import{imported.toProject(), std::move(folder), imported.diagnostics, {}, "Import FCPXML", std::nullopt};
    auto loaded = co_await load(std::move(import));
    // Set only once `load` has returned: if it throws, the timecode of the previous load stays in
    // force.
    loadedTimecode_ = timecode;
    co_return loaded;
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::importEDLAndLoad(std::string edlString,
                                                                                    double frameRate) {
    co_return co_await loadEDL(importEDL(edlString, frameRate, false), fs::path());
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::importEDLFileAndLoad(fs::path url,
                                                                                        double frameRate) {
    co_return co_await loadEDL(importEDLFromFile(url, frameRate, false), fs::absolute(url).parent_path());
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::loadEDL(InterchangeKit::EDLDocument document,
                                                                           fs::path folder) {
    // Passing the document's rate is what makes `load` take file start timecodes off the clip
    // sources.
    Import import{document.toProject(), std::move(folder), document.diagnosticLines(),
                  document.reels(),     "Import EDL",      document.frameRate};
    co_return co_await load(std::move(import));
}

// Works in two phases: everything slow or likely to fail runs on the worker into locals, then the
// timeline, the asset tables and `media_` are changed on the main executor. A failure in the first
// phase therefore leaves all three as they were.
Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::load(Import import) {
    // Copied on the main executor before the hop, so the worker does not read the live asset
    // tables.
    std::vector<std::pair<Platform::Core::Uuid, fs::path>> imported;
    for (const auto& asset : assets_.allImportedAssets()) imported.emplace_back(asset.id, asset.url);
    std::optional<ProjectRestorePlan> plan;
    std::map<Platform::Core::Uuid, Platform::Core::Uuid> reused;
    // The exception is carried across the hop because `co_await` is not allowed inside a catch
    // handler; rethrowing after the hop lets the caller see it on the main executor.
    std::exception_ptr failure;
    std::vector<std::pair<Platform::Core::Uuid, std::string>> startTimecodes;
    co_await Platform::Core::resumeOn(*worker_);
    try {
        plan.emplace(co_await prepareProjectRestore(std::move(import.project), import.folder, importer_));
        // Reuse comes before the timecodes are read, because that step matches the clips' asset
        // ids against the engine's.
        reused = reuseImportedFiles(*plan, imported);
        startTimecodes = startTimecodesOfFiles(*plan, imported);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failure) std::rethrow_exception(failure);
    // Must precede the load request, which hands the sequence to the timeline with its sources
    // already adjusted.
    if (import.sourceTimecodeRate) countSourcesFromFileStarts(*plan, startTimecodes, *import.sourceTimecodeRate);
    media_->rememberStartTimecodes(startTimecodes);
    // A document without a sequence leaves the timeline and its undo history alone, but its media
    // is still registered.
    if (!plan->project.sequences.empty())
        TimelineKit::requestLoadSequence(timeline_, plan->project.sequences.front(), std::move(import.description));
    registerAssets_(plan->assets);
    std::vector<ProjectModel::BinItemData> offline;
    for (const auto& missing : plan->missingMedia) offline.push_back(missing.item);
    media_->rememberOffline(offline);
    // Reels arrive under the document's asset ids. Where a file was matched to one the engine
    // already holds, the reel is moved to that asset's id; otherwise a later EDL export would not
    // find it for the clip.
    for (auto& [id, reel] : import.reels)
        if (const auto to = reused.find(id); to != reused.end()) id = to->second;
    media_->rememberReels(import.reels);
    // The plan is moved from last, since the steps above still read its sequence, assets and
    // missing media.
    co_return LoadedImport{std::move(plan->project), std::move(plan->missingMedia), std::move(import.diagnostics)};
}

// With a list at 25 fps and a file tagged 01:00:00:00, the file starts at 3600 s, so a source
// written as 01:00:10:00 becomes 10 s into the file. A timecode that yields no start is left out
// of the map.
void InterchangeAPI::countSourcesFromFileStarts(
    ProjectRestorePlan& plan, const std::vector<std::pair<Platform::Core::Uuid, std::string>>& startTimecodes,
    const Rational& rate) const {
    if (plan.project.sequences.empty()) return;
    std::map<Platform::Core::Uuid, Rational> starts;
    for (const auto& [id, timecode] : startTimecodes) {
        const auto start = InterchangeKit::sourceTimecodeStart(timecode, rate, mediaFrameRate(plan, assets_, id));
        if (start) starts.emplace(id, *start);
    }
    InterchangeKit::countSourcesFromFileStart(plan.project.sequences.front(), starts);
}

// The counterpart of `countSourcesFromFileStarts` for export, computed afresh because the rate may
// differ from the one the list was loaded at. Remembered files the engine no longer holds are
// skipped.
std::map<Platform::Core::Uuid, Rational> InterchangeAPI::sourceTimecodeStarts(const Rational& rate) const {
    std::map<Platform::Core::Uuid, Rational> starts;
    for (const auto& [id, timecode] : media_->startTimecodes()) {
        const auto asset = assets_.importedAsset(id);
        if (!asset) continue;
        if (const auto start = InterchangeKit::sourceTimecodeStart(timecode, rate, asset->frameRate))
            starts.emplace(id, *start);
    }
    return starts;
}

std::string InterchangeAPI::exportEDL(const std::string& title, double frameRate, bool dropFrame) const {
    InterchangeKit::EDLExporter exporter(exactRate(frameRate), dropFrame);
    exporter.reelNames = media_->reels();
    // Uses the same exact rate as the exporter, so source starts and the list's timecodes are
    // counted alike.
    exporter.sourceTimecodeStarts = sourceTimecodeStarts(exactRate(frameRate));
    return exporter.exportSequence(timeline_.exportToSequence(), title, media_->exportBin(assets_));
}

void InterchangeAPI::exportEDLToFile(const fs::path& url, const std::string& title, double frameRate,
                                     bool dropFrame) const {
    Platform::Core::AtomicFile::write(url, exportEDL(title, frameRate, dropFrame));
}

InterchangeKit::EDLDocument InterchangeAPI::importEDL(const std::string& edlString, double frameRate, bool) const {
    return InterchangeKit::EDLImporter(exactRate(frameRate)).parse(edlString);
}

InterchangeKit::EDLDocument InterchangeAPI::importEDLFromFile(const fs::path& url, double frameRate, bool) const {
    return InterchangeKit::EDLImporter(exactRate(frameRate)).parse(readInterchangeFile(url));
}

}  // namespace OrvantaAPI
