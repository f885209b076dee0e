// Every export preset writes what its row says, and the smart renderer's target is that same stream: an 8-bit and
// a 10-bit source, each placed untouched and exported through "export.start" with every preset, come back with the
// codec, profile and layout of the row (the deep pair for the 10-bit source), as ffprobe reads them; the movie so
// made, placed untouched and exported again with the same preset, is planned to pass through whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/Media/ExportPreset.h"
#include "RenderEngine/SmartRenderer.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"
#include "UntouchedExportFixture.h"
#include "Support/EngineReady.h"

namespace {

namespace fs = std::filesystem;
using Platform::Media::ExportPreset;
using Platform::Media::ExportPresetRow;

constexpr int presetMovieWidth = 128;
constexpr int presetMovieHeight = 72;
constexpr int presetMovieFrames = 3;

// codec_name, profile and pix_fmt of the first video stream.
std::map<std::string, std::string> probedVideoStream(const fs::path& movie) {
    const auto probe = TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=codec_name,profile,pix_fmt", "-of",
                                                "default=noprint_wrappers=1", movie.string()});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    std::map<std::string, std::string> values;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);)
        if (const auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

class ExportPresetTableTest : public OrvantaAPITesting::UntouchedExportTest,
                              public ::testing::WithParamInterface<std::tuple<ExportPreset, bool>> {
protected:
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-preset-table");
        const std::string source = "testsrc2=s=" + std::to_string(presetMovieWidth) + "x" +
                                   std::to_string(presetMovieHeight) + ":r=24:d=0.125";
        TestSupport::runFfmpeg({"-f", "lavfi", "-i", source, "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset",
                                "ultrafast", (media_->path() / "eight.mp4").string()});
        TestSupport::runFfmpeg({"-f", "lavfi", "-i", source, "-pix_fmt", "yuv422p10le", "-c:v", "prores_ks",
                                (media_->path() / "ten.mov").string()});
    }
    static void TearDownTestSuite() { media_.reset(); }

    static inline std::unique_ptr<TestSupport::TempDir> media_;
};

TEST_P(ExportPresetTableTest, TheMovieIsWhatTheRowAndTheSmartRenderTargetSay) {
    const auto [preset, deep] = GetParam();
    const ExportPresetRow& row = Platform::Media::exportPresetRow(preset);
    speedPreset = {};  // the profile the editor writes: its own encoder speed
    const std::string extension = row.container == Platform::Media::ContainerFormat::mp4 ? ".mp4" : ".mov";
    TestSupport::TempDir out;
    const fs::path movie = out / ("first" + extension);
    exportUntouched(media_->path() / (deep ? "ten.mov" : "eight.mp4"), preset, movie, presetMovieWidth,
                    presetMovieHeight, presetMovieFrames);

    auto video = probedVideoStream(movie);
    EXPECT_EQ(video["codec_name"], Platform::Media::codecName(row.codec));
    EXPECT_EQ(RenderEngine::normalizedProfile(video["profile"]), row.profileFor(deep));
    EXPECT_EQ(video["pix_fmt"], row.pixelFormatFor(deep));

    // The movie as a source of the same export: every fact the smart renderer compares is the target's.
    engine.reset();
    loop.runUntilIdle();
    engine = makeEngine();
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
    std::vector<RenderEngine::ExportSegment> plan;
    exportUntouched(movie, preset, out / ("second" + extension), presetMovieWidth, presetMovieHeight, presetMovieFrames,
                    [&plan](const std::vector<RenderEngine::ExportSegment>& segments, double) { plan = segments; });
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_TRUE(plan.front().isPassthrough()) << plan.front().reason();
}

INSTANTIATE_TEST_SUITE_P(EveryPresetFromEightAndTenBits, ExportPresetTableTest,
                         ::testing::Combine(::testing::ValuesIn(Platform::Media::allExportPresets), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(Platform::Media::rawValue(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "_from10bit" : "_from8bit");
                         });

}  // namespace
