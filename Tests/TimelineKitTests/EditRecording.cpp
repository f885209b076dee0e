/*
 * Turns timeline events into one-line texts, records them as they arrive, and compares two
 * snapshots of a timeline to show whether anything moved between them. A test makes an
 * `EventRecorder` before the edit, runs the edit, then reads the texts or the undo tops. For a
 * refused edit it calls `observe` before and after and hands both results to `unchanged`. The
 * small text builders serve both sides: `describe` uses them for real events and tests use them
 * for the expected ones, so the wording cannot drift apart.
 */
#include "EditRecording.h"

#include "CoreMediaPlus/NamedEnum.h"
#include "CoreMediaPlus/Overloaded.h"

namespace TimelineKitTesting {

using namespace TimelineKit;

std::string clipAdded(const Uuid& clip, const Uuid& track) {
    return "clipAdded " + clip.string() + " " + track.string();
}
std::string clipRemoved(const Uuid& clip, const Uuid& track) {
    return "clipRemoved " + clip.string() + " " + track.string();
}
std::string clipMoved(const Uuid& clip, const Uuid& track, const Rational& at) {
    return "clipMoved " + clip.string() + " " + track.string() + " " + at.description();
}
std::string clipResized(const Uuid& clip) { return "clipResized " + clip.string(); }
std::string clipSplit(const Uuid& clip, const Uuid& newClip, const Rational& at) {
    return "clipSplit " + clip.string() + " " + newClip.string() + " " + at.description();
}
std::string trackAdded(const Uuid& track, CoreMediaPlus::TrackType type, std::int64_t at) {
    return "trackAdded " + track.string() + " " + std::string(CoreMediaPlus::rawValue(type)) + " " + std::to_string(at);
}

// Overload resolution prefers a lambda naming the exact event type, so the generic one catches
// just the kinds not listed and gives "other" for them. Each branch must return `std::string`,
// because `std::visit` needs one common result type.
std::string describe(const TimelineEvent& event) {
    using E = TimelineEvent;
    return std::visit(CoreMediaPlus::Overloaded{
                          [](const E::ClipAdded& e) { return clipAdded(e.clipID, e.trackID); },
                          [](const E::ClipRemoved& e) { return clipRemoved(e.clipID, e.trackID); },
                          [](const E::ClipMoved& e) { return clipMoved(e.clipID, e.toTrack, e.at); },
                          [](const E::ClipResized& e) { return clipResized(e.clipID); },
                          [](const E::ClipSplit& e) { return clipSplit(e.clipID, e.newClipID, e.at); },
                          [](const E::TrackAdded& e) { return trackAdded(e.trackID, e.type, e.at); },
                          [](const E::TrackRemoved& e) { return "trackRemoved " + e.trackID.string(); },
                          [](const auto&) { return std::string("other"); },
                      },
                      event.payload);
}

// The callback holds `this` and a reference to the timeline, so the recorder must stay at the same
// address, and the timeline alive, for as long as events can arrive.
EventRecorder::EventRecorder(TimelineModel& timeline) {
    connection_ = timeline.events().publisher().subscribe([this, &timeline](const TimelineEvent& event) {
        events_.push_back(event);
        const auto& stack = timeline.undoManager().undoStack();
        // One entry is added for each event, even with an empty stack, so index i here belongs to
        // event i.
        undoTops_.push_back(stack.empty() ? "" : stack.back().description);
    });
}

std::vector<std::string> EventRecorder::texts() const {
    std::vector<std::string> result;
    for (const auto& event : events_) result.push_back(describe(event));
    return result;
}

// Both lists are emptied together to keep their indexes matched; the subscription stays, so later
// events are still recorded.
void EventRecorder::clear() {
    events_.clear();
    undoTops_.clear();
}

namespace {

std::vector<std::string> descriptions(const UndoStack& stack) {
    std::vector<std::string> result;
    for (const auto& entry : stack) result.push_back(entry.description);
    return result;
}

std::string joined(const std::vector<std::string>& items) {
    std::string result = "[";
    // A size above 1 means something already follows the bracket: "a" and "b" give "[a, b]", and
    // an empty list gives "[]".
    for (const auto& item : items) result += (result.size() > 1 ? ", " : "") + item;
    return result + "]";
}

}  // namespace

std::vector<std::string> undoDescriptions(const TimelineModel& timeline) {
    return descriptions(timeline.undoManager().undoStack());
}

std::vector<std::string> redoDescriptions(const TimelineModel& timeline) {
    return descriptions(timeline.undoManager().redoStack());
}

Observation observe(const TimelineModel& timeline, const EventRecorder& recorder) {
    return {captureState(timeline), undoDescriptions(timeline), redoDescriptions(timeline), recorder.events().size()};
}

::testing::AssertionResult unchanged(const Observation& before, const Observation& after) {
    // Collects every difference before returning, so one failed check reports state, stacks and
    // events together.
    auto failure = ::testing::AssertionFailure();
    bool same = true;
    for (const auto& line : differences(before.state, after.state)) {
        failure << line << "\n";
        same = false;
    }
    if (before.undoStack != after.undoStack) {
        failure << "undo stack: " << joined(before.undoStack) << " → " << joined(after.undoStack) << "\n";
        same = false;
    }
    if (before.redoStack != after.redoStack) {
        failure << "redo stack: " << joined(before.redoStack) << " → " << joined(after.redoStack) << "\n";
        same = false;
    }
    if (before.eventCount != after.eventCount) {
        // The counts are unsigned: `before` must be the earlier observation, with no `clear` of
        // the recorder between the two.
        failure << "events sent: " << after.eventCount - before.eventCount << "\n";
        same = false;
    }
    return same ? ::testing::AssertionSuccess() : failure;
}

}  // namespace TimelineKitTesting
