// Exact frames in MPEG transport streams (broadcast .ts, camcorder .mts/.m2ts), which carry no index: a
// seek lands wherever the demuxer finds a timestamp, often far from a key frame. The decoder, the image
// generator behind thumbnails and the player must still give the frame shown at each asked time.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MediaTestSupport.h"
#include "PlayerTestSupport.h"
#include "Platform/Media/ImageGenerator.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using namespace MediaTestSupport;
using Platform::Core::MediaTime;

constexpr int framesPerSecond = 25;
constexpr int frameCount = 150;  // 6 s

struct StreamKind {
    const char* name;
    const char* fileName;
    TestSupport::VideoFixtureOptions options;
};

// Long groups of pictures with B-frames, so most seeks land between key frames.
const std::vector<StreamKind>& streamKinds() {
    static const std::vector<StreamKind> kinds = {
        {"H264InMts",
         "camcorder.mts",
         {.width = 160,
          .height = 96,
          .frameRate = "25",
          .seconds = 6.0,
          .extraOutputArguments = {"-preset", "veryfast", "-g", "50", "-bf", "3", "-sc_threshold", "0"}}},
        {"HevcInM2ts",
         "camcorder.m2ts",
         {.width = 160,
          .height = 96,
          .frameRate = "25",
          .seconds = 6.0,
          .codec = "libx265",
          .extraOutputArguments = {"-preset", "veryfast", "-x265-params",
                                   "keyint=50:min-keyint=50:bframes=3:log-level=error"}}},
        {"Mpeg2InTs",
         "broadcast.ts",
         {.width = 160,
          .height = 96,
          .frameRate = "25",
          .seconds = 6.0,
          .codec = "mpeg2video",
          .extraOutputArguments = {"-g", "25", "-bf", "2", "-q:v", "3"}}},
    };
    return kinds;
}

class TransportStreamSeek : public testing::TestWithParam<std::size_t> {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-transport-streams");
        for (const StreamKind& kind : streamKinds())
            files.push_back(TestSupport::makeIndexedVideo(*folder / kind.fileName, kind.options));
    }
    static void TearDownTestSuite() {
        files.clear();
        folder.reset();
    }

    const std::filesystem::path& file() const { return files.at(GetParam()); }

    // 100 times: frame starts and times inside frames, in random order, forwards and backwards.
    static std::vector<std::pair<MediaTime, int>> randomTimes() {
        std::mt19937 random(36);
        std::uniform_int_distribution<int> frame(0, frameCount - 1);
        std::uniform_int_distribution<int> within(0, 3);
        std::vector<std::pair<MediaTime, int>> times;
        for (int i = 0; i < 100; ++i) {
            const int index = frame(random);
            // The frame's start, or a quarter, half or three quarters into it (in 1/100 s).
            times.emplace_back(MediaTime(index * 4 + within(random), framesPerSecond * 4), index);
        }
        return times;
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::vector<std::filesystem::path> files;
};

TEST_P(TransportStreamSeek, TheDecoderGivesTheExactFrame) {
    VideoDecoder decoder(file());
    int failures = 0;
    for (const auto& [time, expected] : randomTimes()) {
        const int index = frameIndexOf(decoder.frameAt(time));
        EXPECT_EQ(index, expected) << "at " << time.value << "/" << time.timescale;
        if (index != expected && ++failures > 5) break;
    }
}

TEST_P(TransportStreamSeek, ThumbnailsShowTheExactFrame) {
    ImageGenerator generator(file());
    int failures = 0;
    for (const auto& [time, expected] : randomTimes()) {
        const int index = frameIndexOf(generator.imageAt(time));
        EXPECT_EQ(index, expected) << "at " << time.value << "/" << time.timescale;
        if (index != expected && ++failures > 5) break;
    }
}

TEST_P(TransportStreamSeek, ThePlayerShowsTheExactFrameAfterEachSeek) {
    MainLoop main;
    auto output = std::make_shared<VideoOutput>();
    auto item = std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(file()));
    item->addOutput(output);
    Player player(item);
    ASSERT_TRUE(waitForFrame(main, *output, 0)) << "no first frame";
    int failures = 0;
    for (const auto& [time, expected] : randomTimes()) {
        ASSERT_EQ(seekAndWait(main, player, time), std::optional<bool>(true));
        const int index = latestIndex(*output);
        EXPECT_EQ(index, expected) << "at " << time.value << "/" << time.timescale;
        if (index != expected && ++failures > 5) break;
    }
}

INSTANTIATE_TEST_SUITE_P(MpegTransportStreams, TransportStreamSeek, testing::Values(0u, 1u, 2u),
                         [](const auto& info) { return std::string(streamKinds()[info.param].name); });

}  // namespace
