// A 10-bit PQ master exported under an HDR (PQ) configuration keeps its 10-bit steps: decoded frames reach the
// compositor as they are, and the composed picture goes from the working values straight into the encoder's 10-bit
// Y'CbCr, rounded once — no 8-bit R'G'B' on the way in, no half-float picture widened and converted by libswscale
// on the way out. An untouched span hands its frames on as decoded; a composed one (an effect that changes nothing)
// comes back within a code of them. The movie is tagged BT.2020 / PQ.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/ExportSession.h"
#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/VideoCompositor.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

namespace fs = std::filesystem;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
using Platform::Media::ExportPreset;

// Wide enough for 512 luma levels a row (one 10-bit code a column), high enough for x265.
constexpr int masterWidth = 512;
constexpr int masterHeight = 64;

std::string streamEntry(const fs::path& movie, const std::string& entry) {
    return TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                    "stream=" + entry, "-of", "csv=p=0", movie.string()})
        .output;
}

std::size_t distinctLevels(const std::vector<int>& luma, int row) {
    return std::set<int>(luma.begin() + row * masterWidth, luma.begin() + (row + 1) * masterWidth).size();
}

struct HdrCase {
    const char* name;
    ExportPreset preset;
    bool composed;  // an effect on the clip: every frame is composed
};

// A picture of the test's size from ffmpeg's `filter`, encoded with `encoding`, in the suite's folder.
fs::path makeSource(const fs::path& file, const std::string& filter, std::vector<std::string> encoding) {
    std::vector<std::string> arguments = {
        "-f", "lavfi", "-i",
        "nullsrc=s=" + std::to_string(masterWidth) + "x" + std::to_string(masterHeight) + ":r=24:d=0.25," + filter};
    arguments.insert(arguments.end(), encoding.begin(), encoding.end());
    arguments.push_back(file.string());
    TestSupport::runFfmpeg(arguments);
    return file;
}

// The first 4 frames of `source` on one track (with an effect that changes nothing when `composed`), exported with
// `preset` under a PQ configuration.
void exportUnderPq(const fs::path& source, ExportPreset preset, bool composed, const fs::path& movie) {
    CompositionBuilder builder;
    builder.compositorConfiguration = HDRConfiguration::hdrPQ(4.0);
    CompositionBuilder::ClipBuildData clip;
    clip.clipID = Uuid::random();
    clip.asset = std::make_shared<const Platform::Media::MediaAsset>(source);
    clip.sourceOut = Rational(4, 24);
    if (composed) {
        auto stack = std::make_shared<EffectsEngine::EffectStack>();
        stack->append(std::make_shared<EffectsEngine::EffectInstance>(
            Uuid::random(), "builtin.brightness", "Brightness",
            CoreMediaPlus::ParameterValues::Map{{"brightness", ParameterValue::ofFloat(0.0)}}));
        clip.effectStack = stack;
    }
    CompositionBuilder::TrackBuildData track;
    track.clips = {clip};
    const auto built = Platform::Core::syncWait(builder.buildComposition(
        {track}, {}, {masterWidth, masterHeight}, Rational(1, 24), nullptr, CompositionBuilder::Purpose::delivery));
    Platform::Media::ExportSession session(
        built.composition, built.videoComposition, built.audioMix, preset, movie,
        {.speedPreset = "ultrafast", .quality = 2, .width = masterWidth, .height = masterHeight});
    session.run();
}

class HdrMasterExportTest : public ::testing::TestWithParam<HdrCase> {
protected:
    static void SetUpTestSuite() {
        media_ = std::make_unique<TestSupport::TempDir>("orvanta-hdr-master");
        // A PQ ramp rising one 10-bit code a column (512 levels, two inside each 8-bit step), grey, tagged BT.2020 /
        // PQ, lossless 4:2:2.
        makeSource(master(), "format=yuv422p10le,geq=lum='200+X':cb=512:cr=512",
                   {"-c:v", "ffv1", "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-colorspace", "bt2020nc",
                    "-color_range", "tv"});
    }
    static void TearDownTestSuite() { media_.reset(); }
    static fs::path master() { return media_->path() / "pq.mkv"; }

    static inline std::unique_ptr<TestSupport::TempDir> media_;
};

TEST_P(HdrMasterExportTest, KeepsEveryTenBitLevelOfThePqMaster) {
    TestSupport::TempDir out;
    const fs::path movie =
        out / (std::string(GetParam().name) + (GetParam().preset == ExportPreset::h265_1080p ? ".mp4" : ".mov"));
    exportUnderPq(master(), GetParam().preset, GetParam().composed, movie);
    EXPECT_EQ(streamEntry(movie, "color_transfer"), "smpte2084\n");
    EXPECT_EQ(streamEntry(movie, "color_primaries"), "bt2020\n");

    const std::vector<int> source = TestSupport::ffmpegDecodedSamples(master(), "gray10le", out / "source.raw");
    const std::vector<int> exported = TestSupport::ffmpegDecodedSamples(movie, "gray10le", out / "exported.raw");
    ASSERT_EQ(source.size(), std::size_t(masterWidth) * masterHeight);
    ASSERT_EQ(exported.size(), source.size());
    for (int row : {0, masterHeight / 2, masterHeight - 1}) {
        EXPECT_EQ(distinctLevels(source, row), std::size_t(masterWidth)) << "row " << row;
        // Codec loss may merge a few neighbours, never a level in ten; an 8-bit step leaves half of them.
        EXPECT_GE(distinctLevels(exported, row) * 10, distinctLevels(source, row) * 9) << "row " << row;
    }
    double errors = 0;
    for (std::size_t i = 0; i < source.size(); ++i) errors += std::abs(exported[i] - source[i]);
    EXPECT_LT(errors / double(source.size()), 1.0) << "mean error in 10-bit codes";
}

// An 8-bit SDR source under PQ: its 220 luma levels spread over some 450 10-bit PQ codes, but would share some 110
// 8-bit ones. HEVC, chosen as Main 8 for an 8-bit source, becomes Main 10 once the first frame shows HDR, and the
// frames are composed into 10 bits from the start, never widened from 8.
TEST(HdrEightBitSource, ReachesHevcMainTenWithEveryLevel) {
    TestSupport::TempDir out;
    const fs::path source = makeSource(out / "sdr.mp4", "format=yuv420p,geq=lum='16+X*219/511':cb=128:cr=128",
                                       {"-c:v", "libx264", "-preset", "ultrafast", "-qp", "0"});
    const fs::path movie = out / "pq.mp4";
    exportUnderPq(source, ExportPreset::h265_1080p, true, movie);
    EXPECT_EQ(streamEntry(movie, "profile"), "Main 10\n");
    EXPECT_EQ(streamEntry(movie, "color_transfer"), "smpte2084\n");
    const std::vector<int> before = TestSupport::ffmpegDecodedSamples(source, "gray10le", out / "source.raw");
    const std::vector<int> after = TestSupport::ffmpegDecodedSamples(movie, "gray10le", out / "exported.raw");
    ASSERT_EQ(after.size(), before.size());
    for (int row : {0, masterHeight / 2, masterHeight - 1}) {
        EXPECT_EQ(distinctLevels(before, row), 220u) << "row " << row;
        EXPECT_GE(distinctLevels(after, row) * 10, distinctLevels(before, row) * 9) << "row " << row;
    }
}

// An untouched span skips composing only where its frame already has the output's colour: a PQ source under a PQ
// configuration is handed on as decoded, an SDR one is composed into PQ (handed on, it would be tagged PQ unchanged).
TEST(HdrUntouchedSpan, IsHandedOnOnlyInTheOutputsColour) {
    using Platform::Media::ColorPrimaries;
    using Platform::Media::ColorRange;
    using Platform::Media::TransferFunction;
    using Platform::Media::YCbCrMatrix;
    struct Case {
        const char* name;
        Platform::Media::ColorDescription source;
        bool handedOn;
    };
    const Case cases[] = {
        {"PQ", {YCbCrMatrix::bt2020, ColorRange::limited, ColorPrimaries::bt2020, TransferFunction::pq}, true},
        {"SDR", {YCbCrMatrix::bt709, ColorRange::limited, ColorPrimaries::bt709, TransferFunction::bt709}, false},
        {"HLG", {YCbCrMatrix::bt2020, ColorRange::limited, ColorPrimaries::bt2020, TransferFunction::hlg}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto frame = Platform::Media::VideoFrame::allocate(Platform::Media::PixelFormat::yuv422p10, 64, 16);
        frame.color = c.source;
        frame.duration = Platform::Core::MediaTime(1, 24);
        std::vector<LayerInstruction> layers = {
            {1, Uuid::random(), 1.0, CoreMediaPlus::BlendMode::normal, nullptr, Rational::zero()}};
        const auto instruction = std::make_shared<CompositorInstruction>(
            Platform::Media::MediaTimeRange{Platform::Core::MediaTime(0, 1), Platform::Core::MediaTime(1, 1)},
            std::vector<Platform::Media::CompositionTrackID>{1}, std::move(layers));
        Platform::Media::VideoCompositionRequest request;
        request.instruction = instruction;
        request.sourceTrackIDs = {1};
        request.sourceFrames = {{1, frame}};
        request.renderWidth = 64;
        request.renderHeight = 16;
        request.frameDuration = Platform::Core::MediaTime(1, 24);
        request.preferredOutputFormat = Platform::Media::PixelFormat::yuv422p10;
        VideoCompositor compositor(HDRConfiguration::hdrPQ(4.0));
        const auto composed = compositor.compose(request);
        EXPECT_EQ(composed.format(), Platform::Media::PixelFormat::yuv422p10);
        EXPECT_EQ(composed.plane(0).data == frame.plane(0).data, c.handedOn);
        EXPECT_EQ(compositor.passedThroughFrameCount(), c.handedOn ? 1u : 0u);
        EXPECT_EQ(composed.color.transfer, TransferFunction::pq);
        EXPECT_EQ(composed.color.matrix, YCbCrMatrix::bt2020);
    }
}

INSTANTIATE_TEST_SUITE_P(HdrOutputs, HdrMasterExportTest,
                         ::testing::Values(HdrCase{"ProResUntouched", ExportPreset::prores422, false},
                                           HdrCase{"ProResComposed", ExportPreset::prores422, true},
                                           HdrCase{"HevcUntouched", ExportPreset::h265_1080p, false},
                                           HdrCase{"HevcComposed", ExportPreset::h265_1080p, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace RenderEngine
