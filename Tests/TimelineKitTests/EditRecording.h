#pragma once
// Test helpers for the request operations: what they published, and whether a refused one left
// everything alone.
//
// `EventRecorder` subscribes to a timeline's bus and keeps each event as a short text
// ("clipResized <id>") together with the undo step on top of the stack when the event arrived, which
// shows that an operation publishes after recording. `Observation` is everything a refused request must
// not change: the deep state, both undo stacks (by description) and the number of events sent.

#include "TimelineStateCapture.h"

#include "TimelineKit/TimelineModel.h"

#include <cstddef>
#include <string>
#include <vector>

namespace TimelineKitTesting {

std::string describe(const TimelineKit::TimelineEvent& event);

// The texts `describe` gives for the events the request operations send.
std::string clipAdded(const TimelineKit::Uuid& clip, const TimelineKit::Uuid& track);
std::string clipRemoved(const TimelineKit::Uuid& clip, const TimelineKit::Uuid& track);
std::string clipMoved(const TimelineKit::Uuid& clip, const TimelineKit::Uuid& track, const TimelineKit::Rational& at);
std::string clipResized(const TimelineKit::Uuid& clip);
std::string clipSplit(const TimelineKit::Uuid& clip, const TimelineKit::Uuid& newClip, const TimelineKit::Rational& at);
std::string trackAdded(const TimelineKit::Uuid& track, CoreMediaPlus::TrackType type, std::int64_t at);

class EventRecorder {
public:
    explicit EventRecorder(TimelineKit::TimelineModel& timeline);

    /// `describe` of each event, in order.
    std::vector<std::string> texts() const;
    /// The description of the newest undo step when each event arrived ("" when the stack was empty).
    const std::vector<std::string>& undoTopAtEach() const { return undoTops_; }
    const std::vector<TimelineKit::TimelineEvent>& events() const { return events_; }
    void clear();

private:
    std::vector<TimelineKit::TimelineEvent> events_;
    std::vector<std::string> undoTops_;
    TimelineKit::ScopedConnection connection_;
};

/// Descriptions of the undo stack, oldest first, and of the redo stack.
std::vector<std::string> undoDescriptions(const TimelineKit::TimelineModel& timeline);
std::vector<std::string> redoDescriptions(const TimelineKit::TimelineModel& timeline);

struct Observation {
    TimelineState state;
    std::vector<std::string> undoStack;
    std::vector<std::string> redoStack;
    std::size_t eventCount = 0;
};

Observation observe(const TimelineKit::TimelineModel& timeline, const EventRecorder& recorder);

/// Success when nothing observable differs; otherwise a failure naming what did.
::testing::AssertionResult unchanged(const Observation& before, const Observation& after);

}  // namespace TimelineKitTesting
