// The generated test media must carry readable frame indices, or every decoder test built on it is blind.
#include <gtest/gtest.h>

#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace TestSupport;

// Extracts frame `index` of a movie as raw 8-bit luma with the ffmpeg command line.
std::string grayFrame(const std::filesystem::path& movie, int index) {
    ProcessResult r = runProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-i", movie.string(), "-vf",
                                  "select=eq(n\\," + std::to_string(index) + ")", "-frames:v", "1", "-f", "rawvideo",
                                  "-pix_fmt", "gray", "-"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

TEST(MediaFixtures, IndexedVideoFramesCarryTheirIndex) {
    TempDir dir;
    auto movie =
        makeIndexedVideo(dir / "indexed.mp4", {.width = 320, .height = 240, .frameRate = "25", .seconds = 2.0});
    for (int index : {0, 1, 13, 37, 49}) {
        std::string luma = grayFrame(movie, index);
        ASSERT_EQ(luma.size(), 320u * 240u);
        EXPECT_EQ(frameIndexFromLuma(reinterpret_cast<const std::uint8_t*>(luma.data()), 320, 320, 240), index);
    }
}

TEST(MediaFixtures, AudioAndStillsAreWritten) {
    TempDir dir;
    EXPECT_GT(std::filesystem::file_size(makeToneAudio(dir / "tone.wav", {.seconds = 0.5})), 1000u);
    EXPECT_GT(std::filesystem::file_size(makeStillImage(dir / "still.png", 64, 48)), 100u);
    EXPECT_THROW(makeToneAudio(dir / "missing-folder" / "tone.wav"), std::runtime_error);
}

}  // namespace
