#include "OrvantaAPI/Facades/InterchangeAPI.h"

#include <exception>
#include <map>
#include <optional>

#include "InterchangeKit/EDLExporter.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLExporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "InterchangeKit/FrameRate.h"
#include "OrvantaAPI/Persistence/SameFileReuse.h"
#include "OrvantaAPI/Stores/InterchangeMedia.h"
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RegularFile.h"
#include "TimelineKit/SequenceLoadEdit.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;
using CoreMediaPlus::Rational;

namespace {

Rational exactRate(double framesPerSecond) { return InterchangeKit::frameRateFromFramesPerSecond(framesPerSecond); }

ProjectModel::ProjectSettings exportSettings(double frameRate) {
    const auto& hd = ProjectModel::ProjectSettings::defaultHD();
    return ProjectModel::ProjectSettings(hd.videoParams, hd.audioParams, exactRate(frameRate));
}

std::string readInterchangeFile(const fs::path& url) {
    return Platform::Core::readRegularFile(url, InterchangeAPI::maxFileBytes);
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

InterchangeAPI::~InterchangeAPI() { worker_->shutdown(); }

std::string InterchangeAPI::exportFCPXML(const std::string&, double frameRate) const {
    InterchangeKit::FCPXMLExporter exporter;
    if (loadedTimecode_) {
        exporter.timecodeStart = loadedTimecode_->start;
        exporter.dropFrameTimecode = loadedTimecode_->dropFrame;
    }
    return exporter.exportSequence(timeline_.exportToSequence(), exportSettings(frameRate), media_->exportBin(assets_));
}

void InterchangeAPI::exportFCPXMLToFile(const fs::path& url, const std::string& projectName, double frameRate) const {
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
    co_return co_await loadFCPXML(importFCPXMLFromFile(url), fs::absolute(url).parent_path());
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::loadFCPXML(InterchangeKit::ImportedProject imported,
                                                                              fs::path folder) {
    const SequenceTimecode timecode{imported.timecodeStart, imported.dropFrame};
    // A named argument: g++ 12 destroys a braced temporary handed to a coroutine twice.
    Import import{imported.toProject(), std::move(folder), imported.diagnostics, {}, "Import FCPXML"};
    auto loaded = co_await load(std::move(import));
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
    Import import{document.toProject(), std::move(folder), document.diagnosticLines(), document.reels(), "Import EDL"};
    co_return co_await load(std::move(import));
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::load(Import import) {
    std::vector<std::pair<Platform::Core::Uuid, fs::path>> imported;
    for (const auto& asset : assets_.allImportedAssets()) imported.emplace_back(asset.id, asset.url);
    std::optional<ProjectRestorePlan> plan;
    std::map<Platform::Core::Uuid, Platform::Core::Uuid> reused;
    std::exception_ptr failure;
    co_await Platform::Core::resumeOn(*worker_);
    try {
        plan.emplace(co_await prepareProjectRestore(std::move(import.project), import.folder, importer_));
        reused = reuseImportedFiles(*plan, imported);
    } catch (...) {
        failure = std::current_exception();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failure) std::rethrow_exception(failure);
    if (!plan->project.sequences.empty())
        TimelineKit::requestLoadSequence(timeline_, plan->project.sequences.front(), std::move(import.description));
    registerAssets_(plan->assets);
    std::vector<ProjectModel::BinItemData> offline;
    for (const auto& missing : plan->missingMedia) offline.push_back(missing.item);
    media_->rememberOffline(offline);
    for (auto& [id, reel] : import.reels)
        if (const auto to = reused.find(id); to != reused.end()) id = to->second;
    media_->rememberReels(import.reels);
    co_return LoadedImport{std::move(plan->project), std::move(plan->missingMedia), std::move(import.diagnostics)};
}

std::string InterchangeAPI::exportEDL(const std::string& title, double frameRate, bool dropFrame) const {
    InterchangeKit::EDLExporter exporter(exactRate(frameRate), dropFrame);
    exporter.reelNames = media_->reels();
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
