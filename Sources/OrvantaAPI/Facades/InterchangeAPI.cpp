#include "OrvantaAPI/Facades/InterchangeAPI.h"

#include <exception>
#include <optional>

#include "InterchangeKit/EDLExporter.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLExporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "InterchangeKit/FrameRate.h"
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
      importer_(importer),
      registerAssets_(std::move(registerAssets)),
      worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

InterchangeAPI::~InterchangeAPI() { worker_->shutdown(); }

ProjectModel::MediaBinModel InterchangeAPI::binOfImportedAssets() const {
    std::vector<ProjectModel::BinItemData> items;
    for (const auto& asset : assets_.allImportedAssets()) {
        std::optional<Rational> duration;
        if (asset.duration.isValid()) duration = asset.duration;
        items.emplace_back(asset.id, asset.url.filename().string(), "", asset.url.string(), std::nullopt, duration,
                           asset.videoParams, asset.audioParams, std::chrono::system_clock::now());
    }
    return ProjectModel::MediaBinModel("Media", std::move(items), {});
}

std::string InterchangeAPI::exportFCPXML(const std::string&, double frameRate) const {
    InterchangeKit::FCPXMLExporter exporter;
    if (loadedTimecode_) {
        exporter.timecodeStart = loadedTimecode_->start;
        exporter.dropFrameTimecode = loadedTimecode_->dropFrame;
    }
    return exporter.exportSequence(timeline_.exportToSequence(), exportSettings(frameRate), binOfImportedAssets());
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
    auto loaded = co_await load(imported.toProject(), std::move(folder), imported.diagnostics, "Import FCPXML");
    loadedTimecode_ = timecode;
    co_return loaded;
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::importEDLAndLoad(std::string edlString,
                                                                                    double frameRate) {
    const auto document = importEDL(edlString, frameRate, false);
    co_return co_await load(document.toProject(), fs::path(), document.diagnosticLines(), "Import EDL");
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::importEDLFileAndLoad(fs::path url,
                                                                                        double frameRate) {
    const auto document = importEDLFromFile(url, frameRate, false);
    co_return co_await load(document.toProject(), fs::absolute(url).parent_path(), document.diagnosticLines(),
                            "Import EDL");
}

Platform::Core::Task<InterchangeAPI::LoadedImport> InterchangeAPI::load(ProjectModel::Project project, fs::path folder,
                                                                        std::vector<std::string> diagnostics,
                                                                        std::string description) {
    std::optional<ProjectRestorePlan> plan;
    std::exception_ptr failure;
    co_await Platform::Core::resumeOn(*worker_);
    try {
        plan.emplace(co_await prepareProjectRestore(std::move(project), folder, importer_));
    } catch (...) {
        failure = std::current_exception();
    }
    co_await Platform::Core::resumeOn(Platform::Core::mainExecutor());
    if (failure) std::rethrow_exception(failure);
    if (!plan->project.sequences.empty())
        TimelineKit::requestLoadSequence(timeline_, plan->project.sequences.front(), std::move(description));
    registerAssets_(plan->assets);
    co_return LoadedImport{std::move(plan->project), std::move(plan->missingMedia), std::move(diagnostics)};
}

std::string InterchangeAPI::exportEDL(const std::string& title, double frameRate, bool dropFrame) const {
    return InterchangeKit::EDLExporter(exactRate(frameRate), dropFrame)
        .exportSequence(timeline_.exportToSequence(), title, binOfImportedAssets());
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
