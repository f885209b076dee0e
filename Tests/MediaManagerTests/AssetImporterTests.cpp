// Importing media files as ImportedAsset records: exact durations, the fixed stream formats the editor
// works in, fresh identities, and the first failure failing the whole call.
#include <gtest/gtest.h>

#include "MediaManager/AssetImporter.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/MediaError.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace MediaManager;
using CoreMediaPlus::AudioParams;
using CoreMediaPlus::ColorSpace;
using CoreMediaPlus::Rational;
using CoreMediaPlus::VideoParams;
using Platform::Core::syncWait;
using namespace TestSupport;

// Imports real files written to a temporary folder and compares the records that come back. The
// helper hands the whole list to a new importer and blocks until its task ends, so a failed import
// reaches the test as an ordinary exception. Successful tests check the number of records before
// indexing them, then compare durations and rates as exact fractions. Later tests cover identity,
// unknown length and failure, and the last one exercises the display name alone, without touching
// the disk.
std::vector<ImportedAsset> importAll(std::vector<std::filesystem::path> urls) {
    return syncWait(AssetImporter().importAssets(std::move(urls)));
}

TEST(AssetImporter, EmptyListGivesEmptyList) { EXPECT_TRUE(importAll({}).empty()); }

TEST(AssetImporter, MovieWithSoundGivesBothParameterSetsInTheEditorsFormats) {
    TempDir dir;
    auto movie = makeIndexedVideo(dir / "take.final.mov", {.width = 320,
                                                           .height = 180,
                                                           .frameRate = "30",
                                                           .seconds = 2.0,
                                                           .withAudio = true,
                                                           .audioSampleRate = 44100,
                                                           .audioChannels = 2});
    const auto assets = importAll({movie});
    ASSERT_EQ(assets.size(), 1u);
    const ImportedAsset& asset = assets[0];
    EXPECT_EQ(asset.url, movie);
    EXPECT_EQ(asset.name, "take.final");
    // The size comes from the file, but the pixel format and colour space are the same constants
    // that the still-image and silent-movie tests expect.
    EXPECT_EQ(asset.videoParams, VideoParams(320, 180, VideoParams::PixelFormat::bgra8Unorm, ColorSpace::rec709));
    EXPECT_EQ(asset.audioParams, AudioParams(44100, 2, 32));  // 32 whatever the stream's sample size (16 here)
    EXPECT_EQ(asset.duration, Rational(2, 1));
    EXPECT_EQ(asset.frameRate, Rational(30, 1));
    EXPECT_FALSE(asset.id.isNil());
}

// Every picture format the import dialog offers comes in as a still, JPEG under each spelling of its extension.
TEST(AssetImporter, PicturesImportAsStills) {
    TempDir dir;
    std::vector<std::filesystem::path> pictures;
    // The mixed-case names make sure the extension is matched without regard to case.
    for (const char* name : {"a.png", "b.jpg", "c.jpeg", "d.JPG", "e.JpEg", "f.bmp", "g.tiff", "h.webp"})
        pictures.push_back(makeStillImage(dir / name, 640, 480));  // FFmpeg's sequence reader claims such JPEGs
    // Each picture gets its own call, so the trace names the one file that went wrong.
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.filename().string());
        const auto assets = importAll({picture});
        ASSERT_EQ(assets.size(), 1u);
        EXPECT_TRUE(assets[0].isStillImage);
        // A still has no length of its own, so its duration has to equal the shared constant.
        EXPECT_EQ(assets[0].duration, stillImageDuration);
        EXPECT_EQ(assets[0].videoParams,
                  VideoParams(640, 480, VideoParams::PixelFormat::bgra8Unorm, ColorSpace::rec709));
    }
}

TEST(AssetImporter, SoundOnlyAndSilentFilesLackTheOtherParameters) {
    TempDir dir;
    // Half a second at 44100 Hz is 22050 samples, so the duration is exactly 1/2.
    auto wav = makeToneAudio(dir / "tone.wav", {.sampleRate = 44100, .channels = 2, .seconds = 0.5});
    // 0.4 s at 25 fps is 10 frames, which makes the expected 2/5 exact.
    auto silent = makeIndexedVideo(dir / "silent.mp4", {.width = 64, .height = 48, .frameRate = "25", .seconds = 0.4});
    // Records come back in the order of the paths, so index 0 is the sound and index 1 the movie.
    const auto assets = importAll({wav, silent});
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_FALSE(assets[0].videoParams);
    EXPECT_FALSE(assets[0].frameRate) << "sound has no frame rate";
    EXPECT_EQ(assets[0].audioParams, AudioParams(44100, 2, 32));
    EXPECT_EQ(assets[0].duration, Rational(1, 2));
    EXPECT_EQ(assets[1].videoParams, VideoParams(64, 48, VideoParams::PixelFormat::bgra8Unorm, ColorSpace::rec709));
    EXPECT_FALSE(assets[1].audioParams);
    EXPECT_EQ(assets[1].duration, Rational(2, 5));
    EXPECT_EQ(assets[1].frameRate, Rational(25, 1));
}

TEST(AssetImporter, TheSameFileTwiceGivesTwoIdentities) {
    TempDir dir;
    auto wav = makeToneAudio(dir / "tone.wav", {.seconds = 0.25});
    const auto assets = importAll({wav, wav});
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_NE(assets[0].id, assets[1].id);
    // Giving a copy the first record's id and comparing whole records proves that the id is the
    // only difference. A new field that varies between imports of one file would break this.
    ImportedAsset second = assets[1];
    second.id = assets[0].id;
    EXPECT_EQ(second, assets[0]);
}

TEST(AssetImporter, AnUnknownDurationIsInvalidNotZero) {
    TempDir dir;
    // A raw H.264 stream carries no timestamps, and a length guessed from the bit rate is not a duration.
    auto raw = makeIndexedVideo(dir / "raw.h264", {.width = 64, .height = 48, .seconds = 0.4});
    const auto assets = importAll({raw});
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].duration, Rational::invalid());
    // Callers must be able to tell an unknown length from an empty clip, so the two values may not
    // compare equal.
    EXPECT_NE(assets[0].duration, Rational::zero());
    // The missing duration is not an import error: the rest of the record is still filled in.
    EXPECT_TRUE(assets[0].videoParams);
}

TEST(AssetImporter, TheFirstFailureFailsTheCallAndReturnsNothing) {
    TempDir dir;
    auto good = makeToneAudio(dir / "good.wav", {.seconds = 0.25});
    const auto missing = dir / "missing.mov";
    try {
        // The missing file stands between two good ones, so neither skipping it nor stopping
        // quietly after the first success would pass.
        importAll({good, missing, good});
        ADD_FAILURE() << "the import succeeded";
    } catch (const Platform::Media::MediaError& error) {
        EXPECT_EQ(error.kind(), Platform::Media::MediaError::Kind::fileNotFound);
        // The path in the error tells the caller which entry of the list failed.
        EXPECT_EQ(error.path(), missing);
    }
    // This file exists and has a movie's extension, so the import can only fail on its content.
    writeFile(dir / "notes.mov", "not a movie");
    EXPECT_THROW(importAll({dir / "notes.mov"}), Platform::Media::MediaError);
}

TEST(ImportedAsset, DisplayNameDropsOnlyTheLastExtension) {
    // Two rows need care: a path ending in a slash has an empty filename() in std::filesystem, yet
    // must give "folder", and the leading dot of ".hidden" does not start an extension.
    const std::pair<const char*, const char*> cases[] = {
        {"/media/clip.mov", "clip"},  {"/media/take.final.mov", "take.final"}, {"/media/a.b.mov", "a.b"},
        {"/media/README", "README"},  {"relative/sound.wav", "sound"},         {"/media/.hidden", ".hidden"},
        {"/media/folder/", "folder"},
    };
    for (const auto& [url, name] : cases) EXPECT_EQ(displayName(url), name) << url;
}

}  // namespace
