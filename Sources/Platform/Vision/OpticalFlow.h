#pragma once
// Dense optical flow between two frames: for every pixel of the first frame, where it moved to in the
// second (OpenCV's dense inverse search, DIS, on the frames' grey pictures, with variational refinement).
//
// The accuracy picks how hard the search works: `low` and `medium` are DIS's ultra-fast and fast settings,
// `high` its medium setting, and `veryHigh` the medium setting down to full resolution with more refinement.

#include <cstddef>
#include <vector>

#include "Platform/Vision/VisionFrame.h"

namespace Platform::Vision {

enum class FlowAccuracy { low, medium, high, veryHigh };

/// Per pixel of the first frame (row 0 at the top) its motion (dx, dy) in pixels: x to the right, y down the
/// rows, so the pixel at (x, y) shows at (x + dx, y + dy) in the second frame.
struct FlowField {
    int width = 0;
    int height = 0;
    std::vector<float> vectors;  // width × height pairs (dx, dy)

    float dx(int x, int y) const { return vectors[2 * (std::size_t(y) * std::size_t(width) + std::size_t(x))]; }
    float dy(int x, int y) const { return vectors[2 * (std::size_t(y) * std::size_t(width) + std::size_t(x)) + 1]; }
};

/// Throws VisionError for an empty frame, frames of different sizes, and failures inside OpenCV.
FlowField estimateOpticalFlow(const FrameView& first, const FrameView& second, FlowAccuracy accuracy);

}  // namespace Platform::Vision
