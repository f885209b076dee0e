#pragma once
// PlaybackRecordCache: the build records of a timeline, kept from one build to the next so that an edit
// remakes the records of the clips it touched only. A track's records change when its clips changed (the
// timeline's clip index counts every clip that arrives, leaves or has a field written, and names the clips of
// its latest changes), or when one of its clips was marked: its effect stack or grade, or a transition joining
// it, changed. Such a track's records are the kept ones with the records of those clips made anew (see
// `patchTrackRecords`); they are made whole anew when the index no longer names every clip changed since (a
// ripple moving thousands), when more than `patchLimit` clips changed, when the track's own settings changed,
// or when marks became too many to follow clip by clip (a project load). A change of the imported media makes
// every track anew. Records of a timeline holding compound or multicam clips, whose nested edits no track
// count follows, are made anew every time. Unchanged tracks are handed out as the very same shared records,
// which a build then knows unchanged without comparing their clips.
//
// Main executor only (it reads live models).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"

namespace OrvantaAPI {

class PlaybackRecordCache {
public:
    explicit PlaybackRecordCache(PlaybackRecordSources sources) : sources_(sources) {}

    /// The records of `timeline` as it is now; the same as `makePlaybackBuildRecords` makes.
    PlaybackBuildRecords records(const TimelineKit::TimelineModel& timeline,
                                 const ProjectModel::ProjectSettings& settings);
    /// The effect stack or grade of the clip changed.
    void clipLookChanged(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& clipID);
    /// The transition was stored, replaced or removed.
    void transitionChanged(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& transitionID);
    /// Everything is made anew next time.
    void forgetAll();
    /// How many tracks the latest `records` gave new records (made whole or patched; the others it kept).
    std::size_t tracksMadeByLastCall() const { return tracksMade_; }
    /// How many clip records the latest `records` made (the others it kept or copied).
    std::size_t clipRecordsMadeByLastCall() const { return clipRecordsMade_; }
    /// A track with more changed clips than this is made whole anew.
    static constexpr std::size_t patchLimit = 64;

private:
    /// What a track's records were made from besides its clips.
    struct TrackState {
        bool isMuted = false;
        bool isSolo = false;
        double volume = 1.0;
        double pan = 0.0;
        /// For the sound of a video track: whether its picture shows (which leaves out clips without sound).
        bool picturesShown = false;
        friend bool operator==(const TrackState&, const TrackState&) = default;
    };
    struct KeptTrack {
        std::uint64_t clipsRevision = 0;
        TrackState state;
        RenderEngine::CompositionBuilder::SharedTrackBuildData records;
        /// Where each of its clip records starts, found when they are made whole and kept up to date by patches.
        ClipRecordStarts starts;
    };
    /// The track's records, kept from `from` (default: the kept pictures and audio tracks) when unchanged,
    /// patched when a few of its clips changed, else made with `make`.
    template <typename Track, typename Make>
    RenderEngine::CompositionBuilder::SharedTrackBuildData trackRecords(
        const TimelineKit::TimelineModel& timeline, const Track& track, TrackState state, TrackRecordKind kind,
        std::unordered_map<Platform::Core::Uuid, KeptTrack>& kept, Make make,
        std::unordered_map<Platform::Core::Uuid, KeptTrack>* from = nullptr);
    /// The clips of the track whose records changed since `entry` was kept; nothing when they cannot be told.
    std::optional<std::vector<Platform::Core::Uuid>> changedClips(const TimelineKit::TimelineModel& timeline,
                                                                  const Platform::Core::Uuid& trackID,
                                                                  const KeptTrack& entry) const;
    /// True when the kept records of `track` still hold: its clips, its settings and its marks are as they were.
    bool keptUnchanged(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID,
                       TrackState state) const;
    bool keptUnchanged(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID,
                       TrackState state, const std::unordered_map<Platform::Core::Uuid, KeptTrack>& in) const;
    /// Marks the clip; past `patchLimit` marks every kept track is marked whole instead.
    void markClip(const Platform::Core::Uuid& clipID);
    /// Whether every kept track is marked already, so that no change can mark more that matters.
    bool everyKeptTrackMarked() const;

    PlaybackRecordSources sources_;
    std::unordered_map<Platform::Core::Uuid, KeptTrack> kept_;
    /// The records of the sound the video tracks' clips carry.
    std::unordered_map<Platform::Core::Uuid, KeptTrack> keptSound_;
    /// Tracks to be made whole anew.
    std::unordered_set<Platform::Core::Uuid> marked_;
    /// Clips whose look or transitions changed, on whatever track.
    std::unordered_set<Platform::Core::Uuid> markedClips_;
    std::size_t tracksMade_ = 0;
    std::size_t clipRecordsMade_ = 0;
};

}  // namespace OrvantaAPI
