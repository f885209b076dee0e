// Reading audio as float PCM: exact sample counts and values for PCM sources, resampling, remixing at
// full level, and sample-exact seeking.
#include <gtest/gtest.h>

#include <cmath>

#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace TestSupport;

// The fixtures' sine has amplitude 1/8; made stereo by the command line, it is panned down by 3 dB.
const double stereoFixtureAmplitude = 0.125 * std::sqrt(0.5);

double rms(const AudioBuffer& audio, int channel) {
    double sum = 0;
    for (std::int64_t i = 0; i < audio.frameCount(); ++i) {
        const double v = audio.samples[static_cast<std::size_t>(i * audio.channelCount + channel)];
        sum += v * v;
    }
    return std::sqrt(sum / static_cast<double>(audio.frameCount()));
}

TEST(AudioReader, PcmSourcesReadBackSampleForSample) {
    TempDir dir;
    auto wav = makeToneAudio(dir / "tone.wav", {.sampleRate = 44100, .channels = 2, .seconds = 1.0, .frequency = 441});
    AudioReader reader(wav);
    EXPECT_EQ(reader.sampleRate(), 44100);
    EXPECT_EQ(reader.channelCount(), 2);
    const AudioBuffer all = reader.readAll();
    EXPECT_EQ(all.frameCount(), 44100);
    EXPECT_EQ(all.time, MediaTime(0, 44100));
    // 16-bit samples come back as value / 32768.
    for (int i : {0, 25, 50, 75, 99}) {
        const double expected = std::sin(2 * M_PI * 441 * i / 44100.0) * stereoFixtureAmplitude;
        EXPECT_NEAR(all.samples[static_cast<std::size_t>(2 * i)], expected, 1.0 / 32768);
        EXPECT_EQ(all.samples[static_cast<std::size_t>(2 * i)], all.samples[static_cast<std::size_t>(2 * i + 1)]);
    }
}

TEST(AudioReader, BuffersFollowEachOtherWithoutGaps) {
    TempDir dir;
    auto wav = makeToneAudio(dir / "tone.wav", {.sampleRate = 48000, .channels = 1, .seconds = 0.5});
    AudioReader reader(wav, {.sampleRate = 32000});
    std::int64_t next = 0;
    while (std::optional<AudioBuffer> buffer = reader.read()) {
        EXPECT_EQ(buffer->time, MediaTime(next, 32000));
        next += buffer->frameCount();
    }
    EXPECT_NEAR(static_cast<double>(next), 16000, 2);
}

TEST(AudioReader, MonoSpreadToStereoKeepsItsLevel) {
    TempDir dir;
    auto wav = makeToneAudio(dir / "mono.wav", {.sampleRate = 48000, .channels = 1, .seconds = 0.5});
    const AudioBuffer mono = AudioReader(wav).readAll();
    const AudioBuffer stereo = AudioReader(wav, {.channelCount = 2}).readAll();
    ASSERT_EQ(stereo.frameCount(), mono.frameCount());
    EXPECT_NEAR(rms(stereo, 0), rms(mono, 0), 1e-6);
    EXPECT_NEAR(rms(stereo, 1), rms(mono, 0), 1e-6);
}

TEST(AudioReader, ResamplingKeepsLengthAndLevel) {
    TempDir dir;
    auto wav = makeToneAudio(dir / "tone.wav", {.sampleRate = 44100, .channels = 2, .seconds = 1.0});
    const AudioBuffer resampled = AudioReader(wav, {.sampleRate = 48000}).readAll();
    EXPECT_NEAR(static_cast<double>(resampled.frameCount()), 48000, 2);
    EXPECT_NEAR(rms(resampled, 0), stereoFixtureAmplitude / std::sqrt(2.0), 0.002);
}

TEST(AudioReader, SeekStartsAtTheExactSample) {
    TempDir dir;
    auto wav = makeToneAudio(dir / "tone.wav", {.sampleRate = 44100, .channels = 2, .seconds = 1.0, .frequency = 313});
    const AudioBuffer all = AudioReader(wav).readAll();
    AudioReader reader(wav);
    for (std::int64_t sample : {22050, 1, 40000, 0}) {
        reader.seek(MediaTime(sample, 44100));
        const std::optional<AudioBuffer> buffer = reader.read();
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->time, MediaTime(sample, 44100));
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(buffer->samples[static_cast<std::size_t>(2 * i)], all.samples[static_cast<std::size_t>(2 * (sample + i))]);
    }
    EXPECT_THROW(reader.seek(MediaTime(-1, 44100)), MediaError);
    EXPECT_THROW(reader.seek(MediaTime::invalid()), MediaError);
}

TEST(AudioReader, ReadsCompressedSoundOfAMovie) {
    TempDir dir;
    auto movie = makeIndexedVideo(dir / "av.mp4", {.width = 64, .height = 48, .seconds = 1.0, .withAudio = true});
    AudioReader reader(movie);
    EXPECT_EQ(reader.track().codec, "aac");
    const AudioBuffer all = reader.readAll();
    EXPECT_NEAR(static_cast<double>(all.frameCount()) / all.sampleRate, 1.0, 0.03);
    EXPECT_GT(rms(all, 0), 0.05);
    auto silent = makeIndexedVideo(dir / "silent.mp4", {.width = 64, .height = 48, .seconds = 0.2});
    EXPECT_THROW(AudioReader{silent}, MediaError);
}

}  // namespace
