// A file cut short: players read what is there, analyses ask to be told.

#include <gtest/gtest.h>

#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;

// A movie with its index at the front, cut after 60 % of its bytes: the index names samples that are not there.
std::filesystem::path truncatedMovie(const TestSupport::TempDir& folder) {
    TestSupport::VideoFixtureOptions options;
    options.seconds = 3;
    options.withAudio = true;
    const auto whole = TestSupport::makeIndexedVideo(folder / "whole.mp4", options);
    const auto front = folder / "front.mp4";
    const auto result = TestSupport::runProcess({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", whole.string(),
                                                 "-c", "copy", "-movflags", "+faststart", front.string()});
    if (result.exitCode != 0) throw std::runtime_error(result.output);
    const std::string bytes = TestSupport::readFile(front);
    TestSupport::writeFile(folder / "cut.mp4", bytes.substr(0, bytes.size() * 6 / 10));
    return folder / "cut.mp4";
}

TEST(DamagedFile, ReadToTheBreakOrRefusedOnRequest) {
    TestSupport::TempDir folder;
    const auto cut = truncatedMovie(folder);
    for (const bool failOnDamage : {false, true}) {
        VideoDecoderOptions videoOptions;
        videoOptions.failOnDamage = failOnDamage;
        VideoDecoder decoder(cut, videoOptions);
        AudioReaderOptions audioOptions;
        audioOptions.failOnDamage = failOnDamage;
        AudioReader reader(cut, audioOptions);
        const auto readAllFrames = [&] {
            int frames = 0;
            while (decoder.nextFrame()) ++frames;
            return frames;
        };
        if (failOnDamage) {
            EXPECT_THROW(readAllFrames(), MediaError);
            EXPECT_THROW(reader.readAll(), MediaError);
        } else {
            const int frames = readAllFrames();
            EXPECT_GT(frames, 0);
            EXPECT_LT(frames, 75);
            EXPECT_GT(reader.readAll().frameCount(), 0);
        }
    }
}

}  // namespace
