/*
 * Makes the pictures that the imaging tests feed in, renders images into plain vectors and
 * measures how far two results are apart. Source frames are decoded through ffmpeg once for each
 * size and variant and kept for the whole run, and callers get copies they may change. Renders
 * come back premultiplied, either as linear RGBA floats or as sRGB bytes in BGRA order. The
 * expected floats for a byte frame can also be computed without the renderer, which gives the
 * comparisons an independent reference.
 */
#include "ImagingTestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>
#include <stdexcept>

#include <opencv2/imgproc.hpp>

#include "Platform/Imaging/ColorFilters.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace ImagingTest {

namespace {

// Variant 1 is made at twice the size, then shrunk and mirrored, so that it differs from the plain
// picture of the same size. Other variants give the plain picture.
Bgra8Frame makeRealFrame(int width, int height, int variant) {
    TestSupport::TempDir folder("orvanta-imaging");
    const int scale = variant == 1 ? 2 : 1;
    const auto path = TestSupport::makeStillImage(folder / "frame.png", width * scale, height * scale);
    // Decode the PNG to raw BGRA bytes with the ffmpeg command line.
    const auto raw = folder / "frame.bgra";
    const auto result = TestSupport::runProcess({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path.string(), "-f",
                                                 "rawvideo", "-pix_fmt", "bgra", raw.string()});
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg could not decode the frame: " + result.output);
    std::string bytes = TestSupport::readFile(raw);
    // The matrix below is laid over these bytes without a check of its own, so a short file would
    // be read past its end.
    if (bytes.size() != std::size_t(width) * scale * height * scale * 4)
        throw std::runtime_error("unexpected frame size");
    // The matrix borrows the string's memory, so bytes has to stay alive and unchanged until the
    // rows are copied out.
    cv::Mat bgra(height * scale, width * scale, CV_8UC4, bytes.data());
    if (scale != 1) {
        cv::Mat smaller;
        cv::resize(bgra, smaller, cv::Size(width, height), 0, 0, cv::INTER_AREA);
        // Flip code 1 mirrors left to right. As the size differs, bgra gets new memory of width by
        // height here and no longer points into bytes.
        cv::flip(smaller, bgra, 1);
    }
    Bgra8Frame frame{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    // Copied row by row, since a matrix may keep its rows further apart than their pixels need.
    for (int y = 0; y < height; ++y)
        std::copy_n(bgra.ptr<std::uint8_t>(y), std::size_t(width) * 4, frame.bytes.data() + std::size_t(y) * width * 4);
    return frame;
}

}  // namespace

Bgra8Frame realFrame(int width, int height, int variant) {
    // Each frame costs two ffmpeg runs; tests ask for the same few again and again.
    static std::mutex mutex;
    static std::map<std::tuple<int, int, int>, Bgra8Frame> made;
    // Held while a frame is being made, so threads asking for the same one do not both run ffmpeg.
    // If making it throws, nothing is stored and the next call tries again.
    const std::lock_guard lock(mutex);
    const auto key = std::make_tuple(width, height, variant);
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, makeRealFrame(width, height, variant)).first;
    return it->second;
}

Bgra8Frame withAlphaRamp(const Bgra8Frame& frame) {
    Bgra8Frame result = frame;
    for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
            // Falls from 255 in the left column to 255 - 215 = 40 in the right one. The max keeps
            // a frame one pixel wide from dividing by zero.
            const int alpha = 255 - (215 * x) / std::max(frame.width - 1, 1);
            std::uint8_t* p = result.bytes.data() + (std::size_t(y) * frame.width + x) * 4;
            // Takes the input as opaque and premultiplies it: a byte of 200 at alpha 40 becomes
            // 31. The input's own alpha is ignored.
            for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::lround(p[k] * alpha / 255.0));
            p[3] = std::uint8_t(alpha);
        }
    }
    return result;
}

std::vector<float> renderWorking(const Image& image, const PixelRect& bounds) {
    std::vector<float> out(std::size_t(bounds.width) * bounds.height * 4);
    // A row takes 16 bytes for each pixel, four floats of four bytes.
    const PixelBufferView view{
        reinterpret_cast<std::uint8_t*>(out.data()), bounds.width,           bounds.height,
        std::ptrdiff_t(bounds.width) * 16,           PixelFormat::rgbaFloat, AlphaMode::premultiplied};
    renderToBuffer(image, view, bounds, ColorSpace::extendedLinearSRGB);
    return out;
}

Bgra8Frame renderBgra8(const Image& image, const PixelRect& bounds) {
    Bgra8Frame frame{bounds.width, bounds.height,
                     std::vector<std::uint8_t>(std::size_t(bounds.width) * bounds.height * 4)};
    const PixelBufferView view{frame.bytes.data(), bounds.width,
                               bounds.height,      std::ptrdiff_t(bounds.width) * 4,
                               PixelFormat::bgra8, AlphaMode::premultiplied};
    renderToBuffer(image, view, bounds, ColorSpace::sRGB);
    return frame;
}

std::vector<float> workingFromBgra8(const Bgra8Frame& frame) {
    std::vector<float> out(frame.bytes.size());
    for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
        const double a = frame.bytes[i + 3] / 255.0;
        // Bytes are stored blue, green, red, while the working floats run red, green, blue.
        const int order[3] = {2, 1, 0};
        for (int k = 0; k < 3; ++k) {
            const double premultiplied = frame.bytes[i + std::size_t(order[k])] / 255.0;
            // The transfer curve applies to straight colour, so alpha is divided out first and
            // multiplied back afterwards. A byte of 128 at alpha 128 is straight 1 and gives
            // 0.502; linearised directly it would give 0.216. Alpha 0 yields 0 instead of a
            // division by zero.
            const double straight = a > 0 ? premultiplied / a : 0;
            out[i + std::size_t(k)] = float(Transfer::srgbToLinear(straight) * a);
        }
        out[i + 3] = float(a);
    }
    return out;
}

float maxDifference(const std::vector<float>& a, const std::vector<float>& b) {
    // Different sizes count as infinitely far apart, so a check against an upper limit fails
    // instead of reading past the shorter vector.
    if (a.size() != b.size()) return INFINITY;
    float worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

int maxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    // Two bytes differ by 255 at most, so 256 can only mean that the sizes differ.
    if (a.size() != b.size()) return 256;
    int worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

Image withOpacity(const Image& image, double opacity) {
    ColorMatrixParameters alpha;
    // Only the alpha row is replaced: the new alpha is the old one times opacity, with nothing
    // taken from the colour channels.
    alpha.alpha = {0, 0, 0, opacity};
    return colorMatrix(image, alpha);
}

}  // namespace ImagingTest
