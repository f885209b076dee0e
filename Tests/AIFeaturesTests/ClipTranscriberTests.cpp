#include <gtest/gtest.h>

#include "AIFeatures/ClipTranscriber.h"
#include "Platform/Media/MediaError.h"
#include "Support/DamagedMedia.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

// Cut between two packets, the sound reads without an error to where it stops: only the file's index tells it
// from a shorter recording, whose words would pass for the whole file's.
TEST(ClipTranscriber, AFileCutShortFails) {
    TestSupport::TempDir folder;
    const auto whole = TestSupport::makeToneAudio(folder / "tone.mp4",
                                                  {.sampleRate = 16000, .channels = 1, .seconds = 2.0, .codec = "aac"});
    const auto cut = TestSupport::cutAtPacketBoundary(whole, folder / "cut.mp4");
    ASSERT_GT(cut.packetsLost.at(0), 0);
    const AIFeatures::ClipTranscriber transcriber("en-US");
    EXPECT_NO_THROW(transcriber.transcribe(whole));
    try {
        transcriber.transcribe(cut.movie);
        ADD_FAILURE() << "a file cut short was transcribed";
    } catch (const Platform::Media::MediaError& error) {
        EXPECT_NE(std::string(error.what()).find("packets its index lists"), std::string::npos) << error.what();
    }
}

}  // namespace
