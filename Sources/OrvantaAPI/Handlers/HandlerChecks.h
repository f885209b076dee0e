#pragma once
// Checks that command handlers share for the ids and times they are given. Each throws
// CommandError::validationFailed with a fixed message and changes nothing.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Handlers/EditLimits.h"
#include "Platform/Core/Uuid.h"

namespace TimelineKit {
class TimelineModel;
}

namespace OrvantaAPI {

[[noreturn]] void throwTimelineTooLong();

/// What an edit that would make the timeline longer than `maxTimeSeconds` is refused with.
inline constexpr std::string_view timelineTooLongMessage = "The timeline would be longer than 100 hours";

/// Throws CommandError::validationFailed with the rule's text when `refusal` holds one (see EditLimits).
void requireRule(const std::optional<std::string>& refusal);

/// Refuses the invalid rational and a denominator beyond 2^31 − 1 with "Invalid <what>", and a time
/// beyond ±100 hours with "Invalid <what>: beyond 100 hours".
void requireRepresentableTime(const CoreMediaPlus::Rational& time, std::string_view what);

/// Refuses an id that names no video or audio track of the timeline with "Track not found: <ID>"
/// (the id in upper-case UUID text).
void requireMediaTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID);

/// True when the id names a video or audio track of the timeline.
bool hasMediaTrack(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& trackID);

/// Refuses an id that names no clip of the timeline with "Clip not found: <ID>".
void requireClip(const TimelineKit::TimelineModel& timeline, const Platform::Core::Uuid& clipID);

/// Refuses a source range whose ends the media layer cannot represent ("Invalid sourceIn", "Invalid sourceOut").
void requireSourceRange(const CoreMediaPlus::Rational& sourceIn, const CoreMediaPlus::Rational& sourceOut);

/// The common check of the records that place source material on a named track: their source range and track.
template <class Fields>
void requirePlacement(const TimelineKit::TimelineModel& timeline, const Fields& fields) {
    requireSourceRange(fields.sourceIn, fields.sourceOut);
    requireMediaTrack(timeline, fields.trackID);
}

/// Whether the engine has media imported under an asset id.
using ImportedAssetCheck = std::function<bool(const Platform::Core::Uuid&)>;

/// Refuses a source asset id the engine does not know with "Asset not found: <ID>". Known are media it
/// imported (asked of `imported`; without that check every id counts as imported), the compounds and
/// multicams of the timeline, and an asset a clip of the timeline already plays (media gone offline).
void requireKnownAsset(const TimelineKit::TimelineModel& timeline, const ImportedAssetCheck& imported,
                       const Platform::Core::Uuid& assetID);

}  // namespace OrvantaAPI
