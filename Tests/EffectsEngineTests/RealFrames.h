#pragma once
// Real frames for effect tests: pictures drawn by ffmpeg's test sources, read back as rgb24 bytes and handed
// to the imaging layer as sRGB.

#include <cstring>
#include <string>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace RealFrames {

struct Rgb8Frame {
    int width = 0;
    int height = 0;
    std::string bytes;  // rgb24, rows from the top
};

inline Platform::Imaging::Image imageOf(const Rgb8Frame& frame) {
    namespace Imaging = Platform::Imaging;
    Imaging::PixelBuffer pixels(frame.width, frame.height, Imaging::PixelFormat::rgba8);
    for (int row = 0; row < frame.height; ++row) {
        auto* out = pixels.view().row(row);
        for (int x = 0; x < frame.width; ++x) {
            std::memcpy(out + 4 * x,
                        frame.bytes.data() + 3 * (std::size_t(row) * std::size_t(frame.width) + std::size_t(x)), 3);
            out[4 * x + 3] = 255;
        }
    }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);
}

/// The first frame of the lavfi source `source` (for example "testsrc2=s=320x240"), `width` × `height`.
inline Rgb8Frame realFrame(const TestSupport::TempDir& dir, const std::string& source = "testsrc2=s=320x240",
                           int width = 320, int height = 240) {
    const auto path = dir / ("frame-" + std::to_string(std::hash<std::string>{}(source)) + ".rgb");
    return {width, height,
            TestSupport::rawFrameOfSource(source, "rgb24", path, std::to_string(width) + "x" + std::to_string(height))};
}

}  // namespace RealFrames
