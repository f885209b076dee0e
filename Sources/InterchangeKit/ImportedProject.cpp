#include "InterchangeKit/ImportedProject.h"

#include <chrono>
#include <map>

#include "InterchangeKit/AssetIdentity.h"
#include "InterchangeKit/InterchangeText.h"
#include "InterchangeKit/RetimedClip.h"
#include "InterchangeKit/TrackLayering.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

ProjectModel::BinItemData binItem(const ImportedAsset& asset, Platform::Core::Dates::TimePoint now) {
    const auto path = localPathFromReference(asset.src).value_or("");
    const bool relative = !path.empty() && path.front() != '/' && asset.src.find(':') == std::string::npos;
    std::optional<Rational> duration;
    if (asset.duration.isValid() && asset.duration > Rational::zero()) duration = asset.duration;
    return ProjectModel::BinItemData(ImportedProject::assetID(asset), asset.name, relative ? path : "",
                                     relative ? "" : path, std::nullopt, duration, std::nullopt, std::nullopt, now);
}

ProjectModel::Marker::MarkerColor markerColor(ImportedMarker::Kind kind) {
    using Color = ProjectModel::Marker::MarkerColor;
    switch (kind) {
    case ImportedMarker::Kind::toDo:
        return Color::red;
    case ImportedMarker::Kind::completed:
        return Color::green;
    case ImportedMarker::Kind::chapter:
        return Color::orange;
    case ImportedMarker::Kind::standard:
        break;
    }
    return Color::blue;
}

}  // namespace

ProjectModel::Project projectOfImport(const std::string& name, std::int64_t width, std::int64_t height,
                                      const Rational& frameRate, ProjectModel::Sequence sequence,
                                      std::vector<ProjectModel::BinItemData> items) {
    const ProjectModel::ProjectSettings& defaults = ProjectModel::ProjectSettings::defaultHD();
    CoreMediaPlus::VideoParams video = defaults.videoParams;
    video.width = width;
    video.height = height;
    ProjectModel::ProjectSettings settings(video, defaults.audioParams, frameRate);
    const auto now = std::chrono::system_clock::now();
    return ProjectModel::Project(ProjectModel::Project::currentVersion, Uuid::random(), name, now, now, settings,
                                 {std::move(sequence)}, ProjectModel::MediaBinModel("Media", std::move(items), {}),
                                 ProjectModel::ProjectMetadata("", "", {}, {}));
}

Uuid ImportedProject::assetID(const ImportedAsset& asset) { return derivedAssetID({"fcpxml", asset.name, asset.src}); }

Rational ImportedProject::frameRate() const {
    if (!frameDuration.isValid() || frameDuration.numerator() <= 0) return Rational(24, 1);
    const Rational rate = Rational(1, 1) / frameDuration;
    return rate.isValid() ? rate : Rational(24, 1);
}

ProjectModel::Project ImportedProject::toProject() const {
    const auto now = std::chrono::system_clock::now();
    std::map<std::string, Uuid> idByRef;
    std::vector<ProjectModel::BinItemData> items;
    for (const auto& asset : assets) {
        if (idByRef.contains(asset.id)) continue;  // a later resource with a used id is not reachable
        idByRef.emplace(asset.id, assetID(asset));
        items.push_back(binItem(asset, now));
    }

    std::vector<ProjectModel::TrackData> trackRecords;
    for (const auto& track : tracks) {
        std::vector<ProjectModel::ClipData> clips;
        for (const auto& clip : track.clips) {
            if (clip.isTransition || clip.assetRef.empty()) continue;
            const auto known = idByRef.find(clip.assetRef);
            const Uuid assetID =
                known != idByRef.end() ? known->second : derivedAssetID({"fcpxml-reference", clip.assetRef, clip.name});
            // As long as its duration on the timeline, whatever its speed; beyond exact arithmetic: left out.
            if (auto record = retimedClip(assetID, clip.offset, clip.duration, clip.start, clip.speed, clip.isEnabled))
                clips.push_back(std::move(*record));
        }
        if (clips.empty()) continue;
        trackRecords.emplace_back(Uuid::random(), track.name, track.trackType, std::move(clips), false, false);
    }

    separateOverlappingClips(trackRecords);
    const std::string projectName = name.empty() ? "Imported" : name;
    std::vector<ProjectModel::Marker> markerRecords;
    for (const auto& marker : markers)
        markerRecords.emplace_back(Uuid::random(), marker.name, marker.time, markerColor(marker.kind), marker.note);
    ProjectModel::Sequence sequence(Uuid::random(), projectName, std::move(trackRecords), std::move(markerRecords));
    return projectOfImport(projectName, formatWidth, formatHeight, frameRate(), std::move(sequence), std::move(items));
}

}  // namespace InterchangeKit
