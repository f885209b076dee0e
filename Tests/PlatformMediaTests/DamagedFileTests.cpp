// A file cut short: players read what is there, analyses ask to be told.

#include <gtest/gtest.h>

#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/DamagedMedia.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;

// A movie with its index at the front, cut after 60 % of its bytes, most likely inside a packet: the index names
// samples that are not there and the last packet is torn.
std::filesystem::path cutInsideAPacket(const TestSupport::TempDir& folder, const std::filesystem::path& whole) {
    const auto front = TestSupport::makeWithFfmpeg(folder / "front.mp4",
                                                   {"-i", whole.string(), "-c", "copy", "-movflags", "+faststart"});
    const std::string bytes = TestSupport::readFile(front);
    TestSupport::writeFile(folder / "torn.mp4", bytes.substr(0, bytes.size() * 6 / 10));
    return folder / "torn.mp4";
}

TEST(DamagedFile, ReadToTheBreakOrRefusedOnRequest) {
    TestSupport::TempDir folder;
    TestSupport::VideoFixtureOptions options;
    options.seconds = 3;
    options.withAudio = true;
    const auto whole = TestSupport::makeIndexedVideo(folder / "whole.mp4", options);
    // Cut between two packets, nothing reads wrong: only the index tells the file was longer.
    const auto clean = TestSupport::cutAtPacketBoundary(whole, folder / "clean.mp4", 0.6);
    ASSERT_EQ(clean.packetsLost.size(), 2u) << "the cut takes picture and sound";
    for (const auto& cut : {cutInsideAPacket(folder, whole), clean.movie}) {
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
                EXPECT_THROW(readAllFrames(), MediaError) << cut;
                EXPECT_THROW(reader.readAll(), MediaError) << cut;
            } else {
                const int frames = readAllFrames();
                EXPECT_GT(frames, 0);
                EXPECT_LT(frames, 75);
                EXPECT_GT(reader.readAll().frameCount(), 0);
            }
        }
    }
}

}  // namespace
