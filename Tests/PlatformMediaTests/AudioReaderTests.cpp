// Reading audio as float PCM: exact sample counts and values for PCM sources, resampling, remixing at
// full level, and sample-exact seeking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Support/MediaFixtures.h"
#include "Support/SineLevel.h"
#include "Support/Subprocess.h"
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

// The amplitude of the sine at `frequency` in `channel`.
double toneAmplitude(const AudioBuffer& audio, int channel, double frequency) {
    return sineAmplitude(audio.samples, audio.channelCount, channel, audio.sampleRate, frequency);
}

// A 5.1 source mixed to stereo keeps the standard balance (centre and surrounds at −3 dB into the fronts, the
// LFE left out), scaled as FFmpeg scales it for integer samples: no output channel's coefficients sum to more
// than one. So a loud source never reaches full scale, and a quiet one is what ffmpeg's own downmix gives.
TEST(AudioReader, SurroundMixedToStereoNeverReachesFullScale) {
    TempDir dir;
    // 0.5 on the five main channels, all in phase: at unit gain the left would be 0.5 × (1 + 2 × 0.707) = 1.21.
    const auto loud = makeChannelTonesAudio(dir / "loud.wav", "5.1",
                                            {{440, 0.5}, {440, 0.5}, {440, 0.5}, {440, 0}, {440, 0.5}, {440, 0.5}});
    const AudioBuffer mixed = AudioReader(loud, {.channelCount = 2}).readAll();
    ASSERT_EQ(mixed.frameCount(), 48000);
    float peak = 0;
    for (const float sample : mixed.samples) peak = std::max(peak, std::abs(sample));
    EXPECT_NEAR(peak, 0.5, 0.002);

    // Quiet, one frequency per channel: each reaches its side with its coefficient, and nothing crosses over.
    const double level = 0.05;
    const double frequencies[6] = {300, 500, 700, 100, 1100, 1300};  // FL FR FC LFE BL BR
    std::vector<ChannelTone> tones;
    for (const double frequency : frequencies) tones.push_back({frequency, level});
    const auto quiet = makeChannelTonesAudio(dir / "quiet.wav", "5.1", tones);
    const AudioBuffer balanced = AudioReader(quiet, {.channelCount = 2}).readAll();
    const double scale = 1 / (1 + 2 * std::sqrt(0.5));
    const double expected[2][6] = {{1, 0, std::sqrt(0.5), 0, std::sqrt(0.5), 0},
                                   {0, 1, std::sqrt(0.5), 0, 0, std::sqrt(0.5)}};
    for (int side = 0; side < 2; ++side)
        for (int channel = 0; channel < 6; ++channel)
            EXPECT_NEAR(toneAmplitude(balanced, side, frequencies[channel]), level * scale * expected[side][channel],
                        1e-4)
                << "side " << side << ", source channel " << channel;
    // Sample for sample ffmpeg's downmix to 16 bits.
    const auto reference =
        runProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", quiet.string(), "-ac", "2", "-f", "s16le", "-"});
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    ASSERT_EQ(reference.output.size(), balanced.samples.size() * sizeof(std::int16_t));
    double worst = 0;
    for (std::size_t i = 0; i < balanced.samples.size(); ++i) {
        std::int16_t word = 0;
        std::memcpy(&word, reference.output.data() + i * sizeof word, sizeof word);
        worst = std::max(worst, std::abs(balanced.samples[i] - word / 32768.0));
    }
    EXPECT_LT(worst, 2.0 / 32768);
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
            EXPECT_EQ(buffer->samples[static_cast<std::size_t>(2 * i)],
                      all.samples[static_cast<std::size_t>(2 * (sample + i))]);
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

// The encoder's priming samples of AAC in MP4 are skipped exactly once, also when reading starts with a
// seek (as players and exports do): the samples match ffmpeg's own decoding from the first one on, with no
// silence and no fade-in, at the start and after a seek into the middle.
TEST(AudioReader, AacStartsWholeAfterItsPrimingSamples) {
    TempDir dir;
    const auto m4a =
        makeToneAudio(dir / "tone.m4a", {.sampleRate = 48000, .channels = 2, .seconds = 1.0, .codec = "aac"});
    const std::vector<float> reference = TestSupport::ffmpegDecodedAudio(m4a);
    ASSERT_GE(reference.size(), 2u * 48000);

    for (const std::int64_t start : {std::int64_t{0}, std::int64_t{24000}}) {
        AudioReader reader(m4a);
        reader.seek(MediaTime(start, 48000));
        AudioBuffer first = *reader.read();
        while (first.frameCount() < 960)
            if (auto more = reader.read())
                first.samples.insert(first.samples.end(), more->samples.begin(), more->samples.end());
        EXPECT_EQ(first.time, MediaTime(start, 48000));
        double worst = 0;
        for (std::size_t i = 0; i < 960 * 2; ++i)
            worst = std::max(worst,
                             std::abs(double(first.samples[i]) - reference[static_cast<std::size_t>(start) * 2 + i]));
        EXPECT_LT(worst, 1e-4) << "the first 20 ms after a seek to sample " << start;
        // From its first millisecond the tone is at its level.
        AudioBuffer firstMillisecond = first;
        firstMillisecond.samples.resize(48 * 2);
        EXPECT_GT(rms(firstMillisecond, 0), 0.3 * stereoFixtureAmplitude) << "at sample " << start;
    }
}

// A camera's sound may start after its picture: the file's time zero is the picture's first frame and the sound's
// first sample comes 0.3 s later (an empty edit in a MOV, a later start in an MP4). Reading from the start or from
// a seek before that sample gives silence up to it, so the sound keeps its place beside the picture (in playback
// and exports, which seek, and in waveforms, which read from the start); a seek past it reads on as before.
TEST(AudioReader, SoundStartingAfterThePictureKeepsItsPlace) {
    struct Case {
        const char* file;
        const char* codec;
        double onsetTolerance;  // seconds: AAC's encoder delay is rounded to its frames
    };
    TempDir dir;
    for (const Case& c : {Case{"late.mov", "pcm_s16le", 0.0005}, Case{"late.mp4", "aac", 0.003}}) {
        const auto movie = makeLateSoundMovie(dir / c.file, c.codec);
        // From the start (no seek), and from seeks to 0 and 0.1 s.
        for (const std::optional<double> seekTo : {std::optional<double>(), std::optional(0.0), std::optional(0.1)}) {
            const double start = seekTo.value_or(0.0);
            AudioReader reader(movie, {.sampleRate = 48000, .channelCount = 1});
            if (seekTo) reader.seek(MediaTime(std::llround(start * 48000), 48000));
            const AudioBuffer sound = reader.readAll();
            ASSERT_EQ(sound.time, MediaTime(std::llround(start * 48000), 48000)) << c.file;
            const auto loud =
                std::find_if(sound.samples.begin(), sound.samples.end(), [](float v) { return std::abs(v) > 0.05f; });
            ASSERT_NE(loud, sound.samples.end()) << c.file;
            const double onset = start + static_cast<double>(loud - sound.samples.begin()) / 48000;
            EXPECT_NEAR(onset, 0.3, c.onsetTolerance) << c.file << (seekTo ? " after a seek" : " from the start");
            EXPECT_NEAR(start + static_cast<double>(sound.frameCount()) / 48000, 1.0, 0.03) << c.file;
        }
        // Past the sound's start a seek lands on the tone itself.
        AudioReader reader(movie, {.sampleRate = 48000, .channelCount = 1});
        reader.seek(MediaTime(24000, 48000));
        const AudioBuffer middle = *reader.read();
        EXPECT_EQ(middle.time, MediaTime(24000, 48000));
        EXPECT_GT(rms(middle, 0), 0.05) << c.file;
    }
}

}  // namespace
