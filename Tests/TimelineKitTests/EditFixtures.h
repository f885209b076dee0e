#pragma once
// Small builders for the edit tests: tracks and clips stored straight into a timeline with the store
// primitives (no undo step, no event), and a check that undo and redo move between two deep states.

#include "TimelineStateCapture.h"

#include "TimelineKit/TimelineModel.h"

#include <cstdint>
#include <memory>
#include <ostream>

namespace TimelineKitTesting {

inline TimelineKit::Rational sec(std::int64_t seconds) { return TimelineKit::Rational(seconds, 1); }

/// Where a clip starts on its track and the stretch of its source it shows.
struct Timing {
    TimelineKit::Rational start, sourceIn, sourceOut;
    friend bool operator==(const Timing&, const Timing&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Timing& t) {
        return out << t.start.description() << " [" << t.sourceIn.description() << ", " << t.sourceOut.description()
                   << ")";
    }
};

/// Appends a video (or audio) track named after its position and returns its id.
inline TimelineKit::Uuid addVideoTrack(TimelineKit::TimelineModel& timeline) {
    auto tracks = timeline.videoTracks();
    const auto id = TimelineKit::Uuid::random();
    tracks.push_back(TimelineKit::VideoTrackModel::create(id, "V" + std::to_string(tracks.size() + 1)));
    timeline.setVideoTracks(std::move(tracks));
    return id;
}

inline TimelineKit::Uuid addAudioTrack(TimelineKit::TimelineModel& timeline) {
    auto tracks = timeline.audioTracks();
    const auto id = TimelineKit::Uuid::random();
    tracks.push_back(TimelineKit::AudioTrackModel::create(id, "A" + std::to_string(tracks.size() + 1)));
    timeline.setAudioTracks(std::move(tracks));
    return id;
}

/// Stores a new clip (speed 1, enabled, no ramp) and brings the duration up to date.
inline std::shared_ptr<TimelineKit::ClipModel> placeClip(TimelineKit::TimelineModel& timeline,
                                                         const TimelineKit::Uuid& trackID, TimelineKit::Rational start,
                                                         TimelineKit::Rational sourceIn,
                                                         TimelineKit::Rational sourceOut) {
    auto clip = TimelineKit::ClipModel::create(TimelineKit::Uuid::random(), TimelineKit::Uuid::random(), trackID, start,
                                               sourceIn, sourceOut);
    timeline.storeClip(clip);
    timeline.recalculateDuration();
    return clip;
}

/// Undo restores `before`, redo brings back `after`; both must succeed.
inline void expectUndoRedo(TimelineKit::TimelineModel& timeline, const TimelineState& before,
                           const TimelineState& after) {
    ASSERT_TRUE(timeline.undoManager().undo());
    EXPECT_TRUE(sameState(before, captureState(timeline))) << "after undo";
    ASSERT_TRUE(timeline.undoManager().redo());
    EXPECT_TRUE(sameState(after, captureState(timeline))) << "after redo";
}

}  // namespace TimelineKitTesting
