// A 10-bit master exported through "export.start" keeps its 10-bit steps: a ProRes 422 ramp rising one 10-bit
// code every four columns, placed untouched on the timeline, comes back from ProRes 422, ProRes 4444 and HEVC
// (Main 10, chosen for the deep source) with every level it had; an 8-bit H.264 source comes back as it went in.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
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

using OrvantaAPITesting::distinctLevels;
using OrvantaAPITesting::narrowHeight;
using OrvantaAPITesting::narrowWidth;

// Makes small movies with ffmpeg, exports them through the fixture's exportUntouched and compares
// the decoded samples of source and result. The sources are made once per suite and shared, while
// each test writes its export and raw samples to a temporary directory of its own. This function
// supplies the blank frames that a geq filter then paints: 24 frames a second for 0.125 s gives 3
// frames, the number the tests pass to exportUntouched. Level counts, mean error and
// signal-to-noise ratio then judge the result.
std::string lavfiSource(const std::string& pixelFormat, const std::string& filter) {
    return "nullsrc=s=" + std::to_string(narrowWidth) + "x" + std::to_string(narrowHeight) +
           ":r=24:d=0.125,format=" + pixelFormat + "," + filter;
}

// Average absolute difference per sample. The loop follows a, so b must be at least as long and a
// must not be empty; the tests compare the sizes first.
double meanError(const std::vector<int>& a, const std::vector<int>& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(a[i] - b[i]);
    return sum / double(a.size());
}

// Peak signal-to-noise ratio of 10-bit samples, in dB.
double psnr10(const std::vector<int>& a, const std::vector<int>& b) {
    double squares = 0;
    for (std::size_t i = 0; i < a.size(); ++i) squares += double(a[i] - b[i]) * double(a[i] - b[i]);
    // Identical samples would divide by zero below, so they get a fixed value well above the 60 dB
    // the test asks for.
    if (squares == 0) return 99;
    // The peak is 1023, the largest 10-bit value. A mean squared error of 1 gives about 60.2 dB.
    return 10 * std::log10(1023.0 * 1023.0 / (squares / double(a.size())));
}

class DeepMasterExportTest : public OrvantaAPITesting::UntouchedExportTest {
protected:
    // GoogleTest calls this once for each suite, so the parameterised suite and the plain one each
    // make the sources anew.
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-deep-master");
        // One 10-bit code every four columns: 32 levels, four of them inside each 8-bit step.
        runFfmpeg({"-f", "lavfi", "-i", lavfiSource("yuv422p10le", "geq=lum='448+floor(X/4)':cb=512:cr=512"), "-c:v",
                   "prores_ks", "-profile:v", "standard", (media_->path() / "master.mov").string()});
        // Quantiser 0 makes this 8-bit H.264 file lossless, so the source itself adds no coding
        // error to the comparison.
        runFfmpeg({"-f", "lavfi", "-i", lavfiSource("yuv420p", "geq=lum='40+X+Y/8':cb='100+X/2':cr='150-Y/8'"), "-c:v",
                   "libx264", "-preset", "ultrafast", "-qp", "0", (media_->path() / "eight.mp4").string()});
    }
    static void TearDownTestSuite() { media_.reset(); }

    static inline std::unique_ptr<TestSupport::TempDir> media_;
};

struct DeepCase {
    ExportPreset preset;
    const char* file;
    const char* profile;  // as ffprobe names it
};

// Adds the parameter to the fixture, so one test body runs for each preset.
class DeepMasterPresetTest : public DeepMasterExportTest, public ::testing::WithParamInterface<DeepCase> {};

TEST_P(DeepMasterPresetTest, KeepsEveryTenBitLevelOfTheSource) {
    const DeepCase c = GetParam();
    TestSupport::TempDir out;
    const fs::path master = media_->path() / "master.mov";
    const fs::path movie = out / c.file;
    exportUntouched(master, c.preset, movie, narrowWidth, narrowHeight, 3);
    // A fatal failure inside exportUntouched leaves only that function, so the test has to stop
    // itself before it probes a movie that may not exist.
    if (HasFatalFailure()) return;
    const auto probe = TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                                "stream=profile", "-of", "csv=p=0", movie.string()});
    EXPECT_EQ(probe.output, std::string(c.profile) + "\n");

    // Reading just the luma as 10-bit gray gives the same layout for every output, whatever its
    // chroma format.
    const std::vector<int> source = TestSupport::ffmpegDecodedSamples(master, "gray10le", out / "source.raw");
    const std::vector<int> exported = TestSupport::ffmpegDecodedSamples(movie, "gray10le", out / "exported.raw");
    ASSERT_EQ(source.size(), std::size_t(narrowWidth) * narrowHeight);
    ASSERT_EQ(exported.size(), source.size());
    for (int row : {0, narrowHeight / 2, narrowHeight - 1}) {
        // The ramp runs from 448 to 479. Cut to 8 bits it would keep only the 8 levels from 112 to
        // 119.
        EXPECT_EQ(distinctLevels(source, narrowWidth, row), 32u) << "row " << row;
        // Lossy coding may add levels, so more than 32 is accepted; fewer means that steps have
        // merged.
        EXPECT_GE(distinctLevels(exported, narrowWidth, row), distinctLevels(source, narrowWidth, row))
            << "row " << row;
    }
    // The count alone would pass a shifted ramp. One code of error on every sample gives 1.0 and
    // fails.
    EXPECT_LT(meanError(exported, source), 1.0) << "in 10-bit codes";
}

INSTANTIATE_TEST_SUITE_P(TenBitOutputs, DeepMasterPresetTest,
                         ::testing::Values(DeepCase{ExportPreset::prores422, "master422.mov", "Standard"},
                                           DeepCase{ExportPreset::prores4444, "master4444.mov", "4444"},
                                           DeepCase{ExportPreset::h265_1080p, "master.mp4", "Main 10"}),
                         [](const auto& info) {
                             // The profile as a test name: letters and digits only.
                             std::string name = info.param.profile;
                             // "Main 10" becomes "Main10". The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
                             return name;
                         });

TEST_F(DeepMasterExportTest, AnUntouchedProResClipDecodesToItsOwnValues) {
    TestSupport::TempDir out;
    const fs::path master = media_->path() / "master.mov";
    const fs::path movie = out / "copy.mov";
    exportUntouched(master, ExportPreset::prores422, movie, narrowWidth, narrowHeight, 3);
    if (HasFatalFailure()) return;
    // Decoded with its chroma planes this time, so colour errors count too.
    const std::vector<int> source = TestSupport::ffmpegDecodedSamples(master, "yuv422p10le", out / "source.raw");
    const std::vector<int> exported = TestSupport::ffmpegDecodedSamples(movie, "yuv422p10le", out / "exported.raw");
    ASSERT_EQ(exported.size(), source.size());
    EXPECT_GE(psnr10(exported, source), 60.0);
}

TEST_F(DeepMasterExportTest, AnUntouchedEightBitClipReachesHTwoSixFourAsItWas) {
    TestSupport::TempDir out;
    const fs::path source = media_->path() / "eight.mp4";
    const fs::path movie = out / "eight.mp4";
    exportUntouched(source, ExportPreset::h264_1080p, movie, narrowWidth, narrowHeight, 3);
    if (HasFatalFailure()) return;
    const std::vector<int> before = TestSupport::ffmpegDecodedSamples(source, "yuv420p", out / "source.raw");
    const std::vector<int> after = TestSupport::ffmpegDecodedSamples(movie, "yuv420p", out / "exported.raw");
    ASSERT_EQ(after.size(), before.size());
    // The encoder got the decoded frames themselves: only its own loss at CRF 2 stands between them.
    EXPECT_LT(meanError(after, before), 0.5);
}

}  // namespace
