#pragma once
// Whether a transition can be drawn between two clips: the clips exist, meet on one track (the end of one
// is the start of the other), are each at least half the transition long, and have media on both sides of
// the cut for half the transition (the outgoing clip beyond its end, the incoming one before its start).
// A transition that passes shows in playback and export; one that does not would silently be a cut, so
// the add command refuses it with the reason and changes nothing.
#include <functional>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Uuid.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

/// How much media an asset id stands for.
struct MediaLength {
    /// A still picture: as much as any clip asks for.
    bool endless = false;
    /// The media's length; invalid when unknown (then nothing is checked against it).
    CoreMediaPlus::Rational duration = CoreMediaPlus::Rational::invalid();
};

/// The media behind an asset id; nothing when it names no media (unknown, compound, multicam).
using MediaLengthLookup = std::function<std::optional<MediaLength>(const Platform::Core::Uuid& assetID)>;

/// Throws CommandError::validationFailed with the reason when a transition of `duration` between
/// `clipAID` and `clipBID` cannot be drawn: "Clip not found: <ID>", "A transition joins two clips that
/// meet on one track", "The transition is longer than its clips", "A transition cannot join a clip with a
/// speed ramp", "Clip has no media: <ID>",
/// "Not enough media beyond the cut for this transition".
void requireTransitionFits(const TimelineKit::TimelineModel& timeline, const MediaLengthLookup& media,
                           const Platform::Core::Uuid& clipAID, const Platform::Core::Uuid& clipBID,
                           const CoreMediaPlus::Rational& duration);

}  // namespace OrvantaAPI
