#pragma once
// Pure time helpers shared by every panel that draws time: the mapping between timeline time and
// horizontal position at a zoom, drag distances as exact time offsets, timecodes and ruler labels.
// No Qt here, so these are usable (and tested) without a widget.
//
// Times are exact `Rational`s; positions are doubles in points from time 0. Frame counts come from the
// `Rational` in exact integer arithmetic (never a truncated double product), so every exact frame time
// shows its own frame; pass 29.97 and 59.94 as 30000/1001 and 60000/1001.
#include <cstdint>
#include <string>

#include "CoreMediaPlus/Rational.h"

namespace OrvantaApp::TimeMapping {

using CoreMediaPlus::Rational;

/// The ticks of time conversions from positions: times are taken to whole 1/600 seconds.
inline constexpr std::int32_t timescale = 600;
/// The zoom range of the timeline, in points per second, and its first value.
inline constexpr double minimumZoom = 10;
inline constexpr double maximumZoom = 200;
inline constexpr double defaultZoom = 40;

/// numerator ÷ denominator in double precision; 0 for the invalid time.
double seconds(const Rational& time);
/// seconds × zoom, unrounded and unclamped.
double xForTime(const Rational& time, double pixelsPerSecond);
/// The time under `x`: x ÷ zoom to the nearest 1/600 second, reduced; never below 0 (negative or NaN
/// positions give 0), never clamped above.
Rational timeForX(double x, double pixelsPerSecond);
/// A drag of `dx` points as a time offset: whole 1/600 seconds, truncated toward zero.
Rational offsetForDrag(double dx, double pixelsPerSecond);

// The window's edits land on whole frames of the project rate: a time the pointer sets is the start of a
// frame, written exactly as frames × (1 ÷ rate).
/// `rate` when it is a valid positive rate, else 24 per second.
Rational usableFrameRate(const Rational& rate);
/// The length of one frame at a rate (see usableFrameRate).
Rational frameDuration(const Rational& rate);
/// The start of the frame under `x` (the frame that holds x ÷ zoom seconds); never below 0.
Rational frameAtX(double x, double pixelsPerSecond, const Rational& rate);
/// The frame start nearest to `seconds` (half-way goes later); never below 0, 0 for a non-finite value.
Rational nearestFrame(double seconds, const Rational& rate);
/// The frame start nearest to an exact time (half-way goes later); never below 0; the invalid time stays invalid.
Rational nearestFrame(const Rational& time, const Rational& rate);
/// The first frame start at or after an exact time; never below 0; the invalid time stays invalid.
Rational frameAtOrAfter(const Rational& time, const Rational& rate);
/// Whether the time is a whole number of frames at the rate.
bool isOnFrame(const Rational& time, const Rational& rate);

/// Width of the scrolling content: the visible width, or the timeline's length plus 200 points when longer.
double contentWidth(double visibleWidth, const Rational& duration, double pixelsPerSecond);

/// "HH:MM:SS:FF" of a time at a frame rate, as CoreMediaPlus::frameTimecode writes it (the timeline model's
/// refusals name times the same way): whole seconds, then the frames into that second counted exactly
/// (`frameRate` any positive rate). Hours are not wrapped. Negative and invalid times, and an invalid or
/// non-positive rate, give "00:00:00:00".
std::string timecode(const Rational& time, const Rational& frameRate);
/// "MM:SS:FF": the timeline corner's form — whole minutes (not wrapped at the hour), seconds and the frames
/// into that second counted exactly as `timecode` counts them at the same rate (see usableFrameRate), so the
/// corner and the viewers name the same frame. Negative and invalid times give "00:00:00".
std::string minutesTimecode(const Rational& time, const Rational& frameRate);

/// The ruler's label for a tick at `seconds` (finite, not negative): "M:SS" below an hour, else "H:MM:SS",
/// from the whole seconds.
std::string rulerLabel(double seconds);

/// Which ticks the ruler draws at a zoom: one every `step` seconds, major (long, labelled) where the
/// whole second is a multiple of `majorEvery`.
struct RulerTicks {
    int step;
    int majorEvery;
};
/// At 80 points per second and more: 1 and 5; from 30: 2 and 10; below 30: 5 and 30.
RulerTicks rulerTicks(double pixelsPerSecond);

}  // namespace OrvantaApp::TimeMapping
