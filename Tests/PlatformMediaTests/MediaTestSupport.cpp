/*
 * Reads and draws the frame index that test pictures carry, runs ffprobe and ffmpeg for reference
 * values, and compares times and pixels. Both index readers reduce their picture to a tightly
 * packed 8-bit plane and leave the decoding to TestSupport::frameIndexFromLuma; indexedFrame draws
 * the matching pattern, so a frame can be followed through a writer and a decoder. The command
 * wrappers record a non-zero exit as a test failure but still return the output, so callers must
 * check its size before using it as pixels.
 */
#include "MediaTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"

namespace MediaTestSupport {

using Platform::Media::PixelFormat;
using Platform::Media::VideoFrame;

int frameIndexOf(const VideoFrame& frame) {
    const VideoFrame::Plane& plane = frame.plane(0);
    const int width = frame.width();
    const int height = frame.height();
    std::vector<std::uint8_t> luma(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Rows are stride bytes apart, which may be more than the width, so they are copied one by
        // one into the packed buffer.
        const std::uint8_t* row = plane.data + static_cast<std::ptrdiff_t>(y) * plane.stride;
        for (int x = 0; x < width; ++x) {
            std::uint8_t value = 0;
            switch (frame.format()) {
            case PixelFormat::rgba8:
            case PixelFormat::bgra8:
                // Green is byte 1 in both RGBA and BGRA order, so one case serves the two.
                value = row[4 * x + 1];
                break;  // green follows luma closely
            case PixelFormat::yuv420p10:
            case PixelFormat::yuv422p10:
            case PixelFormat::yuv444p10:
                // Ten-bit samples take two bytes, low byte first. Dropping the two lowest bits
                // brings them to 8 bits: bytes FF 03 are 1023, which becomes 255.
                value = static_cast<std::uint8_t>((row[2 * x] | (row[2 * x + 1] << 8)) >> 2);
                break;
            default:
                // Needs a first plane with one byte per pixel.
                value = row[x];
                break;
            }
            luma[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = value;
        }
    }
    return TestSupport::frameIndexFromLuma(luma.data(), width, width, height);
}

int frameIndexOf(const Platform::Media::Image& image) {
    std::vector<std::uint8_t> green(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (std::size_t i = 0; i < green.size(); ++i) green[i] = image.pixels[4 * i + 1];
    return TestSupport::frameIndexFromLuma(green.data(), image.width, image.width, image.height);
}

VideoFrame indexedFrame(int index, int width, int height) {
    VideoFrame frame = VideoFrame::allocate(PixelFormat::yuv420p, width, height);
    for (int plane = 0; plane < 3; ++plane) {
        // Chroma rows are rounded up for odd heights: 5 luma rows need 3. The value 128 is mid
        // gray in luma and no color in chroma.
        const int rows = plane == 0 ? height : (height + 1) / 2;
        std::memset(frame.mutableData(plane), 128,
                    static_cast<std::size_t>(frame.plane(plane).stride) * static_cast<std::size_t>(rows));
    }
    // The index fills the top quarter only; the rest stays gray.
    for (int y = 0; y < height / 4; ++y)
        for (int x = 0; x < width; ++x) {
            // Sixteen equal columns, lowest bit at the left. At width 160 each is 10 pixels wide,
            // and index 5 (binary 101) makes columns 0 and 2 white. Bits above the sixteenth are
            // not drawn.
            const int bit = x * 16 / width;
            frame.mutableData(0)[y * frame.plane(0).stride + x] = ((index >> bit) & 1) ? 255 : 0;
        }
    frame.color = {Platform::Media::YCbCrMatrix::bt709, Platform::Media::ColorRange::limited};
    return frame;
}

double seconds(const Platform::Core::MediaTime& time) {
    // NaN makes a numeric comparison with an unusable time fail instead of matching by chance.
    return time.timescale > 0 ? static_cast<double>(time.value) / time.timescale : NAN;
}

bool sameInstant(const Platform::Core::MediaTime& a, const Platform::Core::MediaTime& b) {
    // Cross-multiplying avoids division: 1/2 and 15/30 both give 30. The products can exceed 64
    // bits, hence the wider type. Times that are not numeric never match, not even each other.
    return a.isNumeric() && b.isNumeric() &&
           static_cast<__int128>(a.value) * b.timescale == static_cast<__int128>(b.value) * a.timescale;
}

std::string ffprobe(const std::vector<std::string>& arguments, const std::filesystem::path& file) {
    std::vector<std::string> argv = {"ffprobe", "-v", "error"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(file.string());
    TestSupport::ProcessResult result = TestSupport::runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

FrameTimes ffprobeFrameTimes(const std::filesystem::path& file) {
    FrameTimes times;
    std::istringstream base(
        ffprobe({"-select_streams", "v:0", "-show_entries", "stream=time_base", "-of", "csv=p=0"}, file));
    char slash = 0;
    // The text has the form 1/15360, and the slash is read into a character of its own.
    base >> times.timeBaseNumerator >> slash >> times.timeBaseDenominator;
    std::istringstream frames(
        ffprobe({"-select_streams", "v:0", "-show_entries", "frame=best_effort_timestamp", "-of", "csv=p=0"}, file));
    std::string line;
    while (std::getline(frames, line))
        if (!line.empty()) times.timestamps.push_back(std::stoll(line));
    return times;
}

std::string ffmpegRgbaFrame(const std::vector<std::string>& inputArguments, const std::filesystem::path& file) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error"};
    argv.insert(argv.end(), inputArguments.begin(), inputArguments.end());
    // The caller's arguments come before -i, so a -ss among them seeks in the input.
    argv.insert(argv.end(), {"-i", file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-"});
    TestSupport::ProcessResult result = TestSupport::runProcess(argv);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

double psnr(const std::uint8_t* a, const std::uint8_t* b, std::size_t pixelCount) {
    double squares = 0;
    for (std::size_t i = 0; i < pixelCount; ++i)
        for (int c = 0; c < 3; ++c) {
            const double d = static_cast<double>(a[4 * i + c]) - b[4 * i + c];
            squares += d * d;
        }
    const double mse = squares / (3.0 * static_cast<double>(pixelCount));
    // Identical pictures would divide by zero; infinity passes any lower limit. An error of one
    // level in each channel gives about 48 dB. Alpha is left out of the sum.
    return mse == 0 ? INFINITY : 10.0 * std::log10(255.0 * 255.0 / mse);
}

}  // namespace MediaTestSupport
