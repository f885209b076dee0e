// The player's sound as an audio sink pulls it: PCM per track at the sink's format, silence off rate 1,
// volume automation and segment speed applied, and the player's time following the sink's clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <span>
#include <thread>

#include "PlayerTestSupport.h"
#include "Platform/Media/AudioMix.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/Player.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using namespace MediaTestSupport;
using Platform::Core::MediaTime;
using namespace std::chrono_literals;

class ManualClock final : public PlaybackClock {
public:
    std::int64_t now() const override { return now_.load(); }
    void advance(std::int64_t nanoseconds) { now_ += nanoseconds; }

private:
    std::atomic<std::int64_t> now_{1'000'000'000};
};

// A sink whose device is the test: each pull renders one block and moves the clock past it.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float sample : samples) sum += static_cast<double>(sample) * sample;
    return samples.empty() ? 0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

class ManualSink final : public AudioSink {
public:
    static constexpr int rate = 48000;
    static constexpr int channels = 2;

    std::shared_ptr<const PlaybackClock> clock() const override { return clock_; }
    void addSource(std::shared_ptr<AudioRenderSource> source) override { source_ = std::move(source); }
    void removeSource(const AudioRenderSource& source) override {
        if (source_.get() == &source) source_.reset();
    }
    // What the device would still play is dropped; the source must render silence by then, or the device would
    // be filled with sound again at once.
    void dropQueued() override {
        ++drops;
        silentWhenDropped = rms(pull({1}, 480).front()) == 0.0;
    }

    // One block of `frames` for each of `tracks`: asked for all at once, or, as the audio mixer's nodes do,
    // track by track with the same clock time.
    std::vector<std::vector<float>> pull(const std::vector<CompositionTrackID>& tracks, int frames) {
        std::vector<std::vector<float>> blocks(tracks.size(),
                                               std::vector<float>(static_cast<std::size_t>(frames * channels), 1.0f));
        std::vector<float*> outputs;
        for (auto& block : blocks) outputs.push_back(block.data());
        const AudioRenderRequest request{clock_->now(), rate, channels, frames};
        if (source_ && eachTrackAlone)
            for (std::size_t i = 0; i < tracks.size(); ++i)
                source_->render(request, std::span(tracks).subspan(i, 1), std::span(outputs).subspan(i, 1));
        else if (source_) source_->render(request, tracks, outputs);
        jitterSign_ = -jitterSign_;
        clock_->advance(static_cast<std::int64_t>(frames) * 1'000'000'000 / rate + jitterSign_ * clockJitter);
        return blocks;
    }

    bool eachTrackAlone = false;
    int drops = 0;
    bool silentWhenDropped = false;
    /// A device's clock is read in its own units: successive blocks may start this much early or late.
    std::int64_t clockJitter = 0;

    const std::shared_ptr<AudioRenderSource>& source() const { return source_; }

private:
    std::shared_ptr<ManualClock> clock_ = std::make_shared<ManualClock>();
    std::shared_ptr<AudioRenderSource> source_;
    std::int64_t jitterSign_ = 1;
};

int zeroCrossings(const std::vector<float>& interleaved) {
    int crossings = 0;
    for (std::size_t i = ManualSink::channels; i < interleaved.size(); i += ManualSink::channels)
        if ((interleaved[i] >= 0) != (interleaved[i - ManualSink::channels] >= 0)) ++crossings;
    return crossings;
}

// Pulls blocks (as a device would, but without waiting for real time) until every track sounds, and
// returns the block after that, the first one sure to sound throughout; the decoding runs on the
// player's workers meanwhile. Each pull moves the playhead on by its block whether or not the workers have
// decoded it, so the wait between pulls grows: on a loaded machine fixed waits let the pulls carry the playhead
// past short segments before they sound.
std::vector<std::vector<float>> pullUntilSounding(MainLoop& main, ManualSink& sink,
                                                  const std::vector<CompositionTrackID>& tracks) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto blocks = sink.pull(tracks, 4800);
        // The player looks for audio to decode every 20 ms; a device would also wait for its block to play.
        main.loop.runFor(30ms * slowBuildFactor * std::min(attempt + 1, 10));
        if (std::all_of(blocks.begin(), blocks.end(), [](const auto& block) { return rms(block) > 0.01; }))
            return sink.pull(tracks, 4800);
    }
    return {};
}

TEST(PlayerAudio, RendersTheAssetsSoundAtRateOneOnly) {
    MainLoop main;
    auto sink = std::make_shared<ManualSink>();
    Player player(std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(playerClip(PlayerClip::withTone))));
    player.setAudioSink(sink);
    ASSERT_EQ(sink->source(), player.audioSource());
    ASSERT_TRUE(main.loop.runUntil([&] { return player.audioSource()->trackIDs().size() == 1; }, 20s));
    EXPECT_EQ(player.audioSource()->trackIDs(), std::vector<CompositionTrackID>{1});

    // Paused: silence, and the output buffers are overwritten.
    EXPECT_EQ(rms(sink->pull({1}, 480).front()), 0.0);
    player.play();
    const auto sounding = pullUntilSounding(main, *sink, {1});
    ASSERT_FALSE(sounding.empty());
    // ffmpeg's sine has amplitude 1/8; the fixture's command line spreads it over two channels at −3 dB.
    EXPECT_NEAR(rms(sounding.front()), 0.125 / std::sqrt(2.0) / std::sqrt(2.0), 0.01);
    // 440 Hz: 88 zero crossings in 0.1 s.
    EXPECT_NEAR(zeroCrossings(sounding.front()), 88, 3);
    // An unknown track is silent.
    EXPECT_EQ(rms(sink->pull({7}, 480).front()), 0.0);

    player.setRate(2);
    EXPECT_EQ(rms(sink->pull({1}, 4800).front()), 0.0);
    player.setRate(1);
    player.setMuted(true);
    EXPECT_EQ(rms(sink->pull({1}, 4800).front()), 0.0);
    player.setAudioSink(nullptr);
    EXPECT_EQ(sink->source(), nullptr);
}

// A pause drops what the sink has rendered and not yet played, after the player's sound has gone silent; playing
// and a second pause drop nothing.
TEST(PlayerAudio, APauseDropsTheSinksQueueOnceTheSoundIsSilent) {
    MainLoop main;
    auto sink = std::make_shared<ManualSink>();
    Player player(std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(playerClip(PlayerClip::withTone))));
    player.setAudioSink(sink);
    ASSERT_TRUE(main.loop.runUntil([&] { return player.audioSource()->trackIDs().size() == 1; }, 20s));
    player.play();
    ASSERT_FALSE(pullUntilSounding(main, *sink, {1}).empty());
    EXPECT_EQ(sink->drops, 0);

    player.pause();
    EXPECT_EQ(sink->drops, 1);
    EXPECT_TRUE(sink->silentWhenDropped);
    player.pause();
    player.play();
    EXPECT_EQ(sink->drops, 1);
    player.setAudioSink(nullptr);
}

TEST(PlayerAudio, ThePlayersTimeFollowsTheSinksClock) {
    MainLoop main;
    auto sink = std::make_shared<ManualSink>();
    Player player(std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(playerClip(PlayerClip::withTone))));
    ASSERT_EQ(seekAndWait(main, player, MediaTime(1, 2)), std::optional<bool>(true));
    player.setAudioSink(sink);
    player.play();
    const double start = toSeconds(player.currentTime());
    sink->pull({1}, 24000);  // half a second of device time, at once
    EXPECT_NEAR(toSeconds(player.currentTime()) - start, 0.5, 0.001);
    player.pause();
    sink->pull({1}, 24000);
    EXPECT_NEAR(toSeconds(player.currentTime()) - start, 0.5, 0.001);
}

TEST(PlayerAudio, CompositionTracksComeSeparatelyWithVolumeAndSpeedApplied) {
    MainLoop main;
    TestSupport::TempDir dir;
    auto tone = std::make_shared<MediaAsset>(TestSupport::makeToneAudio(dir / "tone.wav", {.seconds = 3.0}));
    auto composition = std::make_shared<Composition>();
    const CompositionTrackID plain = composition->addTrack(MediaKind::audio);
    const CompositionTrackID quieter = composition->addTrack(MediaKind::audio);
    const CompositionTrackID faster = composition->addTrack(MediaKind::audio);
    const MediaTimeRange twoSeconds{MediaTime(0, 1), MediaTime(2, 1)};
    composition->insertSegment(plain, tone, twoSeconds, MediaTime(0, 1));
    composition->insertSegment(quieter, tone, twoSeconds, MediaTime(0, 1));
    composition->insertSegment(faster, tone, 0, MediaTimeRange{MediaTime(0, 1), MediaTime(3, 1)},
                               MediaTimeRange{MediaTime(0, 1), MediaTime(3, 2)});
    auto mix = std::make_shared<AudioMix>();
    mix->trackVolumes[quieter].setVolume(0.5f, MediaTime(0, 1));

    auto sink = std::make_shared<ManualSink>();
    Player player(std::make_shared<PlayerItem>(composition, nullptr, mix));
    player.setAudioSink(sink);
    ASSERT_TRUE(main.loop.runUntil([&] { return player.audioSource()->trackIDs().size() == 3; }, 20s));
    EXPECT_EQ(player.audioSource()->trackIDs(), (std::vector<CompositionTrackID>{plain, quieter, faster}));
    player.play();
    const auto blocks = pullUntilSounding(main, *sink, {plain, quieter, faster});
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_NEAR(rms(blocks[1]) / rms(blocks[0]), 0.5, 0.01);
    EXPECT_NEAR(static_cast<double>(zeroCrossings(blocks[2])) / zeroCrossings(blocks[0]), 2.0, 0.1);
}

// The audio mixer asks for each track on its own, every track of a block at the same clock time: each track
// still continues its previous block sample for sample through the clock's rounding, with no click at the
// joins.
TEST(PlayerAudio, TracksAskedOneByOneContinueEachBlock) {
    MainLoop main;
    TestSupport::TempDir dir;
    auto tone = std::make_shared<MediaAsset>(TestSupport::makeToneAudio(dir / "tone.wav", {.seconds = 3.0}));
    auto composition = std::make_shared<Composition>();
    const CompositionTrackID first = composition->addTrack(MediaKind::audio);
    const CompositionTrackID second = composition->addTrack(MediaKind::audio);
    const MediaTimeRange threeSeconds{MediaTime(0, 1), MediaTime(3, 1)};
    composition->insertSegment(first, tone, threeSeconds, MediaTime(0, 1));
    composition->insertSegment(second, tone, threeSeconds, MediaTime(0, 1));

    auto sink = std::make_shared<ManualSink>();
    sink->eachTrackAlone = true;
    sink->clockJitter = 40'000;  // about two samples
    Player player(std::make_shared<PlayerItem>(composition));
    player.setAudioSink(sink);
    ASSERT_TRUE(main.loop.runUntil([&] { return player.audioSource()->trackIDs().size() == 2; }, 20s));
    player.play();
    ASSERT_FALSE(pullUntilSounding(main, *sink, {first, second}).empty());

    constexpr int frames = 512;
    std::vector<std::vector<float>> heard(2);
    for (int block = 0; block < 20; ++block) {
        const auto blocks = sink->pull({first, second}, frames);
        for (std::size_t track = 0; track < 2; ++track)
            for (int frame = 0; frame < frames; ++frame)
                heard[track].push_back(blocks[track][frame * ManualSink::channels]);
    }
    for (std::size_t track = 0; track < 2; ++track) {
        SCOPED_TRACE(track);
        // The largest step of the sine inside blocks, and across their joins.
        float inside = 0, across = 0;
        for (std::size_t i = 1; i < heard[track].size(); ++i) {
            const float step = std::abs(heard[track][i] - heard[track][i - 1]);
            float& largest = i % frames == 0 ? across : inside;
            largest = std::max(largest, step);
        }
        ASSERT_GT(inside, 0.0f);
        EXPECT_LE(across, inside * 1.05f);
    }
}

}  // namespace
