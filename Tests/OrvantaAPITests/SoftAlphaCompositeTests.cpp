// Sources whose files carry alpha, composed over an opaque clip on the track below, as the program viewer gets
// them. Files hold straight (unassociated) alpha: a pixel is its colour C plus how much of it covers what lies
// below. The compositor blends in linear light on premultiplied values, so a pixel of sRGB colour C and alpha a
// over an opaque background B shows
//     sRGB(a · linear(C) + (1 − a) · linear(B)).
// ffmpeg's overlay filter (straight alpha, format=auto) blends the encoded values instead, a · C + (1 − a) · B:
// the two agree where a is 0 or 1 and differ in between, by blending in linear light only. White at a = 0.5 over
// black shows 188 here (0.5 of the light), 128 from overlay (0.5 of the code); read as premultiplied (white
// divided by a, so twice as bright as white), the same pixel shows 255.
//
// Each source is made by ffmpeg from one RGBA picture the test draws: PNG (RGBA), ProRes 4444 (10-bit Y'CbCr with
// alpha, which its decoder gives as 12-bit), QuickTime Animation (ARGB), FFV1 (10-bit Y'CbCr with alpha) and VP9 in
// WebM (8-bit 4:2:0 with alpha).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProgramPicture.h"
#include "ProjectModel/Project.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::runFfmpeg;
using namespace OrvantaAPITesting;
using CoreMediaPlus::Rational;

// The pictures are the timeline's size, so nothing is resampled: eight bands of columns, each of one alpha, over
// two halves of one colour each.
constexpr int pictureWidth = 64;
constexpr int pictureHeight = 48;
constexpr int bandWidth = pictureWidth / 8;
constexpr int frameCount = 6;  // at 24 fps

struct Rgb {
    int r, g, b;
};
// The source's straight colours (top half, bottom half) and the background's.
constexpr Rgb sourceTop{255, 255, 255};
constexpr Rgb sourceBottom{230, 120, 40};
constexpr Rgb backgroundTop{0, 0, 0};
constexpr Rgb backgroundBottom{40, 90, 160};

using Bands = std::array<int, 8>;  // the alpha of each band of columns, 0–255
constexpr Bands softBands{0, 32, 64, 128, 160, 224, 255, 128};
constexpr Bands cutOutBands{0, 255, 0, 255, 255, 0, 255, 0};
constexpr Bands opaqueBands{255, 255, 255, 255, 255, 255, 255, 255};

double linearOf(int code) {
    const double v = code / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double encoded(double linear) {
    const double v = std::clamp(linear, 0.0, 1.0);
    return 255.0 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055);
}
// One component of a straight pixel over an opaque one, blended in linear light (see the top of the file).
double composed(int source, int alpha, int background) {
    const double a = alpha / 255.0;
    return encoded(a * linearOf(source) + (1 - a) * linearOf(background));
}

// `frameCount` copies of a picture as raw bytes: RGBA with `bands` as alpha, or RGB without alpha.
std::string rawPicture(const Rgb& top, const Rgb& bottom, const std::optional<Bands>& bands) {
    std::string picture;
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            const Rgb& c = y < pictureHeight / 2 ? top : bottom;
            picture += {char(c.r), char(c.g), char(c.b)};
            if (bands) picture += char((*bands)[std::size_t(x / bandWidth)]);
        }
    std::string frames;
    for (int i = 0; i < frameCount; ++i) frames += picture;
    return frames;
}

// How ffmpeg writes one kind of source: with alpha, and the same without it.
struct SourceKind {
    const char* name;
    const char* extension;
    std::vector<std::string> withAlpha;
    std::vector<std::string> opaque;
    // Largest difference from the expected 8-bit value: RGB files decode exactly; Y'CbCr ones carry ffmpeg's
    // conversion from RGB and back (8-bit codes more than 10-bit ones), and alpha rescaled from 8 to 10 bits.
    double tolerance;
    // Largest difference between the file with an opaque alpha channel and the picture without one: none where
    // both are read the same way. VP9 with alpha (libvpx's decoder) comes as 4:2:0 with an alpha plane, read in
    // floats; without, it takes the 8-bit 4:2:0 road.
    int opaqueDifference = 0;
};

// Y'CbCr in `pixelFormat`, BT.709 limited range, each frame tagged so (the ProRes encoder writes the frames' tags,
// not the stream's), so the decoder reads the matrix the file was made with. Subsampled chroma is the mean of each
// block, not a wider filter that would carry one half's colour into the other.
std::vector<std::string> taggedYCbCr(const char* pixelFormat, std::vector<std::string> codec) {
    std::vector<std::string> arguments = {
        "-vf", std::string("scale=out_color_matrix=bt709:out_range=tv:flags=area,format=") + pixelFormat +
                   ",setparams=range=tv:colorspace=bt709:color_primaries=bt709:color_trc=bt709"};
    arguments.insert(arguments.end(), codec.begin(), codec.end());
    return arguments;
}

void PrintTo(const SourceKind& kind, std::ostream* out) { *out << kind.name; }

std::vector<SourceKind> sourceKinds() {
    return {
        {"PngRgba",
         "png",
         {"-frames:v", "1", "-c:v", "png", "-pix_fmt", "rgba"},
         {"-frames:v", "1", "-c:v", "png", "-pix_fmt", "rgb24"},
         1.0},
        {"ProRes4444", "mov", taggedYCbCr("yuva444p10le", {"-c:v", "prores_ks", "-profile:v", "4444"}),
         taggedYCbCr("yuv444p10le", {"-c:v", "prores_ks", "-profile:v", "4444"}), 2.0},
        {"QuickTimeAnimation",
         "mov",
         {"-c:v", "qtrle", "-pix_fmt", "argb"},
         {"-c:v", "qtrle", "-pix_fmt", "rgb24"},
         1.0},
        {"Ffv1TenBit", "mkv", taggedYCbCr("yuva444p10le", {"-c:v", "ffv1"}),
         taggedYCbCr("yuv444p10le", {"-c:v", "ffv1"}), 2.0},
        // 8-bit 4:2:0 (each chroma block inside one band and one half), lossless.
        {"Vp9WebM", "webm", taggedYCbCr("yuva420p", {"-c:v", "libvpx-vp9", "-lossless", "1"}),
         taggedYCbCr("yuv420p", {"-c:v", "libvpx-vp9", "-lossless", "1"}), 2.5, 1},
    };
}

class SoftAlphaCompositeTest : public ReadyEngineTest, public ::testing::WithParamInterface<SourceKind> {
protected:
    // A source of this test's kind made from a raw picture (`bands` as alpha, or none).
    fs::path makeSource(const std::string& name, const std::optional<Bands>& bands) {
        const fs::path raw = folder / (name + ".raw");
        TestSupport::writeFile(raw, rawPicture(sourceTop, sourceBottom, bands));
        const fs::path file = folder / (name + "." + GetParam().extension);
        std::vector<std::string> arguments = {
            "-f",       "rawvideo",
            "-pix_fmt", bands ? "rgba" : "rgb24",
            "-s",       std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight),
            "-r",       "24",
            "-i",       raw.string()};
        const auto& encoding = bands ? GetParam().withAlpha : GetParam().opaque;
        arguments.insert(arguments.end(), encoding.begin(), encoding.end());
        arguments.push_back(file.string());
        runFfmpeg(arguments);
        return file;
    }

    fs::path makeBackground() {
        const fs::path raw = folder / "background.raw";
        TestSupport::writeFile(raw, rawPicture(backgroundTop, backgroundBottom, std::nullopt)
                                        .substr(0, std::size_t(pictureWidth) * pictureHeight * 3));
        const fs::path file = folder / "background.png";
        runFfmpeg({"-f", "rawvideo", "-pix_fmt", "rgb24", "-s",
                   std::to_string(pictureWidth) + "x" + std::to_string(pictureHeight), "-i", raw.string(), "-frames:v",
                   "1", file.string()});
        return file;
    }

    // The program pictures (BGRA) of `sources`, placed one after another over the background on the track below,
    // each a few frames into its clip.
    std::vector<Platform::Media::VideoFrame> composedOverBackground(const std::vector<fs::path>& sources) {
        std::vector<fs::path> files = {makeBackground()};
        files.insert(files.end(), sources.begin(), sources.end());
        const auto ids = importIntoEngine(files);
        auto project = engine->project();
        project.settings.videoParams.width = pictureWidth;
        project.settings.videoParams.height = pictureHeight;
        project.settings.frameRate = Rational(24, 1);
        engine->setProject(project);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto lower = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        const auto upper = timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::video);
        const Rational length(frameCount, 24);
        bool placed = lower && upper &&
                      timeline.requestAddClip(ids.at(0), *lower, Rational(0, 1), Rational(0, 1),
                                              length * Rational(std::int64_t(sources.size()), 1));
        for (std::size_t i = 0; placed && i < sources.size(); ++i)
            placed = timeline
                         .requestAddClip(ids.at(i + 1), *upper, length * Rational(std::int64_t(i), 1), Rational(0, 1),
                                         length)
                         .has_value();
        if (!placed) {
            ADD_FAILURE() << "the timeline refused the clips";
            return {};
        }
        Platform::Core::runUntilComplete(loop, engine->rebuildPlaybackComposition());
        std::vector<Platform::Media::VideoFrame> frames;
        for (std::size_t i = 0; i < sources.size(); ++i) {
            auto frame = programFrameAt(loop, *engine, length * Rational(std::int64_t(i), 1) + Rational(2, 24));
            if (!frame || frame->width() != pictureWidth || frame->height() != pictureHeight ||
                frame->format() != Platform::Media::PixelFormat::bgra8) {
                ADD_FAILURE() << "no " << pictureWidth << "x" << pictureHeight << " BGRA program picture of "
                              << sources[i];
                return {};
            }
            frames.push_back(*frame);
        }
        return frames;
    }

    TestSupport::TempDir folder{"orvanta-soft-alpha"};
};

Rgb pixelAt(const Platform::Media::VideoFrame& frame, int x, int y) {
    const std::uint8_t* p = frame.plane(0).data + std::ptrdiff_t(y) * frame.plane(0).stride + x * 4;
    return {p[2], p[1], p[0]};
}

// Every pixel of every band against the straight-alpha composite of the file's colours, within `tolerance`.
void expectComposite(const Platform::Media::VideoFrame& frame, const Bands& bands, double tolerance) {
    for (int half = 0; half < 2; ++half)
        for (int band = 0; band < 8; ++band) {
            const Rgb& c = half == 0 ? sourceTop : sourceBottom;
            const Rgb& b = half == 0 ? backgroundTop : backgroundBottom;
            const int a = bands[std::size_t(band)];
            const double expected[3] = {composed(c.r, a, b.r), composed(c.g, a, b.g), composed(c.b, a, b.b)};
            double worst = 0;
            Rgb worstPixel{};
            for (int y = half * pictureHeight / 2; y < (half + 1) * pictureHeight / 2; ++y)
                for (int x = band * bandWidth; x < (band + 1) * bandWidth; ++x) {
                    const Rgb p = pixelAt(frame, x, y);
                    const double error = std::max(
                        {std::abs(p.r - expected[0]), std::abs(p.g - expected[1]), std::abs(p.b - expected[2])});
                    if (error > worst) worst = error, worstPixel = p;
                }
            EXPECT_LE(worst, tolerance) << (half == 0 ? "top" : "bottom") << " half, alpha " << a << ": expected ("
                                        << expected[0] << ", " << expected[1] << ", " << expected[2] << "), got ("
                                        << worstPixel.r << ", " << worstPixel.g << ", " << worstPixel.b << ")";
        }
}

TEST_P(SoftAlphaCompositeTest, SoftEdgesComposeAsStraightAlphaInLinearLight) {
    const auto frames = composedOverBackground({makeSource("soft", softBands)});
    if (frames.empty()) return;
    expectComposite(frames[0], softBands, GetParam().tolerance);
}

TEST_P(SoftAlphaCompositeTest, AHardCutOutShowsTheSourceOrTheBackground) {
    const auto frames = composedOverBackground({makeSource("cutout", cutOutBands)});
    if (frames.empty()) return;
    expectComposite(frames[0], cutOutBands, GetParam().tolerance);
}

// A file with an alpha channel that covers everything shows what the same picture without one shows: exactly, where
// both are read the same way.
TEST_P(SoftAlphaCompositeTest, AnOpaqueAlphaChannelChangesNothing) {
    const auto frames =
        composedOverBackground({makeSource("opaque-alpha", opaqueBands), makeSource("no-alpha", std::nullopt)});
    if (frames.empty()) return;
    int worst = 0;
    for (int y = 0; y < pictureHeight; ++y)
        for (int x = 0; x < pictureWidth; ++x) {
            const Rgb a = pixelAt(frames[0], x, y), b = pixelAt(frames[1], x, y);
            worst = std::max({worst, std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
        }
    EXPECT_LE(worst, GetParam().opaqueDifference) << "unlike the source without alpha";
    expectComposite(frames[1], opaqueBands, GetParam().tolerance);
}

INSTANTIATE_TEST_SUITE_P(Sources, SoftAlphaCompositeTest, ::testing::ValuesIn(sourceKinds()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
