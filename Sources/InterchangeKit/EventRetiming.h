#pragma once
// How an EDL event plays its source: the one rule the timeline and the import report both follow.
//
// The clip is as long as the record range. Without a motion line it plays the source range in that time
// (speed = source length / record length); a source just one frame longer than the record (a convention
// of dialogue lists) or no source range at all plays at speed 1.
//
// A motion line ("M2") gives the speed in source frames per second at the list's rate: 0 holds the source
// in's frame, a negative speed runs backward. Lists write it to 0.1 frame per second, so when the source
// range fits the written speed within the last written digit, the range's exact ratio is the speed (65
// source frames over 71 record frames stay 65/71, written "022.0"); otherwise the written speed is kept,
// and when the range is more than half a frame off what it plays, the range does not fit it. A speed
// beyond any real rate (more than `maxSpeedFactor` times the list's own) is ignored, as if the line were
// not there.
//
// Reverse: the range written is the range shown. The clip runs backward over the stretch from the source
// in that its speed covers in the record length (the source range itself, when it fits), so it shows the
// top of that stretch first and ends at the source in; the motion line's entry timecode is the source in.

#include <cstdint>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "InterchangeKit/EDLDocument.h"

namespace InterchangeKit {

struct EventRetiming {
    /// The most a motion line may speed up the source, as a multiple of the list's rate.
    static constexpr std::int64_t maxSpeedFactor = 1000;

    CoreMediaPlus::Rational speed{1, 1};  ///< source seconds per timeline second; negative in reverse
    CoreMediaPlus::Rational firstSourceTime;
    CoreMediaPlus::Rational recordLength;
    bool oneFrameLonger = false;     ///< a source one frame longer than the record, played at speed 1
    bool motionIgnored = false;      ///< the motion speed is beyond any real rate
    bool motionMisfits = false;      ///< the source range does not fit the motion speed, which is kept
    bool speedApproximated = false;  ///< the timeline cannot hold the written speed exactly: the nearest it holds
};

/// Nothing when the record range is not positive or a time leaves exact arithmetic.
std::optional<EventRetiming> retimingOf(const EDLEditEvent& event, const CoreMediaPlus::Rational& rate);

}  // namespace InterchangeKit
