#pragma once
// PlaybackRecordCache: the build records of a timeline, kept from one build to the next so that an edit
// remakes the records of the tracks it touched only. A track's records are made anew when its clips
// changed (the timeline's clip index counts every clip that arrives, leaves or has a field written), when
// its own settings changed, or when it was marked: an effect stack or grade of one of its clips, or a
// transition joining its clips, changed. A change of the imported media marks every track. Records of a
// timeline holding compound or multicam clips, whose nested edits no track count follows, are made anew
// every time. Unchanged tracks are handed out as the very same shared records, which a build then knows
// unchanged without comparing their clips.
//
// Main executor only (it reads live models).
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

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
    /// How many tracks the latest `records` made anew (the others it kept).
    std::size_t tracksMadeByLastCall() const { return tracksMade_; }

private:
    /// What a track's records were made from besides its clips.
    struct TrackState {
        bool isMuted = false;
        bool isSolo = false;
        double volume = 1.0;
        double pan = 0.0;
        friend bool operator==(const TrackState&, const TrackState&) = default;
    };
    struct KeptTrack {
        std::uint64_t clipsRevision = 0;
        TrackState state;
        RenderEngine::CompositionBuilder::SharedTrackBuildData records;
    };
    /// The track's records, kept from `from` (default: the kept pictures and audio tracks) when unchanged.
    template <typename Track, typename Make>
    RenderEngine::CompositionBuilder::SharedTrackBuildData trackRecords(
        const TimelineKit::TimelineModel& timeline, const Track& track, TrackState state,
        std::unordered_map<Platform::Core::Uuid, KeptTrack>& kept, Make make,
        std::unordered_map<Platform::Core::Uuid, KeptTrack>* from = nullptr);
    /// True when the kept records of `track` still hold: its clips, its settings and its marks are as they were.
    bool keptUnchanged(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID,
                       TrackState state) const;
    bool keptUnchanged(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID,
                       TrackState state, const std::unordered_map<Platform::Core::Uuid, KeptTrack>& in) const;
    void markTrackOf(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& clipID);
    /// Whether every kept track is marked already, so that no change can mark more that matters.
    bool everyKeptTrackMarked() const;

    PlaybackRecordSources sources_;
    std::unordered_map<Platform::Core::Uuid, KeptTrack> kept_;
    /// The records of the sound the video tracks' clips carry.
    std::unordered_map<Platform::Core::Uuid, KeptTrack> keptSound_;
    std::unordered_set<Platform::Core::Uuid> marked_;
    std::size_t tracksMade_ = 0;
};

}  // namespace OrvantaAPI
