// Sources deeper than 8 bits that are not plain Y'CbCr (16-bit PNG, planar GBR of 10 to 16 bits, Y'CbCr with a 16-bit
// alpha plane) reach the compositor at their own depth: a grey ramp of 1024 levels, placed untouched on the timeline
// and exported through "export.start" to 10-bit ProRes, comes back with far more than the 256 levels an 8-bit step
// would leave, each within a 10-bit code of the source. VP9's 8-bit 4:2:0 with alpha is read as Y'CbCr too, so its
// codes reach the 10-bit output rescaled, not rounded through 8-bit R'G'B'.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "UntouchedExportFixture.h"

namespace {

namespace fs = std::filesystem;
using OrvantaAPITesting::distinctLevels;
using Platform::Media::ExportPreset;
using TestSupport::runFfmpeg;

// Grey is its own luma under every matrix, so the ramp's luma does not depend on how the export tags its colour.
constexpr int rampWidth = 1024;
constexpr int rampHeight = 16;
const std::string size = std::to_string(rampWidth) + "x" + std::to_string(rampHeight);

void appendWord(std::string& bytes, int value) {
    const auto word = static_cast<std::uint16_t>(value);
    bytes.append(reinterpret_cast<const char*>(&word), 2);
}

enum class Ramp { rgb16, ycbcrAlpha16, ycbcrAlpha8 };

constexpr int rampFrames = 3;

// One picture of the ramp as raw frames ffmpeg reads: grey rising over the columns, alpha opaque.
std::string rawPicture(Ramp ramp) {
    std::string plane, picture;
    const auto repeatRows = [&](const std::string& row) {
        std::string rows;
        for (int y = 0; y < rampHeight; ++y) rows += row;
        return rows;
    };
    switch (ramp) {
    case Ramp::rgb16: {
        std::string row;
        for (int x = 0; x < rampWidth; ++x) {
            const int value = static_cast<int>(std::lround(x * 65535.0 / (rampWidth - 1)));
            for (int c = 0; c < 3; ++c) appendWord(row, value);
            appendWord(row, 65535);
        }
        return repeatRows(row);
    }
    case Ramp::ycbcrAlpha16: {
        std::string luma, neutral, opaque;
        for (int x = 0; x < rampWidth; ++x) {
            appendWord(luma, 16 * 256 + static_cast<int>(std::lround(x * 219.0 * 256 / (rampWidth - 1))));
            appendWord(neutral, 32768);
            appendWord(opaque, 65535);
        }
        return repeatRows(luma) + repeatRows(neutral) + repeatRows(neutral) + repeatRows(opaque);
    }
    case Ramp::ycbcrAlpha8: {
        std::string luma;
        for (int x = 0; x < rampWidth; ++x) luma += char(16 + x * 219 / (rampWidth - 1));
        const std::string chroma(std::size_t(rampWidth / 2) * (rampHeight / 2), char(128));
        return repeatRows(luma) + chroma + chroma + std::string(std::size_t(rampWidth) * rampHeight, char(255));
    }
    }
    return {};
}

// `rampFrames` copies of the picture.
std::string rawRamp(Ramp ramp) {
    const std::string picture = rawPicture(ramp);
    std::string frames;
    for (int i = 0; i < rampFrames; ++i) frames += picture;
    return frames;
}

struct DeepSource {
    const char* name;
    const char* extension;
    Ramp ramp;
    std::vector<std::string> encoding;  // ffmpeg's arguments after the raw input
    bool deep;                          // more than 8 bits of levels to keep
};

void PrintTo(const DeepSource& source, std::ostream* out) { *out << source.name; }

std::vector<DeepSource> deepSources() {
    const std::vector<std::string> ffv1 = {"-c:v", "ffv1"};
    const auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    return {
        {"Png48", "png", Ramp::rgb16, {"-frames:v", "1", "-pix_fmt", "rgb48be"}, true},
        {"Png64", "png", Ramp::rgb16, {"-frames:v", "1", "-pix_fmt", "rgba64be"}, true},
        {"Gbrp10", "mkv", Ramp::rgb16, with({"-pix_fmt", "gbrp10le"}, ffv1), true},
        {"Gbrp12", "mkv", Ramp::rgb16, with({"-pix_fmt", "gbrp12le"}, ffv1), true},
        {"Gbrp16", "mkv", Ramp::rgb16, with({"-pix_fmt", "gbrp16le"}, ffv1), true},
        {"Gbrap16", "mkv", Ramp::rgb16, with({"-pix_fmt", "gbrap16le"}, ffv1), true},
        {"Yuva444p16", "mkv", Ramp::ycbcrAlpha16, with({"-pix_fmt", "yuva444p16le"}, ffv1), true},
        {"Vp9Alpha",
         "webm",
         Ramp::ycbcrAlpha8,
         {"-pix_fmt", "yuva420p", "-c:v", "libvpx-vp9", "-lossless", "1", "-frames:v", "3"},
         false},
    };
}

struct Output {
    ExportPreset preset;
    const char* name;
    const char* layout;  // the movie's own layout, which ffmpeg decodes to without converting its codes
};

void PrintTo(const Output& output, std::ostream* out) { *out << output.name; }

class DeepSourceExportTest : public OrvantaAPITesting::UntouchedExportTest,
                             public ::testing::WithParamInterface<std::tuple<DeepSource, Output>> {
protected:
    const DeepSource& source() const { return std::get<0>(GetParam()); }

    fs::path makeSource() {
        const fs::path raw = folder / "ramp.raw";
        TestSupport::writeFile(raw, rawRamp(source().ramp));
        const char* rawFormat = source().ramp == Ramp::rgb16          ? "rgba64le"
                                : source().ramp == Ramp::ycbcrAlpha16 ? "yuva444p16le"
                                                                      : "yuva420p";
        const fs::path file = folder / (std::string("source.") + source().extension);
        std::vector<std::string> arguments = {"-f", "rawvideo", "-pix_fmt", rawFormat, "-s",
                                              size, "-r",       "24",       "-i",      raw.string()};
        arguments.insert(arguments.end(), source().encoding.begin(), source().encoding.end());
        arguments.push_back(file.string());
        runFfmpeg(arguments);
        return file;
    }

    // The 10-bit limited-range luma of every pixel of the source as it is stored: grey R'G'B' at 16 bits as ffmpeg
    // reads the file, or its luma codes rescaled.
    std::vector<double> sourceLuma(const fs::path& file) {
        std::vector<double> luma(std::size_t(rampWidth) * rampHeight);
        if (source().ramp == Ramp::rgb16) {
            const auto rgba = TestSupport::ffmpegDecodedSamples(file, "rgba64le", folder / "source.rgba");
            for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = 64 + 876 * rgba[4 * i + 1] / 65535.0;
            return luma;
        }
        const bool words = source().ramp == Ramp::ycbcrAlpha16;
        const auto planes =
            TestSupport::ffmpegDecodedSamples(file, words ? "yuva444p16le" : "yuva420p", folder / "source.yuv");
        for (std::size_t i = 0; i < luma.size(); ++i) luma[i] = words ? planes[i] / 64.0 : planes[i] * 4.0;
        return luma;
    }

    TestSupport::TempDir folder{"orvanta-deep-source"};
};

TEST_P(DeepSourceExportTest, KeepsTheLevelsOfTheSourceInTenBitProRes) {
    const Output output = std::get<1>(GetParam());
    const fs::path file = makeSource();
    const fs::path movie = folder / "export.mov";
    exportUntouched(file, output.preset, movie, rampWidth, rampHeight, rampFrames);
    if (HasFatalFailure()) return;
    const std::vector<double> expected = sourceLuma(file);
    std::vector<int> exported = TestSupport::ffmpegDecodedSamples(movie, output.layout, folder / "export.yuv");
    ASSERT_GE(exported.size(), expected.size());
    exported.resize(expected.size());  // the luma plane

    std::vector<int> expectedCodes(expected.size());
    double errors = 0;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expectedCodes[i] = static_cast<int>(std::lround(expected[i]));
        errors += std::abs(exported[i] - expected[i]);
    }
    for (int row : {0, rampHeight / 2, rampHeight - 1}) {
        const std::size_t sourceLevels = distinctLevels(expectedCodes, rampWidth, row);
        const std::size_t exportedLevels = distinctLevels(exported, rampWidth, row);
        if (source().deep) {
            EXPECT_GT(exportedLevels, 256u) << "row " << row << ": no more than an 8-bit step leaves";
        }
        // Codec loss may merge neighbours (most at a block's edge), never one level in four.
        EXPECT_GE(exportedLevels * 4, sourceLevels * 3) << "row " << row << ": the source has " << sourceLevels;
    }
    // Rounded once: within half a code but for the codec's loss (an 8-bit step in between misses by up to two).
    EXPECT_LT(errors / double(expected.size()), 0.5) << "mean error in 10-bit codes";
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DeepSourceExportTest,
    ::testing::Combine(::testing::ValuesIn(deepSources()),
                       ::testing::Values(Output{ExportPreset::prores4444, "ProRes4444", "yuva444p10le"},
                                         Output{ExportPreset::prores422, "ProRes422", "yuv422p10le"})),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "To" + std::get<1>(info.param).name; });

}  // namespace
