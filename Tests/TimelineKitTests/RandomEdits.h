#pragma once
// The table of random request operations that the undo/redo oracle draws from.
//
// Each `RandomEdit` picks random arguments (now and then ones its operation must refuse: unknown ids,
// empty source ranges, points outside the clip), runs the request and returns an `EditAttempt` saying
// whether it succeeded and, if so, which undo steps and events it must have recorded and published.
// A test file adds its operations to the table by defining a `RandomEditRegistration` of a group at namespace
// scope; `randomEdits()` is the whole table, its groups in the order of their names, so that a seed draws the same
// edits however the files are compiled and linked.

#include "TimelineKit/TimelineModel.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <variant>
#include <vector>

namespace TimelineKitTesting {

/// The variant index of an event kind, as `TimelineEvent::payload.index()` reports it.
template <class Case, std::size_t I = 0>
constexpr std::size_t eventKind() {
    using Payload = TimelineKit::TimelineEvent::Payload;
    if constexpr (std::is_same_v<std::variant_alternative_t<I, Payload>, Case>) return I;
    else return eventKind<Case, I + 1>();
}

/// `count` quarter seconds: the grain of every random time and length.
inline TimelineKit::Rational quarters(std::int64_t count) { return TimelineKit::Rational(count, 4); }

/// A timeline to edit and the random source, with pickers that mostly give usable arguments.
class RandomEditContext {
public:
    RandomEditContext(std::shared_ptr<TimelineKit::TimelineModel> timeline, std::mt19937_64& random)
        : timeline(std::move(timeline)), random(random) {}

    std::shared_ptr<TimelineKit::TimelineModel> timeline;
    std::mt19937_64& random;

    bool chance(double probability);
    std::int64_t between(std::int64_t low, std::int64_t high);  // inclusive
    /// A clip of a random track (sometimes an unknown id).
    TimelineKit::Uuid anyClipID();
    /// A video or audio track (sometimes a subtitle track's id or an unknown id).
    TimelineKit::Uuid anyTrackID();
    /// Quarter seconds in [-1, 30].
    TimelineKit::Rational anyTime();
    /// A time inside the clip mostly, sometimes at its edges or outside.
    TimelineKit::Rational timeNear(const TimelineKit::ClipModel& clip);
    /// Quarter seconds in [-1, 8] (so sometimes empty or negative).
    TimelineKit::Rational anyLength();
    /// A random subset of the video and audio tracks, sometimes with an unknown id.
    TimelineKit::TrackIDSet anyTrackSet();
};

struct EditAttempt {
    bool succeeded = false;
    /// The undo steps a success records, oldest first.
    std::vector<std::string> descriptions;
    /// `eventKind` of each event a success publishes, in order.
    std::vector<std::size_t> eventKinds;
};

/// A success of one step with one event.
/// Whether a request went through: a plain flag, or the outcome the request answered.
struct Succeeded {
    Succeeded(bool done) : value(done) {}
    Succeeded(const TimelineKit::EditOutcome& outcome) : value(outcome.ok()) {}
    bool value;
};

template <class Event>
EditAttempt singleStep(Succeeded succeeded, std::string description) {
    return {succeeded.value, {std::move(description)}, {eventKind<Event>()}};
}

struct RandomEdit {
    std::string name;
    std::function<EditAttempt(RandomEditContext&)> attempt;
};

/// The whole table; to be called once every registration has run (from a test, not at namespace scope).
const std::vector<RandomEdit>& randomEdits();

struct RandomEditRegistration {
    RandomEditRegistration(std::vector<RandomEdit> edits, std::string group);
};

/// Two video, two audio and one subtitle track holding a dozen random clips: overlapping or not, some at
/// other speeds, disabled or with a speed ramp, so cuts and restores meet every field.
/// `chunkCapacity`: the most clips a chunk of the timeline's clip index holds (small: every edit meets chunks).
std::shared_ptr<TimelineKit::TimelineModel> makeRandomTimeline(
    std::mt19937_64& random, std::size_t chunkCapacity = TimelineKit::TrackClipOrder::defaultChunkCapacity);

}  // namespace TimelineKitTesting
