#pragma once
// The limits every road into the work holds its values to, in one place: the command handlers refuse a record
// that breaks one (CommandError::validationFailed with the rule's text, see HandlerChecks), and a project file
// that breaks one is refused or has the item left out (see ProjectLoadChecks). Each rule answers why a value
// breaks it, or nothing; the texts are the ones the commands have always refused with.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CoreMediaPlus/Rational.h"

namespace OrvantaAPI {

/// The largest denominator the media layer can carry as a timescale (2^31 − 1).
inline constexpr std::int64_t maxTimeDenominator = 2147483647;

/// The furthest a time given to a command may lie from zero, either way: 100 hours. Far beyond any edit,
/// and it keeps a timeline short enough to play and export (a clip at 2^62 s would export for ever).
inline constexpr std::int64_t maxTimeSeconds = 100 * 3600;

/// The largest font size of a subtitle, in points: ten times the height of a 4K picture at the viewer's scale.
inline constexpr double maxSubtitleFontSize = 1000;

/// True when the media layer can represent `time` (a valid rational whose denominator fits a timescale)
/// and it lies within ±`maxTimeSeconds`.
bool isRepresentableTime(const CoreMediaPlus::Rational& time);

/// "Invalid <what>" for the invalid rational and a denominator beyond 2^31 − 1, "Invalid <what>: beyond 100
/// hours" for a time beyond ±100 hours.
std::optional<std::string> timeRefusal(const CoreMediaPlus::Rational& time, std::string_view what);

/// Where a clip starts: a representable time (`timeRefusal`) not before zero ("Invalid <what>: before zero").
std::optional<std::string> clipStartRefusal(const CoreMediaPlus::Rational& time, std::string_view what);

/// A clip's source range: both ends representable, the end after the start ("Invalid source range").
std::optional<std::string> sourceRangeRefusal(const CoreMediaPlus::Rational& sourceIn,
                                              const CoreMediaPlus::Rational& sourceOut);

/// A clip's speed: above zero ("Speed must be positive"), at least the slowest speed that still plays something
/// of the source, and below the fastest that has an exact form (10^12).
std::optional<std::string> speedRefusal(double speed);

/// A transition's length: representable and not negative ("Invalid transition duration"), and above zero.
std::optional<std::string> transitionDurationRefusal(const CoreMediaPlus::Rational& duration);

/// A subtitle cue's times: it ends after it starts ("A subtitle cue must end after it starts").
std::optional<std::string> cueTimesRefusal(const CoreMediaPlus::Rational& start, const CoreMediaPlus::Rational& end);

/// A subtitle's font size: a number from 0 to `maxSubtitleFontSize` points.
std::optional<std::string> fontSizeRefusal(double points);

/// A frame rate to play and export at: from 1 to 240 frames per second, the range of the export presets.
std::optional<std::string> frameRateRefusal(const CoreMediaPlus::Rational& framesPerSecond);

}  // namespace OrvantaAPI
