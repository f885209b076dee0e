/*
 * Builds small audio graphs, renders them offline and compares the samples with values worked out
 * by hand. Nodes are attached, connected towards the main mixer and pulled through renderOffline,
 * which returns interleaved floats. Constant sources turn gains into plain products, tones reveal
 * channel leaks and misplaced frames, and counting sources reveal whether a node was pulled.
 * Successive renders of one graph continue the same timeline, so volume ramps and tap positions
 * carry over between calls. Near the end a graph also runs as a source of an AudioOutput, on that
 * output's render thread.
 */
#include "Platform/Audio/AudioGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <thread>
#include <vector>

#include "DspTestSupport.h"
#include "GraphTestNodes.h"
#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/MixerNode.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Audio/RingBufferSource.h"
#include "TestSources.h"

using namespace Platform::Audio;
using AudioTestSupport::CountingSource;
using AudioTestSupport::ToneSource;
using GraphTest::AffineUnit;
using GraphTest::ConstantSource;

namespace {

// Attaching comes first because connect throws for a node the graph does not hold. Some callers
// drop the returned pointer and still expect sound, so they rely on the graph keeping the player
// alive.
std::shared_ptr<PlayerNode> addPlayer(AudioGraph& graph, std::shared_ptr<AudioSource> source) {
    auto player = std::make_shared<PlayerNode>(std::move(source));
    graph.attach(player);
    graph.connect(*player, graph.mainMixer());
    return player;
}

// Frames are interleaved: in stereo, frame 500 of channel 1 sits at 500 · 2 + 1 = 1001. There is
// no bounds check, so the frame must lie within the rendered length.
float sampleAt(const std::vector<float>& interleaved, int channels, std::size_t frame, int channel) {
    return interleaved[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
}

}  // namespace

TEST(AudioGraph, AnEmptyGraphRendersSilence) {
    AudioGraph graph({48000, 2});
    const auto out = graph.renderOffline(2000);
    // The argument counts frames and the result counts samples: 2000 frames of two channels make
    // 4000 floats.
    EXPECT_EQ(out.size(), 4000u);
    EXPECT_EQ(DspTest::peak(out), 0.0f);
}

TEST(AudioGraph, SourcesPannedHardLeftAndRightStayOnTheirOwnSide) {
    AudioGraph graph({48000, 2});
    const auto left = addPlayer(graph, std::make_shared<ToneSource>(440.0, 0.8f));
    const auto right = addPlayer(graph, std::make_shared<ToneSource>(1000.0, 0.8f));
    left->setPan(-1.0f);
    right->setPan(1.0f);
    const auto out = graph.renderOffline(4800);
    // The comparison is exact, so a hard pan has to leave the kept side at a gain of exactly 1.
    // ASSERT stops at the first bad frame instead of reporting thousands.
    for (std::size_t f = 0; f < 4800; ++f) {
        const auto frame = static_cast<std::int64_t>(f);
        ASSERT_EQ(sampleAt(out, 2, f, 0), AudioTestSupport::toneSample(440.0, 0.8f, frame, 48000));
        ASSERT_EQ(sampleAt(out, 2, f, 1), AudioTestSupport::toneSample(1000.0, 0.8f, frame, 48000));
    }
    // Measured as levels: the other tone is below −90 dB on each side.
    EXPECT_LT(DspTest::toneLevelDecibels(out, 2, 0, 1000.0, 0, 4800), -90.0);
    EXPECT_LT(DspTest::toneLevelDecibels(out, 2, 1, 440.0, 0, 4800), -90.0);
}

TEST(AudioGraph, VolumeIsLinearGainAndPanIsABalance) {
    struct Case {
        float volume, pan;
        double leftDecibels, rightDecibels;
    };
    // Levels are relative to the source's 0.25: a gain of 0.5 is 20 · log10(0.5) = −6.0206 dB and
    // cos(π/4) ≈ 0.7071 is −3.0103 dB. Pan 0 leaves both sides at full gain, and panning lowers
    // one side without raising the other. −400 dB means silence, from the floor in the level
    // helper below.
    const Case cases[] = {
        {0.5f, 0.0f, -6.0206, -6.0206}, {1.0f, 0.5f, -3.0103, 0.0},  // cos(π/4) on the side panned away from
        {1.0f, -0.5f, 0.0, -3.0103},    {2.0f, 0.0f, 6.0206, 6.0206},
        {NAN, 0.0f, -400.0, -400.0},  // a non-finite volume is silence
        {1.0f, 7.0f, -400.0, 0.0},    // pan beyond the ends is the end
    };
    for (const auto& c : cases) {
        AudioGraph graph({48000, 2});
        const auto player = addPlayer(graph, std::make_shared<ConstantSource>(0.25f));
        player->setVolume(c.volume);
        player->setPan(c.pan);
        // NaN never equals itself, so that case needs isnan. The getter hands back the raw value
        // even though rendering treats it as silence.
        EXPECT_TRUE(std::isnan(c.volume) ? std::isnan(player->volume())
                                         : player->volume() == c.volume);  // stored as given
        const auto out = graph.renderOffline(1024);
        // The floor of 1e-20 keeps log10 away from zero: silence reads as 20 · −20 = −400 instead
        // of minus infinity, which no tolerance would match.
        const auto level = [&](int channel) {
            return 20.0 *
                   std::log10(std::max(std::abs(static_cast<double>(sampleAt(out, 2, 500, channel))) / 0.25, 1e-20));
        };
        EXPECT_NEAR(level(0), c.leftDecibels, 1e-4) << c.volume << " / " << c.pan;
        EXPECT_NEAR(level(1), c.rightDecibels, 1e-4) << c.volume << " / " << c.pan;
    }
}

TEST(AudioGraph, AVolumeChangeRampsOverOneBlock) {
    // With a block size of 100, each renderOffline(100) below is exactly one block, so the ramp
    // starts and ends on a call boundary.
    AudioGraph graph({48000, 1}, 100);
    const auto player = addPlayer(graph, std::make_shared<ConstantSource>(1.0f));
    // This block plays at the initial volume, giving the change that follows a level to ramp down
    // from.
    graph.renderOffline(100);
    player->setVolume(0.0f);
    const auto ramp = graph.renderOffline(100);
    // Frame i has the gain 1 − (i + 1) / 100: 0.99 at frame 0, 0.5 at frame 49 and 0 at frame 99.
    // The target is reached on the block's last frame, so the next block is silent throughout.
    EXPECT_NEAR(ramp[0], 0.99f, 1e-6);
    EXPECT_NEAR(ramp[49], 0.5f, 1e-6);
    EXPECT_NEAR(ramp[99], 0.0f, 1e-6);
    EXPECT_EQ(DspTest::peak(graph.renderOffline(100)), 0.0f);
}

TEST(AudioGraph, MonoAndThreeChannelGraphsPanOnlyTheFirstTwoChannels) {
    AudioGraph mono({48000, 1});
    addPlayer(mono, std::make_shared<ConstantSource>(0.5f))->setPan(1.0f);
    // One channel has no side to pan towards, so even a hard right pan leaves the level unchanged.
    EXPECT_EQ(mono.renderOffline(10)[5], 0.5f);

    AudioGraph three({48000, 3});
    addPlayer(three, std::make_shared<ConstantSource>(0.5f))->setPan(1.0f);
    const auto out = three.renderOffline(10);
    // Index 15 is frame 5 of three channels (5 · 3). The hard right pan silences channel 0, keeps
    // channel 1, and channel 2 passes untouched.
    EXPECT_EQ(out[15], 0.0f);
    EXPECT_EQ(out[16], 0.5f);
    EXPECT_EQ(out[17], 0.5f);
}

TEST(AudioGraph, UnitsRenderInChainOrderAndTheHeadsSettingsApplyAtTheMixer) {
    AudioGraph graph({48000, 2});
    auto player = std::make_shared<PlayerNode>(std::make_shared<ConstantSource>(1.0f));
    auto addOne = std::make_shared<AffineUnit>(1.0f, 1.0f);
    auto triple = std::make_shared<AffineUnit>(3.0f, 0.0f);
    auto halve = std::make_shared<AffineUnit>(0.5f, 0.0f);
    // The list's type is spelled out because a player and units have different pointer types, from
    // which a braced list cannot deduce a common one.
    for (const auto& node : std::initializer_list<std::shared_ptr<AudioNode>>{player, addOne, triple, halve})
        graph.attach(node);
    {
        AudioGraph::Batch batch(graph);
        graph.connect(*player, *addOne);
        graph.connect(*addOne, *triple);
        graph.connect(*triple, *halve);
        graph.connect(*halve, graph.mainMixer());
    }
    player->setVolume(0.5f);
    // The volume belongs to the player but acts after the units. Applied before them it would give
    // (0.5 + 1) · 3 · 0.5 = 2.25 instead of 1.5.
    EXPECT_EQ(graph.renderOffline(8)[0], 1.5f);  // ((1 + 1) · 3 · 0.5) · 0.5
    EXPECT_EQ(graph.inputsOf(*triple), std::vector<const AudioNode*>{addOne.get()});
    EXPECT_EQ(graph.outputOf(*halve), &graph.mainMixer());

    // Reordered: triple first.
    {
        AudioGraph::Batch batch(graph);
        // Nothing is disconnected by hand: each connect replaces the old links. The order matters,
        // since this line also cuts addOne off from triple; joining triple to addOne while that
        // link stood would close a loop, which connect refuses.
        graph.connect(*player, *triple);
        graph.connect(*triple, *addOne);
        graph.connect(*addOne, *halve);
    }
    EXPECT_EQ(graph.renderOffline(8)[0], 1.0f);  // ((1 · 3 + 1) · 0.5) · 0.5

    // Bypassed unit: passes through.
    addOne->setBypass(true);
    // Without the added 1 the chain gives 1 · 3 · 0.5 · 0.5 = 0.75. The bypass takes hold at the
    // next render with no change to the connections.
    EXPECT_EQ(graph.renderOffline(8)[0], 0.75f);

    // No units: the direct path.
    {
        AudioGraph::Batch batch(graph);
        graph.detach(*addOne);
        graph.detach(*triple);
        graph.detach(*halve);
        graph.connect(*player, graph.mainMixer());
    }
    EXPECT_EQ(graph.renderOffline(8)[0], 0.5f);
    // The main mixer counts as a node, so the player and the mixer make two.
    EXPECT_EQ(graph.nodeCount(), 2u);
}

TEST(AudioGraph, ABatchPublishesOnePlan) {
    AudioGraph graph({48000, 2});
    const auto before = graph.publishedPlanCount();
    {
        AudioGraph::Batch outer(graph);
        addPlayer(graph, std::make_shared<ConstantSource>(0.1f));
        {
            AudioGraph::Batch inner(graph);
            addPlayer(graph, std::make_shared<ConstantSource>(0.2f));
        }
        // The inner batch has ended here, yet nothing is published: publishing waits for the
        // outermost batch to close.
        EXPECT_EQ(graph.publishedPlanCount(), before);
    }
    // Two attaches and two connects are folded into a single plan.
    EXPECT_EQ(graph.publishedPlanCount(), before + 1);
    EXPECT_FLOAT_EQ(graph.renderOffline(4)[0], 0.3f);
}

TEST(AudioGraph, SubmixersApplyTheirOutputVolumeAndTheirOwnMixingSettings) {
    AudioGraph graph({48000, 2});
    auto submix = std::make_shared<MixerNode>();
    graph.attach(submix);
    graph.connect(*submix, graph.mainMixer());
    for (const float value : {0.25f, 0.5f}) {
        auto player = std::make_shared<PlayerNode>(std::make_shared<ConstantSource>(value));
        graph.attach(player);
        graph.connect(*player, *submix);
    }
    // The two settings act at different places: the output volume scales the submixer's own sum,
    // while its pan places that sum in the mixer it feeds, here silencing the right side.
    submix->setOutputVolume(2.0f);
    submix->setPan(-1.0f);
    graph.mainMixer().setOutputVolume(0.5f);
    const auto out = graph.renderOffline(4);
    EXPECT_FLOAT_EQ(out[0], 0.75f);  // (0.25 + 0.5) · 2 · 0.5
    EXPECT_EQ(out[1], 0.0f);
}

TEST(AudioGraph, OnlyNodesReachingTheMainMixerRender) {
    AudioGraph graph({48000, 2});
    auto counting = std::make_shared<CountingSource>();
    auto player = std::make_shared<PlayerNode>(counting);
    graph.attach(player);
    // The player is attached but leads nowhere, so its source must not be called at all.
    graph.renderOffline(256);
    EXPECT_EQ(counting->calls.load(), 0);
    graph.connect(*player, graph.mainMixer());
    graph.renderOffline(256);
    EXPECT_EQ(counting->frames.load(), 256);
    // A paused player stops pulling its source even while connected, so the count stays at 256 and
    // the source's position is held.
    player->pause();
    graph.renderOffline(256);
    EXPECT_EQ(counting->frames.load(), 256);
    // Disconnecting before play separates the two conditions: a playing player without a path to
    // the main mixer is not pulled either.
    graph.disconnectOutput(*player);
    player->play();
    graph.renderOffline(256);
    EXPECT_EQ(counting->frames.load(), 256);
}

TEST(AudioGraph, RefusesConnectionsThatCannotBe) {
    AudioGraph graph({48000, 2});
    AudioGraph other({48000, 2});
    auto player = std::make_shared<PlayerNode>();
    auto unit = std::make_shared<AffineUnit>(1.0f, 0.0f);
    auto second = std::make_shared<AffineUnit>(1.0f, 0.0f);
    auto stray = std::make_shared<AffineUnit>(1.0f, 0.0f);
    graph.attach(player);
    graph.attach(unit);
    graph.attach(second);
    graph.connect(*unit, *second);
    graph.connect(*second, graph.mainMixer());
    // Taken once the valid chain stands, so the check after the refused calls proves that none of
    // them published a plan.
    const auto plans = graph.publishedPlanCount();

    // Unusable arguments, such as null or a node foreign to the graph, give invalid_argument;
    // links whose shape is impossible give logic_error.
    EXPECT_THROW(graph.attach(nullptr), std::invalid_argument);
    EXPECT_THROW(other.attach(unit), std::invalid_argument);            // belongs to another graph
    EXPECT_THROW(graph.connect(*stray, *unit), std::invalid_argument);  // not attached
    EXPECT_THROW(graph.connect(*unit, *player), std::logic_error);      // a player has no input
    EXPECT_THROW(graph.connect(graph.mainMixer(), *unit), std::logic_error);
    EXPECT_THROW(graph.connect(*second, *unit), std::logic_error);  // a loop
    EXPECT_THROW(graph.connect(*unit, *unit), std::logic_error);
    EXPECT_EQ(graph.publishedPlanCount(), plans);
    // The refused loop from second to unit must leave second's existing output in place, so the
    // refusal has to come before any link is cut.
    EXPECT_EQ(graph.outputOf(*second), &graph.mainMixer());
    EXPECT_THROW(AudioGraph({0, 2}), std::invalid_argument);
    EXPECT_THROW(AudioGraph({48000, 2}, 0), std::invalid_argument);
}

TEST(AudioGraph, ConnectingIntoAUnitReplacesItsInputAndDetachForgetsTheNode) {
    AudioGraph graph({48000, 2});
    auto first = std::make_shared<PlayerNode>(std::make_shared<ConstantSource>(0.1f));
    auto second = std::make_shared<PlayerNode>(std::make_shared<ConstantSource>(0.2f));
    auto unit = std::make_shared<AffineUnit>(1.0f, 0.0f);
    graph.attach(first);
    graph.attach(second);
    graph.attach(unit);
    graph.connect(*unit, graph.mainMixer());
    graph.connect(*first, *unit);
    graph.connect(*second, *unit);
    // A unit holds one input, so the later connect pushed first out. The render gives 0.2, where a
    // sum would give 0.3.
    EXPECT_EQ(graph.outputOf(*first), nullptr);
    EXPECT_FLOAT_EQ(graph.renderOffline(4)[0], 0.2f);

    graph.detach(*unit);
    EXPECT_FALSE(graph.isAttached(*unit));
    // Detaching the unit also clears the link leading into it: second stays attached but has no
    // output, hence the silence.
    EXPECT_EQ(graph.outputOf(*second), nullptr);
    EXPECT_EQ(graph.renderOffline(4)[0], 0.0f);
    graph.attach(unit);  // free to join again
    EXPECT_TRUE(graph.isAttached(*unit));
}

TEST(AudioGraph, TapsSeeEachBlockOrGatherFixedSizeBlocks) {
    AudioGraph graph({48000, 2}, 512);
    const auto player = addPlayer(graph, std::make_shared<ToneSource>(100.0, 0.5f));
    std::vector<std::pair<std::size_t, std::int64_t>> raw, gathered;
    float gatheredPeak = 0.0f;
    // Size 0 delivers each rendered block as it comes. The 300-frame calls fit within the limit of
    // 512, so every call below yields one raw block.
    const auto rawTap = graph.installTap(graph.mainMixer(), 0, [&](const AudioBlock& block, std::int64_t first) {
        raw.emplace_back(block.frameCount(), first);
    });
    // A non-zero size gathers frames across render calls: 3000 frames fill two blocks of 1024, and
    // the remaining 952 wait undelivered.
    graph.installTap(*player, 1024, [&](const AudioBlock& block, std::int64_t first) {
        gathered.emplace_back(block.frameCount(), first);
        for (const float s : block.channel(1)) gatheredPeak = std::max(gatheredPeak, std::abs(s));
    });
    EXPECT_EQ(graph.tapCount(), 2u);
    for (int i = 0; i < 10; ++i) graph.renderOffline(300);  // 3000 frames in blocks of 300

    EXPECT_EQ(raw.size(), 10u);
    // The position counts frames from the start of the graph's timeline, so the fourth block
    // begins at 3 · 300 = 900.
    EXPECT_EQ(raw[3], std::make_pair(std::size_t{300}, std::int64_t{900}));
    ASSERT_EQ(gathered.size(), 2u);
    EXPECT_EQ(gathered[0], std::make_pair(std::size_t{1024}, std::int64_t{0}));
    EXPECT_EQ(gathered[1], std::make_pair(std::size_t{1024}, std::int64_t{1024}));
    EXPECT_NEAR(gatheredPeak, 0.5f, 1e-3f);

    EXPECT_TRUE(graph.removeTap(rawTap));
    EXPECT_FALSE(graph.removeTap(rawTap));
    // The gathered blocks are checked before this render, because 952 + 300 frames complete a
    // third one.
    graph.renderOffline(300);
    EXPECT_EQ(raw.size(), 10u);
    EXPECT_THROW(graph.installTap(graph.mainMixer(), 0, nullptr), std::invalid_argument);
    graph.detach(*player);  // its taps go with it
    EXPECT_EQ(graph.tapCount(), 0u);
}

// A track's meter reads its sound as it enters the mix: after its units, its volume and its pan — while the
// plain tap on the same player reads it before them. A chain feeding a submixer is tapped where it enters
// that submixer; a chain that reaches no rendering mixer delivers nothing.
TEST(AudioGraph, AfterFaderTapsSeeTheChainAsItEntersItsMixer) {
    AudioGraph graph({48000, 2}, 256);
    const auto player = std::make_shared<PlayerNode>(std::make_shared<ConstantSource>(0.5f));
    const auto doubling = std::make_shared<AffineUnit>(2.0f, 0.0f);
    graph.attach(player);
    graph.attach(doubling);
    graph.connect(*player, *doubling);
    graph.connect(*doubling, graph.mainMixer());
    player->setVolume(0.25f);
    player->setPan(0.5f);                                                          // the left side by cos(π/4)
    const auto second = addPlayer(graph, std::make_shared<ConstantSource>(0.1f));  // untapped: not in the reading

    // The sources here cannot produce −1, so a reading still at −1 means its tap was not called.
    float faderLeft = -1, faderRight = -1, plainRight = -1;
    std::vector<float> outputs;
    graph.installTap(
        *player, 0,
        [&](const AudioBlock& block, std::int64_t) {
            faderLeft = block.channel(0)[0];
            faderRight = block.channel(1)[0];
        },
        AudioGraph::TapPoint::afterFader);
    graph.installTap(*player, 0, [&](const AudioBlock& block, std::int64_t) { plainRight = block.channel(1)[0]; });
    graph.installTap(graph.mainMixer(), 0,
                     [&](const AudioBlock& block, std::int64_t) { outputs.push_back(block.channel(0)[0]); });
    graph.renderOffline(256);
    EXPECT_FLOAT_EQ(plainRight, 0.5f) << "the player's own output, before its fader";
    EXPECT_NEAR(faderRight, 0.25f, 1e-6f) << "0.5, doubled by the unit, at volume 0.25";
    // The chain enters the mixer at 0.5 · 2 · 0.25 = 0.25, and the pan lowers the left side to
    // about 0.1768.
    EXPECT_NEAR(faderLeft, 0.25f * std::cos(std::numbers::pi_v<float> / 4), 1e-6f);
    EXPECT_NEAR(outputs.back(), faderLeft + 0.1f, 1e-6f) << "the main mix is not changed by the tap";

    // Muted (volume 0): the meter reads silence; the fader's change is followed.
    player->setVolume(0.0f);
    graph.renderOffline(256);
    graph.renderOffline(256);  // the first block ramps down
    EXPECT_EQ(faderRight, 0.0f);

    // Through a submixer: the reading is where the chain enters it.
    player->setVolume(1.0f);
    player->setPan(0.0f);
    const auto submix = std::make_shared<MixerNode>();
    graph.attach(submix);
    // Connecting moves the chain's output from the main mixer to the submixer, so it is not heard
    // twice.
    graph.connect(*doubling, *submix);
    graph.connect(*submix, graph.mainMixer());
    // This volume acts where the submixer enters the main mixer, after the tap's place: the tap
    // reads 1.0 while the main mix gets 0.5 plus the second player's 0.1.
    submix->setVolume(0.5f);
    graph.renderOffline(256);
    graph.renderOffline(256);
    EXPECT_NEAR(faderRight, 1.0f, 1e-6f);
    EXPECT_NEAR(outputs.back(), 0.5f + 0.1f, 1e-6f);

    // Cut off from every mixer: nothing more arrives.
    graph.disconnectOutput(*doubling);
    // The tap stays installed, so the marker is put back to show whether a late delivery
    // overwrites it.
    faderRight = -1;
    graph.renderOffline(256);
    EXPECT_EQ(faderRight, -1.0f);
    (void)second;
}

TEST(AudioGraph, RequestsLongerThanABlockAreCut) {
    AudioGraph graph({48000, 2}, 64);
    std::vector<std::size_t> blocks;
    addPlayer(graph, std::make_shared<ConstantSource>(0.5f));
    graph.installTap(graph.mainMixer(), 0,
                     [&](const AudioBlock& block, std::int64_t) { blocks.push_back(block.frameCount()); });
    const auto out = graph.renderOffline(150);
    EXPECT_EQ(blocks, (std::vector<std::size_t>{64, 64, 22}));
    // The last sample lies in the short third piece, which shows that the request is filled to its
    // end.
    EXPECT_EQ(out.back(), 0.5f);
}

TEST(AudioGraph, RingBufferSourceFeedsAPlayerFromAnotherThread) {
    AudioGraph graph({48000, 2}, 256);
    auto ring = std::make_shared<RingBufferSource>(2, 4096);
    addPlayer(graph, ring);
    std::vector<float> ramp(2 * 1000);
    // The integer division i / 2 gives both channels of a frame the same value: samples 500 and
    // 501 are both 0.25.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i / 2) / 1000.0f;
    std::thread producer([&] { EXPECT_EQ(ring->write(ramp), 1000u); });
    // Joining before the render means all 1000 frames are queued, so the result does not depend on
    // thread timing.
    producer.join();
    EXPECT_EQ(ring->queuedFrames(), 1000u);
    const auto out = graph.renderOffline(1200);
    // The 1000 queued frames must come out unchanged, followed by 200 frames of zeros, which the
    // source counts as underrun.
    EXPECT_EQ(out, [&] {
        auto expected = ramp;
        expected.resize(2400, 0.0f);
        return expected;
    }());
    EXPECT_EQ(ring->underrunFrames(), 200);
    // The render emptied the ring, so its full 4096-frame capacity is free. The return value
    // counts accepted frames, and a caller has to handle the rest.
    EXPECT_EQ(ring->write(std::vector<float>(2 * 5000, 0.0f)), 4096u);  // only what fits
}

TEST(AudioGraph, PlaysOnTheOutputsRenderThread) {
    AudioOutputOptions options;
    options.device = AudioOutputOptions::Device::nullSink;
    options.framesPerBuffer = 256;
    AudioOutput output(options);
    // The graph takes the output's own format, because it renders silence when asked for another.
    auto graph = std::make_shared<AudioGraph>(output.format(), 256);
    addPlayer(*graph, std::make_shared<ToneSource>(440.0, 0.5f));
    std::atomic<int> blocks{0};
    std::atomic<bool> offMainThread{false};
    const auto mainThread = std::this_thread::get_id();
    graph->installTap(graph->mainMixer(), 0, [&](const AudioBlock&, std::int64_t) {
        // The flag is stored before the counter rises, so once the waiting thread sees three
        // blocks the flag is already set.
        offMainThread = std::this_thread::get_id() != mainThread;
        blocks.fetch_add(1);
    });
    const auto id = output.addSource(graph);
    output.start();
    // The wait ends at three blocks or after about 6000 · 10 ms = 60 seconds, so a stalled output
    // fails the test instead of hanging it.
    for (int i = 0; i < 6000 && blocks.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    output.stop();
    output.removeSource(id);
    EXPECT_GE(blocks.load(), 3);
    EXPECT_TRUE(offMainThread.load());

    // Pulled offline through the output, the graph's tone arrives mixed.
    std::vector<float> pulled(512);
    // The graph was removed above and has to be added again. The output must be stopped by now,
    // since pullOffline throws while it runs.
    output.addSource(graph);
    output.pullOffline(pulled);
    EXPECT_GT(DspTest::peak(pulled), 0.4f);
}

TEST(AudioGraph, AFormatOtherThanTheGraphsRendersSilence) {
    AudioGraph graph({48000, 2});
    addPlayer(graph, std::make_shared<ConstantSource>(0.5f));
    // The buffer starts at 1 so that silence proves render overwrote it, not that it returned
    // early.
    std::vector<float> buffer(100, 1.0f);
    graph.render(buffer, {44100, 2}, 0);
    EXPECT_EQ(DspTest::peak(buffer), 0.0f);
}
