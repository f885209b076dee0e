/*
 * Drives the mixer from track set-up to rendered sound. Tests add tracks with generated signals,
 * set volume, pan and effect chains, then render the graph offline and measure the samples, or
 * inspect how its nodes are connected. Metering taps are checked during those renders, and the
 * last test runs the mixer on a real-time sink. A chain is stored by track id separately from the
 * track's nodes, so the two can come and go at different times.
 */
#include "AudioEngine/AudioMixer.h"

#include "AudioEngineTests/MixerTestSupport.h"

#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace AudioEngine;
using namespace MixerTest;
using Platform::Audio::AudioSinkKind;
using Platform::Audio::EffectUnit;
using Platform::Core::Uuid;

// Counted in stereo frames. Samples are interleaved, so a buffer of this length holds twice as
// many floats.
constexpr std::size_t frames = 8192;

/// A chain whose order is audible: a loud, cut EQ, a hard compressor with makeup gain, then a delay.
std::shared_ptr<AudioEffectChain> orderSensitiveChain() {
    // Each call makes a new chain and so new units, which keeps sound held in one delay from
    // reaching another comparison.
    auto chain = std::make_shared<AudioEffectChain>();
    chain->append(effect(AudioEffectType::eq(), {{"lowGain", 9}, {"globalGain", -3}}));
    chain->append(effect(AudioEffectType::compressor(), {{"threshold", -30}, {"headRoom", 2}, {"masterGain", 6}}));
    chain->append(effect(AudioEffectType::delay(), {{"delayTime", 0.01f}, {"wetDryMix", 50}}));
    return chain;
}

TEST(AudioMixerTests, PanAndVolumeOfTwoTracksInOfflineRender) {
    // Two 0.5-amplitude sines (−6.02 dBFS), one panned hard left and one hard right.
    struct Case {
        float leftVolume, rightVolume;
        double expectedLeft, expectedRight;  // peak dBFS; below −90 counts as silent
    };
    // About -6.02 dB. Halving the amplitude again by a volume of 0.5 gives 0.25, twice as many
    // decibels down, hence 2 * half in the third case.
    const double half = 20 * std::log10(0.5);
    for (const auto& c : std::vector<Case>{
             {1.0f, 0.0f, half, -INFINITY}, {0.0f, 1.0f, -INFINITY, half}, {1.0f, 0.5f, half, 2 * half}}) {
        SCOPED_TRACE(std::to_string(c.leftVolume) + " / " + std::to_string(c.rightVolume));
        AudioMixer mixer;
        const Uuid left = Uuid::random(), right = Uuid::random();
        mixer.addTrack(left)->setSource(std::make_shared<SignalSource>(sine(440, 0.5f, frames)));
        mixer.addTrack(right)->setSource(std::make_shared<SignalSource>(sine(1000, 0.5f, frames)));
        // Panning each sine hard to its own side makes each channel measure one track alone.
        mixer.setPan(-1.0f, left);
        mixer.setPan(1.0f, right);
        mixer.setVolume(c.leftVolume, left);
        mixer.setVolume(c.rightVolume, right);
        // Unknown ids change nothing.
        mixer.setVolume(0.0f, Uuid::random());
        // Had one of these calls touched a real track, the levels measured below would change.
        mixer.setPan(0.0f, Uuid::random());
        mixer.rebuildEffectGraph(Uuid::random());
        mixer.removeTrack(Uuid::random());

        const auto mix = mixer.graph().renderOffline(frames);
        // Two samples per frame, so this skips the first 1024 frames.
        const auto settled = std::span(mix).subspan(2 * 1024);  // past any gain ramp
        for (const auto& [channel, expected] : {std::pair{0, c.expectedLeft}, std::pair{1, c.expectedRight}}) {
            // A silent channel is expected at minus infinity, which a tolerance check cannot
            // handle, so it gets an upper limit instead.
            if (std::isinf(expected)) EXPECT_LT(peakDecibels(settled, channel), -90.0) << "channel " << channel;
            else EXPECT_NEAR(peakDecibels(settled, channel), expected, 0.01) << "channel " << channel;
        }
    }
}

TEST(AudioMixerTests, AChainRendersInOrderAndAnEmptyChainIsTheDirectPath) {
    const auto signal = noise(0.3f, frames);
    const Uuid id = Uuid::random();

    AudioMixer direct;
    direct.addTrack(id)->setSource(std::make_shared<SignalSource>(signal));
    direct.setEffectChain(std::make_shared<AudioEffectChain>(), id);
    // Exact equality, not a tolerance: with an empty chain, and no volume or pan set, the samples
    // must come through unchanged.
    EXPECT_EQ(direct.graph().renderOffline(frames), signal);

    AudioMixer mixer;
    mixer.addTrack(id)->setSource(std::make_shared<SignalSource>(signal));
    mixer.setEffectChain(orderSensitiveChain(), id);
    const auto rendered = mixer.graph().renderOffline(frames);

    // The same settings, applied by hand in chain order and in reverse order.
    const auto fresh = [] { return orderSensitiveChain()->buildAudioUnits(); };
    // Units carry sound from one block to the next, so each hand-made run starts with its own set.
    auto reversed = fresh();
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_LT(maxDifference(rendered, processByHand(fresh(), signal)), 1e-6);
    // The reversed order has to differ clearly. Otherwise the match above would not show that the
    // mixer respects the order of the chain.
    EXPECT_GT(maxDifference(rendered, processByHand(reversed, signal)), 1e-2);
}

TEST(AudioMixerTests, UnclampedExtremeParametersStillRenderFiniteSound) {
    // These values go straight into the effect parameters and the volume, where a single NaN or
    // overflow could spread through the whole mix.
    const float huge = 1e30f, nan = std::numeric_limits<float>::quiet_NaN();
    auto chain = std::make_shared<AudioEffectChain>();
    chain->append(effect(AudioEffectType::eq(), {{"lowGain", huge}, {"midFrequency", -5}, {"globalGain", nan}}));
    chain->append(
        effect(AudioEffectType::compressor(), {{"threshold", -huge}, {"attackTime", 0}, {"masterGain", huge}}));
    chain->append(effect(AudioEffectType::reverb(), {{"wetDryMix", 1000}}));
    chain->append(effect(AudioEffectType::delay(), {{"delayTime", -1}, {"feedback", 100}, {"wetDryMix", nan}}));
    AudioMixer mixer;
    const Uuid id = Uuid::random();
    mixer.addTrack(id)->setSource(std::make_shared<SignalSource>(noise(1.0f, 48000)));
    mixer.setVolume(huge, id);
    mixer.setEffectChain(chain, id);
    // Several renders in a row give the delay, with its feedback at 100, time to build up; one
    // short render could end before anything overflowed.
    for (int second = 0; second < 3; ++second) {
        const auto mix = mixer.graph().renderOffline(48000);
        EXPECT_TRUE(std::all_of(mix.begin(), mix.end(), [](float v) { return std::isfinite(v); }))
            << "second " << second;
    }
}

TEST(AudioMixerTests, RebuildingReplacesTheAttachedUnits) {
    AudioMixer mixer;
    const Uuid id = Uuid::random();
    const auto player = mixer.addTrack(id);
    auto& graph = mixer.graph();
    const auto chain = orderSensitiveChain();
    mixer.setEffectChain(chain, id);
    // Each rebuild must detach the old units before attaching new ones. If they piled up, the node
    // count below would exceed five.
    mixer.rebuildEffectGraph(id);
    mixer.rebuildEffectGraph(id);

    const auto units = mixer.attachedEffectNodes(id);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(graph.nodeCount(), 5u);  // main mixer, player, three units
    EXPECT_EQ(graph.outputOf(*player), units[0].get());
    EXPECT_EQ(graph.outputOf(*units[0]), units[1].get());
    EXPECT_EQ(graph.outputOf(*units[1]), units[2].get());
    EXPECT_EQ(graph.outputOf(*units[2]), &graph.mainMixer());
    // A single input means that the player's earlier direct connection to the mixer was taken away
    // when the units were put in between.
    EXPECT_EQ(graph.inputsOf(graph.mainMixer()).size(), 1u);

    // Replacing the chain takes effect at once, with no separate rebuild: the three units go and
    // the player is connected to the mixer again.
    mixer.setEffectChain(std::make_shared<AudioEffectChain>(), id);
    EXPECT_EQ(graph.nodeCount(), 2u);
    EXPECT_TRUE(mixer.attachedEffectNodes(id).empty());
    EXPECT_EQ(graph.outputOf(*player), &graph.mainMixer());

    // Removing a track with effects detaches them and forgets its chain; a chain set afterwards builds nothing.
    mixer.setEffectChain(chain, id);
    EXPECT_EQ(graph.nodeCount(), 5u);
    // Takes away the player and its three units together, leaving only the main mixer.
    mixer.removeTrack(id);
    EXPECT_EQ(graph.nodeCount(), 1u);
    EXPECT_EQ(mixer.effectChain(id), nullptr);
    // With no track under this id there is nothing to attach to, so the chain is merely stored and
    // the graph keeps its one node.
    mixer.setEffectChain(chain, id);
    EXPECT_EQ(graph.nodeCount(), 1u);
    EXPECT_EQ(mixer.effectChain(id), chain);
    // A track added later picks the stored chain up at its next rebuild.
    mixer.addTrack(id);
    // Adding the track attaches just its player, even though a chain is already stored for the id.
    EXPECT_EQ(graph.nodeCount(), 2u);
    mixer.rebuildAllEffectGraphs();
    EXPECT_EQ(graph.nodeCount(), 5u);
    // Adding an id again replaces its player and units rather than leaving them attached; the chain stays.
    const auto second = mixer.addTrack(id);
    EXPECT_EQ(graph.nodeCount(), 2u);
    EXPECT_EQ(mixer.playerNode(id), second);
    EXPECT_EQ(mixer.effectChain(id), chain);
    mixer.rebuildEffectGraph(id);
    EXPECT_EQ(graph.nodeCount(), 5u);
}

TEST(AudioMixerTests, MeteringTapReportsPeaksOfTheMainMix) {
    AudioMixer mixer;
    const Uuid id = Uuid::random();
    // A constant signal makes every peak predictable: 0.25 on the right once panned, and
    // practically nothing on the left.
    mixer.addTrack(id)->setSource(std::make_shared<SignalSource>(std::vector<float>(frames * 2, 0.25f)));
    mixer.setPan(1.0f, id);

    std::vector<std::pair<float, float>> readings;
    mixer.installMeteringTap(1024, [&](float left, float right) { readings.emplace_back(left, right); });
    // Only one main tap may exist at a time. The refused call must not disturb the first tap,
    // whose readings are counted next.
    EXPECT_THROW(mixer.installMeteringTap(1024, [](float, float) {}), std::logic_error);
    mixer.graph().renderOffline(4096);
    // 4096 frames in blocks of 1024 give four readings, all delivered before renderOffline
    // returns.
    ASSERT_EQ(readings.size(), 4u);
    // The last reading is used, which leaves room for the pan to settle in the earlier ones.
    EXPECT_LT(readings.back().first, 1e-6f);
    EXPECT_FLOAT_EQ(readings.back().second, 0.25f);

    mixer.removeMeteringTap();
    mixer.graph().renderOffline(2048);
    // Rendering after the removal adds nothing. Installing again is then allowed, and 1024 frames
    // in blocks of 512 bring the total to six.
    EXPECT_EQ(readings.size(), 4u);
    mixer.installMeteringTap(512, [&](float left, float right) { readings.emplace_back(left, right); });
    mixer.graph().renderOffline(1024);
    EXPECT_EQ(readings.size(), 6u);
}

// Each track's meter reads that track after its fader, from the graph: two tracks read apart, a track
// added later and one replaced are tapped too, and a removed track's tap goes with it.
TEST(AudioMixerTests, TrackMeteringTapsReadEachTrackAfterItsFader) {
    AudioMixer mixer;
    const Uuid loud = Uuid::random(), quiet = Uuid::random(), later = Uuid::random();
    mixer.addTrack(loud)->setSource(std::make_shared<SignalSource>(std::vector<float>(frames * 2, 0.5f)));
    mixer.addTrack(quiet)->setSource(std::make_shared<SignalSource>(std::vector<float>(frames * 2, 0.5f)));
    mixer.setVolume(0.2f, quiet);
    mixer.setPan(1.0f, quiet);

    std::map<Uuid, std::pair<float, float>> latest;
    std::vector<Uuid> made;
    // The function passed in is called for each track and returns that track's handler. The
    // handler copies the id, because the reference may not outlive this call, but refers to the
    // shared map, which has to exist for as long as the taps can fire.
    mixer.installTrackMeteringTaps(1024, [&](const Uuid& id) {
        made.push_back(id);
        return [&latest, id](float left, float right) { latest[id] = {left, right}; };
    });
    EXPECT_EQ(made.size(), 2u);
    // A second installation is refused while the first is active, as with the main tap.
    EXPECT_THROW(mixer.installTrackMeteringTaps(1024, [](const Uuid&) { return AudioMixer::MeteringHandler(); }),
                 std::logic_error);
    mixer.graph().renderOffline(2048);
    EXPECT_FLOAT_EQ(latest[loud].first, 0.5f);
    EXPECT_FLOAT_EQ(latest[loud].second, 0.5f);
    EXPECT_LT(latest[quiet].first, 1e-6f) << "panned hard right";
    // The tap sits behind volume and pan, so the source's 0.5 is already scaled by 0.2 when it is
    // read.
    EXPECT_FLOAT_EQ(latest[quiet].second, 0.1f) << "0.5 at volume 0.2";

    // A silent track reads silence, not its fader.
    mixer.addTrack(later);
    mixer.addTrack(quiet);  // replaced: its new player is tapped
    // Three, not four: the tap of the replaced player is gone, leaving one each for loud, quiet
    // and later.
    EXPECT_EQ(mixer.trackMeteringTapCount(), 3u);
    mixer.graph().renderOffline(2048);
    EXPECT_EQ(latest[later], std::make_pair(0.0f, 0.0f));
    // The replacement player has no source, so the track reads zero where the old player gave 0.1
    // on the right.
    EXPECT_EQ(latest[quiet], std::make_pair(0.0f, 0.0f));

    mixer.removeTrack(later);
    EXPECT_EQ(mixer.trackMeteringTapCount(), 2u);
    mixer.removeTrackMeteringTaps();
    EXPECT_EQ(mixer.graph().tapCount(), 0u);
    // Emptied first, so that any handler still being called would put an entry back and be
    // noticed.
    latest.clear();
    mixer.graph().renderOffline(2048);
    EXPECT_TRUE(latest.empty());
}

TEST(AudioMixerTests, HeadlessStartPlaysIntoTheNullSink) {
    AudioMixer mixer;
    // There is no sink to report until the mixer has been started.
    EXPECT_EQ(mixer.sinkKind(), std::nullopt);
    const Uuid id = Uuid::random();
    mixer.addTrack(id)->setSource(std::make_shared<SignalSource>(sine(440, 0.5f, 48000)));
    // Atomic because the tap can fire on the playback thread while this thread polls the count.
    std::atomic<int> buffers{0};
    mixer.installMeteringTap(1024, [&](float, float) { buffers.fetch_add(1); });

    mixer.start();
    EXPECT_TRUE(mixer.isRunning());
    EXPECT_EQ(mixer.sinkKind(), AudioSinkKind::null);
    // Starting a mixer that is already running is accepted without an error.
    EXPECT_NO_THROW(mixer.start());
    // Waits for the first reading and stops as soon as it arrives. The limit of 6000 steps of 10
    // ms, about a minute, is there for slow machines.
    for (int i = 0; i < 6000 && buffers.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GT(buffers.load(), 0);
    mixer.stop();
    EXPECT_FALSE(mixer.isRunning());
    // A second stop has to be harmless.
    mixer.stop();
    // Stopped, the graph renders offline again.
    EXPECT_EQ(mixer.graph().renderOffline(256).size(), 512u);
}

}  // namespace
