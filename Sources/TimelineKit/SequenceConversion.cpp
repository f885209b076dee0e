// Conversion between the live timeline and the project's persisted sequence record.

#include "ProjectModel/Sequence.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/TimelineModel.h"

#include <cmath>

namespace TimelineKit {
namespace {

using CoreMediaPlus::TrackType;
using ProjectModel::ClipData;
using ProjectModel::TrackData;

/// Speeds are written to the nearest 1/1,000,000 (not truncated), so a save and load keep them.
constexpr double speedRecordScale = 1'000'000.0;
// Below 2^63, so the rounded count always fits a signed 64-bit integer.
constexpr double largestScaledSpeed = 9.2e18;

Rational speedRecord(double speed) {
    const double scaled = speed * speedRecordScale;
    if (!std::isfinite(scaled) || std::fabs(scaled) >= largestScaledSpeed) return Rational::invalid();
    return Rational(std::llround(scaled), static_cast<std::int64_t>(speedRecordScale));
}

ClipData clipRecord(const ClipModel& clip) {
    return ClipData(clip.id(), clip.sourceAssetID(), clip.startTime(), clip.sourceIn(), clip.sourceOut(),
                    speedRecord(clip.speed()), clip.isEnabled(), {}, 1.0, 1.0, ProjectModel::Vector2{0.0, 0.0},
                    ProjectModel::Vector2{1.0, 1.0}, 0.0, clip.speedRamp());
}

}  // namespace

void TimelineModel::load(const ProjectModel::Sequence& from) {
    assertOnMainExecutor();
    // Nothing of the previous project survives a load.
    undoManager_.removeAllEntries();
    setSelection(CoreMediaPlus::SelectionState::empty());
    for (const auto& marker : std::vector(markerManager_.markers())) markerManager_.removeMarker(marker.id);
    setSubtitleTracks({});
    setCompoundClips({});
    setMulticamClips({});
    for (const auto& group : groupsModel_.groupIDs()) groupsModel_.ungroup(group);
    snapModel_.rebuild({});

    VideoTracks video;
    AudioTracks audio;
    for (const auto& record : from.tracks) {
        if (record.trackType == TrackType::video) video.push_back(VideoTrackModel::create(record));
        if (record.trackType == TrackType::audio) audio.push_back(AudioTrackModel::create(record));
    }
    setVideoTracks(std::move(video));
    setAudioTracks(std::move(audio));
    rebuildInternalState(from);
}

void TimelineModel::rebuildInternalState(const ProjectModel::Sequence& from) {
    assertOnMainExecutor();
    for (const auto& [id, clip] : allClips_) clipIndex_.remove(*clip);
    allClips_.clear();
    changed_.emit(Property::allClips);

    for (const auto& track : from.tracks) {
        for (const auto& record : track.clips) {
            auto clip = ClipModel::create(record.id, record.sourceAssetID, track.id, record.startTime, record.sourceIn,
                                          record.sourceOut);
            clip->setSpeed(record.speed.seconds());  // 0.0 for the invalid value
            clip->setEnabled(record.isEnabled);
            clip->setSpeedRamp(record.speedRamp);
            storeClip(std::move(clip));
        }
    }
    recalculateDuration();
}

ProjectModel::Sequence TimelineModel::exportToSequence() const {
    std::vector<TrackData> tracks;
    tracks.reserve(videoTracks_.size() + audioTracks_.size());
    const auto recordOf = [this](const auto& track, TrackType type) {
        const auto onTrack = clipsOnTrack(track->id());
        std::vector<ClipData> clips;
        clips.reserve(onTrack.size());
        for (const auto& clip : onTrack) clips.push_back(clipRecord(*clip));
        return TrackData(track->id(), track->name(), type, std::move(clips), track->isMuted(), track->isLocked());
    };
    for (const auto& track : videoTracks_) tracks.push_back(recordOf(track, TrackType::video));
    for (const auto& track : audioTracks_) tracks.push_back(recordOf(track, TrackType::audio));
    return ProjectModel::Sequence(Uuid::random(), "Exported", std::move(tracks), {});
}

}  // namespace TimelineKit
