/*
 * Tests a transition against its two clips and throws at the first condition that fails, changing
 * nothing. The order counts: existence comes before the clips are dereferenced, and which clip
 * plays first is settled before the media on each side of the cut is measured.
 */
#include "OrvantaAPI/Handlers/TransitionFit.h"

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

using CommandBus::CommandError;
using CoreMediaPlus::Rational;

namespace {

// Rounding slack of the speed-scaled handle lengths, far below one sample.
constexpr double slackSeconds = 1e-9;

// An empty lookup is treated like an unknown asset, because calling an empty std::function would
// throw a different exception.
MediaLength requireMedia(const MediaLengthLookup& media, const TimelineKit::ClipModel& clip) {
    const std::optional<MediaLength> length = media ? media(clip.sourceAssetID()) : std::nullopt;
    if (!length) throw CommandError::validationFailed("Clip has no media: " + clip.id().string());
    return *length;
}

}  // namespace

void requireTransitionFits(const TimelineKit::TimelineModel& timeline, const MediaLengthLookup& media,
                           const Platform::Core::Uuid& clipAID, const Platform::Core::Uuid& clipBID,
                           const Rational& duration) {
    requireClip(timeline, clipAID);
    requireClip(timeline, clipBID);
    auto outgoing = timeline.clip(clipAID);
    auto incoming = timeline.clip(clipBID);
    // The caller may name the clips in either order. With A at 5 to 10 s and B at 0 to 5 s, B ends
    // where A starts, so B becomes the outgoing clip.
    if (incoming->endTime() == outgoing->startTime()) std::swap(outgoing, incoming);
    // The ids are compared as well because a clip of no length would otherwise meet itself. Times
    // must be equal exactly; any gap or overlap is refused.
    if (clipAID == clipBID || outgoing->trackID() != incoming->trackID() ||
        outgoing->endTime() != incoming->startTime())
        throw CommandError::validationFailed("A transition joins two clips that meet on one track");
    // The transition is centred on the cut: one of 1 s needs 0.5 s of each clip.
    const Rational half = duration / Rational(2, 1);
    if (half > outgoing->duration() || half > incoming->duration())
        throw CommandError::validationFailed("The transition is longer than its clips");

    // The sums below multiply by one constant speed, which a ramp would make wrong.
    if ((outgoing->speedRamp() && !outgoing->speedRamp()->keyframes.empty()) ||
        (incoming->speedRamp() && !incoming->speedRamp()->keyframes.empty()))
        throw CommandError::validationFailed("A transition cannot join a clip with a speed ramp");
    const MediaLength outgoingMedia = requireMedia(media, *outgoing);
    const MediaLength incomingMedia = requireMedia(media, *incoming);
    // The source the outgoing clip would play half a transition after its end, and the incoming one half a
    // transition before its start, at their speeds.
    const double tailEnd = outgoing->sourceIn().seconds() + (outgoing->duration() + half).seconds() * outgoing->speed();
    // At speed 2, half a transition of 0.5 s uses 1 s of source, so a clip whose source starts at
    // 1 s gives 0 and just fits.
    const double headStart = incoming->sourceIn().seconds() - half.seconds() * incoming->speed();
    const bool tailFits = outgoingMedia.endless || !outgoingMedia.duration.isValid() ||
                          tailEnd <= outgoingMedia.duration.seconds() + slackSeconds;
    // The limit here is the start of the media, so an unknown length does not matter.
    const bool headFits = incomingMedia.endless || headStart >= -slackSeconds;
    if (!tailFits || !headFits)
        throw CommandError::validationFailed("Not enough media beyond the cut for this transition");
}

}  // namespace OrvantaAPI
