// The push-left transition against the ffmpeg command line's `xfade=transition=slideleft` on the same two
// pictures, both made by ffmpeg at test time.
#include "EffectsEngine/TransitionRenderer.h"
#include "Platform/Imaging/Renderer.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace EffectsEngine;
namespace Imaging = Platform::Imaging;

constexpr int width = 320;
constexpr int height = 180;
constexpr std::size_t frameBytes = std::size_t(width) * height * 3;

/// One still frame of a lavfi test source as packed RGB bytes.
std::string makeStill(const TestSupport::TempDir& dir, const std::string& name, const std::string& source) {
    return TestSupport::rawFrameOfSource(source + "=size=" + std::to_string(width) + "x" + std::to_string(height),
                                         "rgb24", dir / name);
}

Imaging::Image imageFromRgb24(const std::string& rgb) {
    Imaging::PixelBuffer pixels(width, height, Imaging::PixelFormat::rgba8);
    for (int row = 0; row < height; ++row) {
        std::uint8_t* out = pixels.view().row(row);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) out[4 * x + c] = std::uint8_t(rgb[(std::size_t(row) * width + x) * 3 + c]);
            out[4 * x + 3] = 255;
        }
    }
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::unmanaged);
}

/// The largest difference of one component between our rendered RGBA frame and xfade's RGB frame.
int largestDifference(const Imaging::PixelBuffer& ours, const std::string& theirs, std::size_t frameOffset) {
    int worst = 0;
    for (int row = 0; row < height; ++row) {
        const std::uint8_t* our = ours.view().row(row);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const int their = std::uint8_t(theirs[frameOffset + (std::size_t(row) * width + x) * 3 + c]);
                worst = std::max(worst, std::abs(int(our[4 * x + c]) - their));
            }
        }
    }
    return worst;
}

TEST(TransitionRenderer, PushLeftMatchesFfmpegXfadeSlideLeft) {
    const TestSupport::TempDir dir("orvanta-xfade");
    const std::string outgoing = makeStill(dir, "a.rgb", "testsrc2");
    const std::string incoming = makeStill(dir, "b.rgb", "testsrc");
    ASSERT_EQ(outgoing.size(), frameBytes);
    ASSERT_EQ(incoming.size(), frameBytes);

    // How xfade's progress maps to ours. xfade computes, for each output frame,
    //     P = 1 − (pts − firstPts − offset) / duration,
    // which runs from 1 at the start of the transition down to 0 at its end, and its slideleft shows at column x
    // the second input's column x − trunc(P·W) when that lies inside the picture, else the first input's
    // column x − trunc(P·W) + W. Our push left at p moves B by (1 − p)·W and A by −p·W, so our p is 1 − P.
    // Both inputs loop one still at 4 frames a second with offset 0 and duration 1 s, so output frame n has
    // P = 1 − n/4: frames 1 to 4 are our p = 0.25, 0.5, 0.75 and 1 (whole-pixel moves of 80, 160, 240, 320).
    // Frame 0 (p = 0) is left out: at P = 1 exactly xfade's column 0 reads one pixel past the end of its row.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    const std::vector<std::string> rawInput = {
        "-stream_loop", "-1", "-f", "rawvideo", "-pixel_format", "rgb24", "-video_size", size, "-framerate", "4", "-i"};
    std::vector<std::string> arguments = rawInput;
    arguments.push_back((dir / "a.rgb").string());
    arguments.insert(arguments.end(), rawInput.begin(), rawInput.end());
    arguments.push_back((dir / "b.rgb").string());
    // gbrp keeps the RGB numbers exact through xfade, which does not take packed RGB.
    arguments.insert(arguments.end(),
                     {"-filter_complex",
                      "[0]format=gbrp[a];[1]format=gbrp[b];[a][b]xfade=transition=slideleft:duration=1:offset=0,"
                      "format=rgb24",
                      "-frames:v", "5", "-f", "rawvideo", "-pix_fmt", "rgb24", (dir / "xfade.rgb").string()});
    TestSupport::runFfmpeg(arguments);
    const std::string frames = TestSupport::readFile(dir / "xfade.rgb");
    ASSERT_EQ(frames.size(), 5 * frameBytes);

    const Imaging::Image a = imageFromRgb24(outgoing);
    const Imaging::Image b = imageFromRgb24(incoming);
    const TransitionRenderer renderer;
    const Imaging::Renderer pixels;
    for (int n = 1; n <= 4; ++n) {
        const double progress = n / 4.0;
        SCOPED_TRACE("p = " + std::to_string(progress));
        const auto frame = renderer.render(a, b, TransitionType::push(TransitionDirection::left), progress);
        const auto ours =
            pixels.render(frame, {0, 0, width, height}, Imaging::PixelFormat::rgba8, Imaging::ColorSpace::unmanaged);
        EXPECT_LE(largestDifference(ours, frames, std::size_t(n) * frameBytes), 1);
    }
}

}  // namespace
