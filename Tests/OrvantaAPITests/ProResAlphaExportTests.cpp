// A ProRes 4444 export through "export.start" carries the timeline's alpha: where nothing covers the frame (the bars
// beside a narrower picture, the cut-out of a source with alpha) the file is transparent, where an opaque picture
// covers it the file is opaque, and the colour there is what the export wrote before it had alpha. An opaque timeline
// stays opaque in every pixel. A source's soft alpha keeps its 10-bit codes: it is read at its depth, not through
// 8-bit RGBA.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "UntouchedExportFixture.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using TestSupport::runFfmpeg;
using namespace OrvantaAPI;
using CoreMediaPlus::Rational;
using Platform::Media::ExportPreset;

using OrvantaAPITesting::narrowHeight;
using OrvantaAPITesting::narrowWidth;
constexpr int frames = 3;
constexpr int opaqueAlpha = 1023;
// Source chroma, flat: a colour, not grey, so a lost or premultiplied colour shows.
constexpr int sourceCb = 560;
constexpr int sourceCr = 470;

// A picture `pictureWidth` wide whose luma rises one 10-bit code a column, at flat chroma, `alpha` as a geq
// expression of X (empty: no alpha plane), `frames` frames at 24 fps.
std::vector<std::string> lavfiRamp(int pictureWidth, const std::string& alpha) {
    const std::string format = alpha.empty() ? "yuv444p10le" : "yuva444p10le";
    std::string filter = "nullsrc=s=" + std::to_string(pictureWidth) + "x" + std::to_string(narrowHeight) +
                         ":r=24:d=0.125,format=" + format + ",geq=lum='400+X':cb=" + std::to_string(sourceCb) +
                         ":cr=" + std::to_string(sourceCr);
    if (!alpha.empty()) filter += ":a='" + alpha + "'";
    return {"-f", "lavfi", "-i", filter};
}

// A decoded picture as 10-bit 4:4:4 planes with alpha (sources without alpha decode opaque).
struct Picture {
    std::vector<std::uint16_t> samples;  // Y', Cb, Cr, A planes of width × height each
    int pictureWidth = 0;
    int at(int plane, int x, int y) const {
        return samples[(std::size_t(plane) * narrowHeight + std::size_t(y)) * std::size_t(pictureWidth) +
                       std::size_t(x)];
    }
};

// Frame `index` of `movie` as ffmpeg decodes it.
Picture decoded(const fs::path& movie, int pictureWidth, int index, const fs::path& scratch) {
    runFfmpeg({"-i", movie.string(), "-vf", "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f",
               "rawvideo", "-pix_fmt", "yuva444p10le", scratch.string()});
    std::ifstream in(scratch, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Picture picture;
    picture.pictureWidth = pictureWidth;
    picture.samples.resize(bytes.size() / 2);
    std::memcpy(picture.samples.data(), bytes.data(), picture.samples.size() * 2);
    EXPECT_EQ(picture.samples.size(), std::size_t(4) * std::size_t(pictureWidth) * narrowHeight) << movie;
    if (picture.samples.size() != std::size_t(4) * std::size_t(pictureWidth) * narrowHeight) picture.samples.clear();
    return picture;
}

std::string probedPixelFormat(const fs::path& movie) {
    const auto probe = TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=pix_fmt", "-of", "csv=p=0", movie.string()});
    return probe.output;
}

class ProResAlphaExportTest : public OrvantaAPITesting::UntouchedExportTest {
protected:
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-prores-alpha");
        // Opaque, half the timeline's width: shown at its own size between transparent bars of 32 columns.
        auto narrow = lavfiRamp(narrowWidth / 2, "");
        narrow.insert(narrow.end(),
                      {"-c:v", "prores_ks", "-profile:v", "hq", (media_->path() / "narrow.mov").string()});
        runFfmpeg(narrow);
        // The timeline's size, with alpha: the left 48 columns transparent, the rest opaque.
        auto cutout = lavfiRamp(narrowWidth, "if(lt(X,48),0,1023)");
        cutout.insert(cutout.end(),
                      {"-c:v", "prores_ks", "-profile:v", "4444", (media_->path() / "cutout.mov").string()});
        runFfmpeg(cutout);
        // The timeline's size, alpha rising 8 codes a column from 1: none of them is an 8-bit step's.
        auto soft = lavfiRamp(narrowWidth, "1+8*X");
        soft.insert(soft.end(), {"-c:v", "prores_ks", "-profile:v", "4444", (media_->path() / "soft.mov").string()});
        runFfmpeg(soft);
        // The timeline's size, opaque.
        auto full = lavfiRamp(narrowWidth, "");
        full.insert(full.end(), {"-c:v", "prores_ks", "-profile:v", "hq", (media_->path() / "full.mov").string()});
        runFfmpeg(full);
    }
    static void TearDownTestSuite() { media_.reset(); }

    static inline std::unique_ptr<TestSupport::TempDir> media_;
};

struct AlphaCase {
    const char* name;
    const char* source;
    int sourceWidth;
    int sourceX;  // the timeline column of the source's column 0
    // Columns [transparentFrom, transparentTo) and [opaqueFrom, opaqueTo) of the timeline, a column away from each
    // edge between them.
    int transparentFrom, transparentTo, opaqueFrom, opaqueTo;
    // Mean colour error allowed under the picture, in 10-bit codes: what the export keeps of such a source without
    // alpha (a 10-bit master is read at its depth, and so is a source with alpha).
    double colourTolerance;
};

class ProResAlphaCaseTest : public ProResAlphaExportTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(ProResAlphaCaseTest, UncoveredPixelsAreTransparentAndCoveredOnesOpaqueInTheirColour) {
    const AlphaCase c = GetParam();
    TestSupport::TempDir out;
    const fs::path source = media_->path() / c.source;
    const fs::path movie = out / "alpha.mov";
    exportUntouched(source, ExportPreset::prores4444, movie, narrowWidth, narrowHeight, frames);
    if (HasFatalFailure()) return;
    EXPECT_EQ(probedPixelFormat(movie).rfind("yuva", 0), 0u) << probedPixelFormat(movie);

    const Picture original = decoded(source, c.sourceWidth, 0, out / "source.raw");
    for (int index = 0; index < frames; ++index) {
        SCOPED_TRACE("frame " + std::to_string(index));
        const Picture exported = decoded(movie, narrowWidth, index, out / "exported.raw");
        ASSERT_FALSE(exported.samples.empty());
        ASSERT_FALSE(original.samples.empty());
        int transparentMisses = 0, opaqueMisses = 0;
        double lumaError = 0, chromaError = 0;
        int opaqueSamples = 0;
        for (int y = 0; y < narrowHeight; ++y) {
            for (int x = c.transparentFrom; x < c.transparentTo; ++x) transparentMisses += exported.at(3, x, y) != 0;
            for (int x = c.opaqueFrom; x < c.opaqueTo; ++x) {
                opaqueMisses += exported.at(3, x, y) != opaqueAlpha;
                const int sx = x - c.sourceX;
                lumaError += std::abs(exported.at(0, x, y) - original.at(0, sx, y));
                chromaError += std::abs(exported.at(1, x, y) - original.at(1, sx, y)) +
                               std::abs(exported.at(2, x, y) - original.at(2, sx, y));
                ++opaqueSamples;
            }
        }
        EXPECT_EQ(transparentMisses, 0) << "alpha samples above 0 where nothing covers the frame";
        EXPECT_EQ(opaqueMisses, 0) << "alpha samples below " << opaqueAlpha << " under the opaque picture";
        // Straight colour, not faded to black.
        EXPECT_LT(lumaError / opaqueSamples, c.colourTolerance);
        EXPECT_LT(chromaError / (2 * opaqueSamples), c.colourTolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Timelines, ProResAlphaCaseTest,
                         ::testing::Values(
                             // Bars at columns 0–31 and 96–127 beside the picture.
                             AlphaCase{"Pillarboxed", "narrow.mov", narrowWidth / 2, narrowWidth / 4, 0, 31, 33, 95,
                                       1.0},
                             // The source's own alpha: 0 before column 48.
                             AlphaCase{"SourceAlpha", "cutout.mov", narrowWidth, 0, 0, 47, 49, narrowWidth, 1.0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProResAlphaExportTest, ASoftAlphaKeepsItsTenBitCodesAndItsStraightColour) {
    TestSupport::TempDir out;
    const fs::path source = media_->path() / "soft.mov";
    const fs::path movie = out / "soft-export.mov";
    exportUntouched(source, ExportPreset::prores4444, movie, narrowWidth, narrowHeight, frames);
    if (HasFatalFailure()) return;
    const Picture original = decoded(source, narrowWidth, 0, out / "source.raw");
    const Picture exported = decoded(movie, narrowWidth, 0, out / "exported.raw");
    ASSERT_FALSE(original.samples.empty());
    ASSERT_FALSE(exported.samples.empty());
    int worstAlpha = 0, worstLuma = 0;
    for (int y = 0; y < narrowHeight; ++y)
        for (int x = 0; x < narrowWidth; ++x) {
            worstAlpha = std::max(worstAlpha, std::abs(exported.at(3, x, y) - original.at(3, x, y)));
            worstLuma = std::max(worstLuma, std::abs(exported.at(0, x, y) - original.at(0, x, y)));
        }
    // Through 8 bits each code would move by up to two.
    EXPECT_EQ(worstAlpha, 0) << "alpha codes unlike the source's";
    EXPECT_LE(worstLuma, 1) << "the straight colour, at its depth";
}

TEST_F(ProResAlphaExportTest, AnOpaqueTimelineIsOpaqueInEveryPixel) {
    TestSupport::TempDir out;
    const fs::path movie = out / "opaque.mov";
    exportUntouched(media_->path() / "full.mov", ExportPreset::prores4444, movie, narrowWidth, narrowHeight, frames);
    if (HasFatalFailure()) return;
    EXPECT_EQ(probedPixelFormat(movie).rfind("yuva", 0), 0u) << probedPixelFormat(movie);
    for (int index = 0; index < frames; ++index) {
        const Picture exported = decoded(movie, narrowWidth, index, out / "exported.raw");
        ASSERT_FALSE(exported.samples.empty());
        int misses = 0;
        for (int y = 0; y < narrowHeight; ++y)
            for (int x = 0; x < narrowWidth; ++x) misses += exported.at(3, x, y) != opaqueAlpha;
        EXPECT_EQ(misses, 0) << "frame " << index;
    }
}

}  // namespace
