// Conversion between the live timeline and the project's persisted sequence record.

#include "ProjectModel/Sequence.h"
#include "TimelineKit/LiveClipRecord.h"
#include "TimelineKit/MainThread.h"
#include "TimelineKit/SubtitleCueRecord.h"
#include "TimelineKit/TimelineModel.h"

#include <algorithm>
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

// Gives the speed as a fraction over 1,000,000: 1.5 becomes 1500000/1000000. liveClip turns it
// back into a double with seconds().
Rational speedRecord(double speed) {
    const double scaled = speed * speedRecordScale;
    // Tested after scaling, so a finite speed that overflows in the multiplication is caught along
    // with NaN and infinity. llround has no dependable result for a value outside its range, so
    // this must come first.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= largestScaledSpeed) return Rational::invalid();
    return Rational(std::llround(scaled), static_cast<std::int64_t>(speedRecordScale));
}

// A record without a cue list gives a track without cues.
std::shared_ptr<SubtitleTrackModel> liveSubtitleTrack(const TrackData& record) {
    auto track = SubtitleTrackModel::create(record.id, record.name);
    track->setMuted(record.isMuted);
    track->setLocked(record.isLocked);
    for (const auto& cue : record.cues.value_or(std::vector<ProjectModel::SubtitleCueData>{}))
        track->addCue(liveSubtitleCue(cue));
    return track;
}

// The clip list is empty because a subtitle track's content is its cues; the optional values
// between the lock flag and the cues are left unset.
TrackData subtitleTrackRecord(const SubtitleTrackModel& track) {
    std::vector<ProjectModel::SubtitleCueData> cues;
    cues.reserve(track.cues().size());
    for (const auto& cue : track.cues()) cues.push_back(subtitleCueRecord(cue));
    return TrackData(track.id(), track.name(), TrackType::subtitle, {}, track.isMuted(), track.isLocked(), std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, std::move(cues));
}

// The track is not part of the record, as the clip is stored inside its track's record; liveClip
// is therefore given the track's id separately. The values from the empty list to the 0.0 before
// the speed ramp are constants, the same for every clip.
ClipData clipRecord(const ClipModel& clip) {
    return ClipData(clip.id(), clip.sourceAssetID(), clip.startTime(), clip.sourceIn(), clip.sourceOut(),
                    speedRecord(clip.speed()), clip.isEnabled(), {}, 1.0, 1.0, ProjectModel::Vector2{0.0, 0.0},
                    ProjectModel::Vector2{1.0, 1.0}, 0.0, clip.speedRamp());
}

/// The compound clips of a table, each with its whole nested timeline, in id order. The nested sequence takes the
/// compound's id and name, so that saving an unchanged project writes the same text.
std::vector<ProjectModel::CompoundClipData> compoundRecords(const TimelineModel::CompoundClips& compounds) {
    std::vector<ProjectModel::CompoundClipData> records;
    records.reserve(compounds.size());
    for (const auto& [id, compound] : compounds) {
        const TimelineModel& nested = *compound->nestedTimeline();
        // This recurses: exportToSequence calls compoundRecords again for compounds inside the
        // nested timeline, and ends at a timeline that has none.
        ProjectModel::Sequence sequence = nested.exportToSequence();
        sequence.id = id;
        sequence.name = compound->name();
        // The nested timeline's markers are added here, from its marker manager, since
        // exportToSequence does not read them.
        for (const auto& marker : nested.markerManager().markers())
            sequence.markers.emplace_back(marker.id, marker.name, marker.time, marker.color, marker.notes);
        records.push_back({id, compound->name(), compound->parentClipID(), std::move(sequence)});
    }
    // Sorting makes the output independent of the order in which the table is walked.
    std::ranges::sort(records, {}, &ProjectModel::CompoundClipData::id);
    return records;
}

// The reverse of compoundRecords. Each record gets a timeline of its own, and nested compounds are
// built by the load call, which comes back here for their records.
TimelineModel::CompoundClips liveCompounds(const std::vector<ProjectModel::CompoundClipData>& records) {
    TimelineModel::CompoundClips compounds;
    for (const auto& record : records) {
        const auto nested = TimelineModel::create();
        // Must come before the markers are added, because load removes every marker the timeline
        // has.
        nested->load(record.sequence);
        for (const auto& marker : record.sequence.markers)
            nested->markerManager().addMarker(TimelineMarker(marker.id, marker.name, marker.time, std::nullopt,
                                                             MarkerType::standard, marker.color, marker.notes));
        auto compound = CompoundClipModel::create(record.id, record.name, nested);
        compound->setParentClipID(record.parentClipID);
        compounds.emplace(record.id, std::move(compound));
    }
    return compounds;
}

// Angles and switches are written in the order the clip holds them. The active angle and the
// switches refer to an angle by its index, so reordering the angles would make them point at
// different ones.
std::vector<ProjectModel::MulticamClipData> multicamRecords(const TimelineModel::MulticamClips& multicams) {
    std::vector<ProjectModel::MulticamClipData> records;
    records.reserve(multicams.size());
    for (const auto& [id, multicam] : multicams) {
        ProjectModel::MulticamClipData record{id, multicam->name(), {}, multicam->activeAngleIndex(), {}};
        for (const auto& angle : multicam->angles())
            record.angles.push_back({angle.id, angle.name, angle.sourceAssetID, angle.sourceIn, angle.sourceOut});
        for (const auto& angleSwitch : multicam->angleSwitches())
            record.angleSwitches.push_back({angleSwitch.time, angleSwitch.angleIndex});
        records.push_back(std::move(record));
    }
    // Sorts the clips by id, not the angles or switches inside them.
    std::ranges::sort(records, {}, &ProjectModel::MulticamClipData::id);
    return records;
}

// The reverse of multicamRecords; angles keep their recorded order, so the stored indices still
// pick the same ones.
TimelineModel::MulticamClips liveMulticams(const std::vector<ProjectModel::MulticamClipData>& records) {
    TimelineModel::MulticamClips multicams;
    for (const auto& record : records) {
        std::vector<MulticamAngle> angles;
        angles.reserve(record.angles.size());
        for (const auto& angle : record.angles)
            angles.emplace_back(angle.id, angle.name, angle.sourceAssetID, angle.sourceIn, angle.sourceOut);
        auto multicam = MulticamClipModel::create(record.id, record.name, std::move(angles), record.activeAngleIndex);
        std::vector<MulticamClipModel::AngleSwitch> switches;
        switches.reserve(record.angleSwitches.size());
        for (const auto& angleSwitch : record.angleSwitches)
            switches.push_back({angleSwitch.time, angleSwitch.angleIndex});
        // The switches are set once the clip exists with its angles, which their indices refer to.
        multicam->setAngleSwitches(std::move(switches));
        multicams.emplace(record.id, std::move(multicam));
    }
    return multicams;
}

}  // namespace

std::shared_ptr<ClipModel> liveClip(const ClipData& record, const Uuid& trackID) {
    auto clip = ClipModel::create(record.id, record.sourceAssetID, trackID, record.startTime, record.sourceIn,
                                  record.sourceOut);
    clip->setSpeed(record.speed.seconds());  // 0.0 for the invalid value
    clip->setEnabled(record.isEnabled);
    clip->setSpeedRamp(record.speedRamp);
    return clip;
}

// Replaces the whole content of the timeline in a fixed order: the old state is cleared, then
// tracks, compound and multicam tables and finally clips are put in. liveCompounds calls this for
// nested timelines too, so building those is also bound to the main thread.
void TimelineModel::load(const ProjectModel::Sequence& from) {
    assertOnMainExecutor();
    // Nothing of the previous project survives a load.
    undoManager_.removeAllEntries();
    setSelection(CoreMediaPlus::SelectionState::empty());
    // Walks a copy of the list, because removeMarker changes the original during the loop.
    for (const auto& marker : std::vector(markerManager_.markers())) markerManager_.removeMarker(marker.id);
    setSubtitleTracks({});
    for (const auto& group : groupsModel_.groupIDs()) groupsModel_.ungroup(group);
    snapModel_.rebuild({});

    VideoTracks video;
    AudioTracks audio;
    SubtitleTracks subtitles;
    // Tracks keep their order within a type but not between types: a file listing audio, video,
    // audio is exported again as video, audio, audio.
    for (const auto& record : from.tracks) {
        if (record.trackType == TrackType::video) video.push_back(VideoTrackModel::create(record));
        if (record.trackType == TrackType::audio) audio.push_back(AudioTrackModel::create(record));
        if (record.trackType == TrackType::subtitle) subtitles.push_back(liveSubtitleTrack(record));
    }
    setVideoTracks(std::move(video));
    setAudioTracks(std::move(audio));
    setSubtitleTracks(std::move(subtitles));
    // The tables before the clips, so that a placeholder is never without its model.
    setCompoundClips(liveCompounds(from.compoundClips.value_or(std::vector<ProjectModel::CompoundClipData>{})));
    setMulticamClips(liveMulticams(from.multicamClips.value_or(std::vector<ProjectModel::MulticamClipData>{})));
    rebuildInternalState(from);
}

// Refills the clip store from the record and leaves the tracks and the compound and multicam
// tables alone, so load sets those first.
void TimelineModel::rebuildInternalState(const ProjectModel::Sequence& from) {
    assertOnMainExecutor();
    // The index and the list are emptied together before the signal, so that a listener reading
    // them finds neither holding clips of the previous content.
    clipIndex_.clear();
    allClips_.clear();
    changed_.emit(Property::allClips);

    // Counted over all tracks first, so the list gets its room once instead of growing while it is
    // filled.
    std::size_t clipCount = 0;
    for (const auto& track : from.tracks) clipCount += track.clips.size();
    allClips_.reserve(clipCount);
    for (const auto& track : from.tracks) {
        for (const auto& record : track.clips) {
            fileClip(liveClip(record, track.id));
        }
    }
    // The store is announced once, not once per clip (100,000 announcements at that size).
    changed_.emit(Property::allClips);
    // Comes after the loop because the duration depends on every clip being in place.
    recalculateDuration();
}

// Builds a record from the live state without changing it. The id is new on each call and the name
// is fixed, so a caller that needs stable ones sets them afterwards, as compoundRecords does.
ProjectModel::Sequence TimelineModel::exportToSequence() const {
    std::vector<TrackData> tracks;
    tracks.reserve(trackCount());
    // Shared by video and audio tracks, which is why the parameter is generic. It takes the clips
    // from the timeline's store through clipsOnTrack and sets no sound values; the loops below add
    // those.
    const auto recordOf = [this](const auto& track) {
        const auto onTrack = clipsOnTrack(track->id());
        std::vector<ClipData> clips;
        clips.reserve(onTrack.size());
        for (const auto& clip : onTrack) clips.push_back(clipRecord(*clip));
        return TrackData(track->id(), track->name(), track->type(), std::move(clips), track->isMuted(),
                         track->isLocked());
    };
    for (const auto& track : videoTracks_) {
        TrackData record = recordOf(track);
        // The sound settings are written once one differs from the defaults: files of tracks never touched
        // in the mixer stay as they were.
        if (track->isSoundMuted() || track->isSolo() || track->volume() != 1.0 || track->pan() != 0.0) {
            // All four are written together: changing just the volume to 0.5 also records a pan of
            // 0.0.
            record.isSoundMuted = track->isSoundMuted();
            record.isSolo = track->isSolo();
            record.volume = track->volume();
            record.pan = track->pan();
        }
        tracks.push_back(std::move(record));
    }
    for (const auto& track : audioTracks_) {
        TrackData record = recordOf(track);
        // Unlike on video tracks, these are written whatever their values, defaults included.
        record.isSolo = track->isSolo();
        record.volume = track->volume();
        record.pan = track->pan();
        tracks.push_back(std::move(record));
    }
    for (const auto& track : subtitleTracks_) tracks.push_back(subtitleTrackRecord(*track));
    ProjectModel::Sequence sequence(Uuid::random(), "Exported", std::move(tracks), {});
    // Written only when there are some: files of timelines without them stay as they were.
    if (!compoundClips_.empty()) sequence.compoundClips = compoundRecords(compoundClips_);
    // When the table is empty the field stays unset, which load reads as an empty table.
    if (!multicamClips_.empty()) sequence.multicamClips = multicamRecords(multicamClips_);
    return sequence;
}

}  // namespace TimelineKit
