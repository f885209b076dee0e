#include "OrvantaAPI/Handlers/HandlerChecks.h"

#include <algorithm>
#include <string>

#include "CommandBus/CommandError.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

bool isRepresentableTime(const CoreMediaPlus::Rational& time) {
    return time.isValid() && time.denominator() <= maxTimeDenominator;
}

void requireRepresentableTime(const CoreMediaPlus::Rational& time, std::string_view what) {
    if (!isRepresentableTime(time)) throw CommandBus::CommandError::validationFailed("Invalid " + std::string(what));
}

bool hasMediaTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID) {
    const auto named = [&](const auto& track) { return track->id() == trackID; };
    return std::ranges::any_of(timeline.videoTracks(), named) || std::ranges::any_of(timeline.audioTracks(), named);
}

void requireMediaTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID) {
    if (!hasMediaTrack(timeline, trackID))
        throw CommandBus::CommandError::validationFailed("Track not found: " + trackID.string());
}

void requireClip(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& clipID) {
    if (!timeline.clip(clipID)) throw CommandBus::CommandError::validationFailed("Clip not found: " + clipID.string());
}

}  // namespace OrvantaAPI
