/*
 * Turns the records read from an FCPXML document into a persisted project with a single sequence.
 * Assets are indexed by resource id first, because each clip then looks its reference up there to
 * get its asset id and the start timecode to subtract. Clips become records through retimedClip,
 * tracks collect them, and overlaps are separated before the tracks move into the sequence. The
 * last step wraps sequence and bin items in a project with default audio settings and the imported
 * format.
 */
#include "InterchangeKit/ImportedProject.h"

#include <chrono>
#include <map>

#include "InterchangeKit/AssetIdentity.h"
#include "InterchangeKit/MediaBinItems.h"
#include "InterchangeKit/RetimedClip.h"
#include "InterchangeKit/TrackLayering.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

ProjectModel::BinItemData binItem(const ImportedAsset& asset, Platform::Core::Dates::TimePoint now) {
    std::optional<Rational> duration;
    // A zero, negative or invalid duration is passed on as unknown, not as a length of 0.
    if (asset.duration.isValid() && asset.duration > Rational::zero()) duration = asset.duration;
    return importedBinItem(ImportedProject::assetID(asset), asset.name, asset.src, duration, now);
}

/// A time of the asset's own time line (which begins at its `start`, the media's start timecode) as a time
/// into its file, which the editor plays from 0. A time before the asset's start is taken as it is.
Rational mediaTime(const ImportedAsset& asset, const Rational& time) {
    // With a start of 3600 s, a time of 3605 s becomes 5 s, while a time of 10 s stays 10 s.
    if (!asset.start.isValid() || asset.start <= Rational::zero() || time < asset.start) return time;
    return time - asset.start;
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
    // Standard markers leave the switch by break and land here, as would a value outside the
    // enumeration.
    return Color::blue;
}

}  // namespace

ProjectModel::Project projectOfImport(const std::string& name, std::int64_t width, std::int64_t height,
                                      const Rational& frameRate, ProjectModel::Sequence sequence,
                                      std::vector<ProjectModel::BinItemData> items) {
    const ProjectModel::ProjectSettings& defaults = ProjectModel::ProjectSettings::defaultHD();
    // A copy, so the shared defaults stay untouched when width and height are replaced.
    CoreMediaPlus::VideoParams video = defaults.videoParams;
    video.width = width;
    video.height = height;
    ProjectModel::ProjectSettings settings(video, defaults.audioParams, frameRate);
    const auto now = std::chrono::system_clock::now();
    return ProjectModel::Project(ProjectModel::Project::currentVersion, Uuid::random(), name, now, now, settings,
                                 {std::move(sequence)}, ProjectModel::MediaBinModel("Media", std::move(items), {}),
                                 ProjectModel::ProjectMetadata("", "", {}, {}));
}

// The resource id is left out on purpose of the hash input: it is only unique within one document.
// The leading tag differs from the one toProject uses for unresolved references, which keeps the
// two kinds of input apart.
Uuid ImportedProject::assetID(const ImportedAsset& asset) { return derivedAssetID({"fcpxml", asset.name, asset.src}); }

Rational ImportedProject::frameRate() const {
    // A zero duration has no reciprocal, so it falls back to 24 before the division. 1001/30000
    // gives exactly 30000/1001.
    if (!frameDuration.isValid() || frameDuration.numerator() <= 0) return Rational(24, 1);
    const Rational rate = Rational(1, 1) / frameDuration;
    return rate.isValid() ? rate : Rational(24, 1);
}

ProjectModel::Project ImportedProject::toProject() const {
    const auto now = std::chrono::system_clock::now();
    // Points into `assets`, which this const method does not change, so the pointers hold until it
    // returns.
    std::map<std::string, const ImportedAsset*> assetByRef;
    std::vector<ProjectModel::BinItemData> items;
    for (const auto& asset : assets) {
        if (!assetByRef.emplace(asset.id, &asset).second) continue;  // a later resource with a used id is unreachable
        items.push_back(binItem(asset, now));
    }

    std::vector<ProjectModel::TrackData> trackRecords;
    for (const auto& track : tracks) {
        std::vector<ProjectModel::ClipData> clips;
        for (const auto& clip : track.clips) {
            if (clip.isTransition || clip.assetRef.empty()) continue;
            const auto known = assetByRef.find(clip.assetRef);
            const ImportedAsset* asset = known != assetByRef.end() ? known->second : nullptr;
            // An unresolved reference is identified by reference and clip name together, so clips
            // sharing both share an id.
            const Uuid id = asset ? assetID(*asset) : derivedAssetID({"fcpxml-reference", clip.assetRef, clip.name});
            // As long as its duration on the timeline, whatever its speed; beyond exact arithmetic: left out.
            const Rational fileStart = asset ? mediaTime(*asset, clip.start) : clip.start;
            if (auto record = retimedClip(id, clip.offset, clip.duration, fileStart, clip.speed, clip.isEnabled))
                clips.push_back(std::move(*record));
        }
        // Also drops a track whose clips were all refused by retimedClip.
        if (clips.empty()) continue;
        trackRecords.emplace_back(Uuid::random(), track.name, track.trackType, std::move(clips), false, false);
    }

    // Has to run before the records are moved into the sequence below, since it may add tracks.
    separateOverlappingClips(trackRecords);
    const std::string projectName = name.empty() ? "Imported" : name;
    std::vector<ProjectModel::Marker> markerRecords;
    for (const auto& marker : markers)
        markerRecords.emplace_back(Uuid::random(), marker.name, marker.time, markerColor(marker.kind), marker.note);
    ProjectModel::Sequence sequence(Uuid::random(), projectName, std::move(trackRecords), std::move(markerRecords));
    return projectOfImport(projectName, formatWidth, formatHeight, frameRate(), std::move(sequence), std::move(items));
}

}  // namespace InterchangeKit
