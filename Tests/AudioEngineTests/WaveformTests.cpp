// Waveform overviews from real files made with the ffmpeg command line: the bucket rule, silence against
// loud sound, the errors, and the cache with its file form.
#include <gtest/gtest.h>

#include <cmath>

#include "AudioEngine/AudioReadAhead.h"
#include "AudioEngine/WaveformCache.h"
#include "AudioEngine/WaveformGenerator.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace AudioEngine;
using TestSupport::TempDir;

// GoogleTest builds a new fixture for each test, so every test has its own folder object and
// generator.
class WaveformTest : public ::testing::Test {
protected:
    TempDir folder{"orvanta-waveform"};
    WaveformGenerator generator;
};

TEST_F(WaveformTest, BucketsFollowTheRateAndTheLength) {
    const auto second = TestSupport::makeExpressionAudio(folder / "second.wav", "0.5", 1000, 1.0);
    struct Case {
        int samplesPerSecond;
        std::size_t buckets;
    };
    // Rates of zero or below still give one bucket over the whole file, while the reported rate
    // stays as requested, even -5. At 4000 buckets for 1000 frames there are more buckets than
    // samples.
    for (const Case& c : {Case{3, 3}, Case{600, 600}, Case{0, 1}, Case{-5, 1}, Case{1000, 1000}, Case{4000, 4000}}) {
        const auto data = generator.generateWaveform(second, c.samplesPerSecond);
        EXPECT_EQ(data.channelCount, 1);
        EXPECT_EQ(data.sampleRate, c.samplesPerSecond);
        ASSERT_EQ(data.samples.size(), 1u);
        ASSERT_EQ(data.samples[0].size(), c.buckets) << c.samplesPerSecond;
        // A bucket of constant 0.5 is (0.5, 0.5, 0.5); past the frames (4000 per second of 1000) buckets are empty.
        EXPECT_EQ(data.samples[0][0], (WaveformSample{0.5f, 0.5f, 0.5f})) << c.samplesPerSecond;
        // Only this rate runs past the frames, so only here must the last bucket be a default one.
        if (c.samplesPerSecond == 4000) {
            EXPECT_EQ(data.samples[0].back(), WaveformSample{});
        }
    }
    const auto alternating =
        TestSupport::makeExpressionAudio(folder / "alternating.wav", "if(mod(n\\,2)\\,-1\\,1)", 1000, 1.0);
    const auto data = generator.generateWaveform(alternating, 10);
    ASSERT_EQ(data.samples[0].size(), 10u);
    // At 1000 frames and 10 buckets each bucket covers 100 samples swinging between -1 and 1. The
    // RMS is 1, which a plain average, being 0, would not give.
    EXPECT_EQ(data.samples[0][3], (WaveformSample{-1.0f, 1.0f, 1.0f}));
}

TEST_F(WaveformTest, SilenceIsFlatAndLoudSoundIsTall) {
    // The first second is silent and the second holds a 440 Hz sine of amplitude 0.9. At 100
    // buckets a second, bucket 100 begins at the change.
    const auto file =
        TestSupport::makeExpressionAudio(folder / "half.wav", "if(lt(t\\,1)\\,0\\,0.9*sin(2*PI*440*t))", 48000, 2.0);
    const auto data = generator.generateWaveform(file, 100);
    ASSERT_EQ(data.samples[0].size(), 200u);
    for (std::size_t j = 0; j < 200; ++j) {
        const auto& bucket = data.samples[0][j];
        // Buckets 99 and 100, on either side of the change, are left unchecked so that a small
        // shift at the boundary does not fail the test.
        if (j < 99) {
            EXPECT_LT(bucket.maxValue - bucket.minValue, 0.01f) << j;
        } else if (j > 100) {
            EXPECT_GT(bucket.maxValue, 0.85f) << j;
            EXPECT_LT(bucket.minValue, -0.85f) << j;
            // The RMS of a sine is its amplitude over √2, about 0.636 here. A bucket spans 10 ms
            // or 4.4 periods, not a whole number, so the value varies a little and needs the
            // tolerance.
            EXPECT_NEAR(bucket.rmsValue, 0.9f / std::sqrt(2.0f), 0.02f) << j;
        }
    }
}

TEST_F(WaveformTest, ChannelsGetOneRowEachOfOneLength) {
    const auto file =
        TestSupport::makeToneAudio(folder / "six.wav", {.sampleRate = 8000, .channels = 6, .seconds = 0.5});
    const auto data = generator.generateWaveform(file, 50);
    EXPECT_EQ(data.channelCount, 6);
    ASSERT_EQ(data.samples.size(), 6u);
    // Half a second at 50 buckets a second gives 25, and each of the six channels must have the
    // same number.
    for (const auto& row : data.samples) EXPECT_EQ(row.size(), 25u);
}

TEST_F(WaveformTest, FilesWithoutSoundOrUnreadableAreErrors) {
    const auto silentMovie = TestSupport::makeIndexedVideo(folder / "mute.mp4", {.seconds = 0.2});
    try {
        generator.generateWaveform(silentMovie, 10);
        // Reached only when nothing was thrown, so a call that returns normally fails the test
        // too.
        FAIL() << "a movie without audio has no waveform";
    } catch (const WaveformError& error) {
        EXPECT_EQ(error.kind(), WaveformError::Kind::noAudioTrack);
    }
    TestSupport::writeFile(folder / "broken.wav", "RIFF\x10\x00\x00\x00WAVEnot really");
    // A damaged file and an absent one are reported as the same kind of error, distinct from a
    // readable file that has no sound.
    for (const auto& path : {folder / "broken.wav", folder / "missing.wav"}) {
        try {
            generator.generateWaveform(path, 10);
            FAIL() << path;
        } catch (const WaveformError& error) {
            EXPECT_EQ(error.kind(), WaveformError::Kind::readerFailed) << path;
        }
    }
}

TEST_F(WaveformTest, ReadingAheadHandsOverEverySampleInOrderAndStopsWhenDropped) {
    // A rising ramp over several of the reader's buffers, so a lost, repeated or reordered batch shows.
    const auto ramp = TestSupport::makeExpressionAudio(folder / "ramp.wav", "t/3", 8000, 3.0);
    // Read in one go without the read-ahead, as the reference: 8000 samples a second for 3 seconds
    // make 24000.
    const auto direct = Platform::Media::AudioReader(ramp).readAll().samples;
    ASSERT_EQ(direct.size(), 24000u);
    struct Case {
        std::size_t depth;
        std::int64_t batchFrames;
    };
    // The cases run from single-frame batches with one slot to a batch larger than the file. With
    // 5000 frames the last batch is short, holding 4000.
    for (const Case& c : {Case{1, 1}, Case{2, 100}, Case{4, 5000}, Case{4, 100000}}) {
        AudioEngine::AudioReadAhead ahead(std::make_unique<Platform::Media::AudioReader>(ramp), c.depth, c.batchFrames);
        std::vector<float> all, batch;
        while (ahead.next(batch)) all.insert(all.end(), batch.begin(), batch.end());
        EXPECT_EQ(all, direct) << c.depth << " " << c.batchFrames;
        // Asking again after the end must keep returning false and leave the batch empty, not hang
        // or repeat old samples.
        EXPECT_FALSE(ahead.next(batch));
        EXPECT_TRUE(batch.empty());
    }
    // Dropped before anything is taken (the decoder waits for a free batch) or after one batch.
    for (int taken = 0; taken < 2; ++taken) {
        // One slot of 10 frames leaves nearly the whole ramp undelivered when the object goes out
        // of scope. The test passes by finishing: a destructor that could not stop a waiting
        // decoder would hang here.
        AudioEngine::AudioReadAhead ahead(std::make_unique<Platform::Media::AudioReader>(ramp), 1, 10);
        std::vector<float> batch;
        if (taken > 0) {
            EXPECT_TRUE(ahead.next(batch));
        }
    }
}

WaveformData stereoOfThree() {
    WaveformData data{2, 100, {}};
    // One row per channel, each bucket given as minimum, maximum and RMS. All values differ enough
    // between the channels that swapped rows would show in a comparison.
    data.samples.push_back({{-0.5f, 0.5f, 0.25f}, {0, 0, 0}, {-1, 1, 1}});
    data.samples.push_back({{-0.1f, 0.2f, 0.15f}, {0, 0.3f, 0.1f}, {-0.7f, 0.6f, 0.5f}});
    return data;
}

TEST_F(WaveformTest, TheCacheKeepsOverviewsByFileAndRate) {
    WaveformCache cache;
    EXPECT_EQ(cache.get("/a.wav", 100), nullptr);
    // A cache made without a directory keeps entries in memory only, so it has no file path to
    // give.
    EXPECT_EQ(cache.diskFile("/a.wav", 100), std::nullopt);
    auto data = std::make_shared<const WaveformData>(stereoOfThree());
    cache.store(data, "/a.wav", 100);
    cache.store(data, "/a.wav", 50);
    cache.store(data, "/b.wav", 100);
    // Compares pointers: the cache hands out the stored object itself.
    EXPECT_EQ(cache.get("/a.wav", 100), data);
    EXPECT_EQ(cache.get("/a.wav", 10), nullptr);
    // Invalidating takes only the path and drops the entries for both rates, while the other
    // file's entry stays.
    cache.invalidate("/a.wav");
    EXPECT_EQ(cache.get("/a.wav", 100), nullptr);
    EXPECT_EQ(cache.get("/a.wav", 50), nullptr);
    EXPECT_EQ(cache.get("/b.wav", 100), data);
    cache.clear();
    EXPECT_EQ(cache.get("/b.wav", 100), nullptr);
}

TEST_F(WaveformTest, TheCacheFileRoundTripsAndRefusesShortFiles) {
    const auto data = stereoOfThree();
    const auto bytes = WaveformCache::encode(data);
    ASSERT_TRUE(bytes);
    // Two channels of three buckets with three 4-byte floats take 72 bytes, which leaves 16 for
    // everything else in the form.
    EXPECT_EQ(bytes->size(), 88u);
    EXPECT_EQ(WaveformCache::decode(*bytes), data);
    // Bytes after the expected end are ignored, whereas any of the shortened forms tried below is
    // refused.
    EXPECT_EQ(WaveformCache::decode(*bytes + "extra"), data);
    // Steps of 3 reach lengths from 0 to 87, so the last try lacks a single byte.
    for (std::size_t cut = 0; cut < bytes->size(); cut += 3)
        EXPECT_EQ(WaveformCache::decode(bytes->substr(0, cut)), std::nullopt) << cut;
    std::string negative = *bytes;
    negative[0] = '\xff';
    // Setting both outer bytes of the first four turns on the sign bit of a 32-bit integer there
    // in either byte order. Such a value must be refused, not used as a size.
    negative[3] = '\xff';
    EXPECT_EQ(WaveformCache::decode(negative), std::nullopt);

    // With a directory, a fresh cache over it reads the file back; clear leaves the directory empty.
    const auto directory = folder / "cache";
    {
        // The writer is gone before the reader is made, so the data can only come from the file.
        WaveformCache writer(directory);
        writer.store(std::make_shared<const WaveformData>(data), "/a.wav", 100);
        ASSERT_TRUE(std::filesystem::exists(*writer.diskFile("/a.wav", 100)));
    }
    WaveformCache reader(directory);
    const auto read = reader.get("/a.wav", 100);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, data);
    // A file of 50 of the 88 bytes counts as a miss, so the caller gets null and no exception.
    TestSupport::writeFile(*reader.diskFile("/b.wav", 100), bytes->substr(0, 50));
    EXPECT_EQ(reader.get("/b.wav", 100), nullptr);
    reader.clear();
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_TRUE(std::filesystem::is_empty(directory));
}

}  // namespace
