/*
 * Builds the input of a composition request pixel by pixel and reads 8-bit results back as plain
 * integers, so a test can compare them with colours it worked out itself. A frame from makeFrame
 * or solidFrame goes into makeRequest paired with its track's ID, and pixelAt reads the composed
 * picture. No state is kept between calls.
 */
#pragma once
// Small helpers for compositor tests: synthetic BGRA frames, pixel reads and the sRGB curve.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Media/VideoCompositor.h"
#include "Platform/Media/VideoFrame.h"

namespace RenderEngineTesting {

// Fields follow the byte order in memory, so a braced literal lists blue first; the default is
// opaque black.
struct Bgra {
    int b = 0, g = 0, r = 0, a = 255;
};

/// A BGRA frame whose pixel (x, y) (y from the top) is `pixel(x, y)`.
inline Platform::Media::VideoFrame makeFrame(int width, int height, const std::function<Bgra(int, int)>& pixel) {
    auto frame = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, width, height);
    for (int y = 0; y < height; ++y) {
        // Rows are found through the stride because they may be padded beyond width * 4 bytes.
        std::uint8_t* row = frame.mutableData(0) + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride;
        for (int x = 0; x < width; ++x) {
            const Bgra p = pixel(x, y);
            // The cast wraps instead of clamping: 256 would be stored as 0.
            row[x * 4 + 0] = static_cast<std::uint8_t>(p.b);
            row[x * 4 + 1] = static_cast<std::uint8_t>(p.g);
            row[x * 4 + 2] = static_cast<std::uint8_t>(p.r);
            row[x * 4 + 3] = static_cast<std::uint8_t>(p.a);
        }
    }
    return frame;
}

inline Platform::Media::VideoFrame solidFrame(int width, int height, Bgra colour) {
    return makeFrame(width, height, [colour](int, int) { return colour; });
}

inline Bgra pixelAt(const Platform::Media::VideoFrame& frame, int x, int y) {
    // Neither bounds nor format are checked: x and y must lie inside a frame with four bytes a
    // pixel in plane 0.
    const std::uint8_t* p = frame.plane(0).data + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Takes values from 0 to 1; for byte 128, linearOf gives about 0.216.
inline double srgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
inline double linearToSrgb(double v) { return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055; }
inline double linearOf(int byte) { return srgbToLinear(byte / 255.0); }

/// A request at `seconds` for `instruction`, with `frames` by track.
inline Platform::Media::VideoCompositionRequest makeRequest(
    std::shared_ptr<const Platform::Media::VideoCompositionInstruction> instruction,
    std::vector<std::pair<Platform::Media::CompositionTrackID, Platform::Media::VideoFrame>> frames, int width,
    int height, Platform::Core::MediaTime time = Platform::Core::MediaTime(0, 1)) {
    Platform::Media::VideoCompositionRequest request;
    request.compositionTime = time;
    request.instruction = std::move(instruction);
    // The parameter has been moved from by now, so the track IDs must come from the request's own
    // pointer, which may be null.
    if (request.instruction) request.sourceTrackIDs = request.instruction->requiredSourceTrackIDs();
    request.sourceFrames = std::move(frames);
    request.renderWidth = width;
    request.renderHeight = height;
    return request;
}

}  // namespace RenderEngineTesting
