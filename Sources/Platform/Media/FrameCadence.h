#pragma once
// FrameCadence: how a video's frames are spaced in time, and the rate an editor should treat it as.
//
// A camera writes its frames one step apart; a phone in low light, a screen recorder or a camera joined from
// parts of different rates leaves some out or changes the step (variable rate). Its average rate (29.87, or
// 20.34 for 30 fps joined with 15 fps) is no rate an editor works at, so a variable video is given a nominal
// rate: the common editing rate of its fastest steady run of frames, where no frame of it is lost. A constant
// video keeps its own exact rate (12.5, 30000/1001).

#include <cstdint>
#include <vector>

#include "Platform/Media/FrameRate.h"

namespace Platform::Media {

/// Frame start times of one video stream in ticks of `tickNumerator`/`tickDenominator` seconds, in any order.
struct FrameTimestamps {
    std::vector<std::int64_t> ticks;
    int tickNumerator = 1;
    int tickDenominator = 1;
    /// Every frame of the stream rather than its first ones only: the rest of the stream cannot differ.
    bool wholeStream = false;
};

struct FrameCadence {
    FrameRate frameRate;  ///< the exact rate when constant, the nominal rate when variable; unknown when not found
    bool isVariable = false;
};

/// Judges the frames' spacing. Frames are steady when each lies within rounding (a tick, at least 1 ms) of
/// one even grid. A steady stream is constant at the first of `statedRates` (what the container says, best
/// first) that the grid allows, else at the common editing rate it allows, else at the first stated rate. A stream
/// is variable when its frames are not steady, or when only its first frames were seen and a stated rate does not
/// fit them (the container then knows of other steps later on); it gets `commonEditingRate` of its fastest steady
/// run (a whole rate rather than its 1000/1001 neighbour unless the frames rule it out). Fewer than three frames tell
/// nothing: the first stated rate, constant.
FrameCadence frameCadence(FrameTimestamps timestamps, const std::vector<FrameRate>& statedRates);

/// The common editing rate (23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60, 100, 120, 240) for frames that
/// come at most `framesPerSecond` a second: the nearest one within 2% (the clock's jitter), else the lowest above
/// it, so that no frame is lost; above 240, the whole rate at or above it. Unknown for a rate that is not positive.
FrameRate commonEditingRate(double framesPerSecond);

}  // namespace Platform::Media
