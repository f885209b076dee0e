// Rebuilding the graph while a render thread renders it as fast as it can: every block stays finite
// and within the sources' sum, and the sanitizer builds see no fault. This is the way the mixer rewires
// a track's units while the device plays.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "GraphTestNodes.h"
#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Audio/ReverbUnit.h"

using namespace Platform::Audio;
using GraphTest::ConstantSource;

namespace {

struct Track {
    std::shared_ptr<PlayerNode> player;
    std::vector<std::shared_ptr<EffectUnit>> units;
};

std::vector<std::shared_ptr<EffectUnit>> makeUnits() {
    auto eq = std::make_shared<EqualizerUnit>(3);
    eq->setBand(1, {EqualizerFilterType::parametric, 1000.0f, 3.0f, 1.0f, false});
    auto delay = std::make_shared<DelayUnit>();
    delay->setDelayTime(0.01);
    return {eq, std::make_shared<DynamicsProcessorUnit>(), std::make_shared<ReverbUnit>(), delay};
}

// Detaches the track's units and wires the given ones in, in one published plan.
void rewire(AudioGraph& graph, Track& track, std::vector<std::shared_ptr<EffectUnit>> units) {
    AudioGraph::Batch batch(graph);
    for (const auto& unit : track.units) graph.detach(*unit);
    graph.disconnectOutput(*track.player);
    const AudioNode* previous = track.player.get();
    for (const auto& unit : units) {
        graph.attach(unit);
        graph.connect(*previous, *unit);
        previous = unit.get();
    }
    graph.connect(*previous, graph.mainMixer());
    track.units = std::move(units);
}

}  // namespace

TEST(AudioGraphSwapStress, RebuildingWhileTheRenderThreadRunsIsClean) {
    AudioGraph graph({48000, 2}, 256);
    std::vector<Track> tracks(3);
    for (auto& track : tracks) {
        track.player = std::make_shared<PlayerNode>(std::make_shared<ConstantSource>(0.1f));
        graph.attach(track.player);
        graph.connect(*track.player, graph.mainMixer());
    }

    std::atomic<bool> stop{false};
    std::atomic<long> blocks{0};
    std::atomic<long> faults{0};
    std::atomic<long> tapCalls{0};
    std::thread renderThread([&] {
        std::vector<float> buffer(2 * 256);
        std::int64_t frame = 0;
        while (!stop.load()) {
            graph.render(buffer, graph.format(), frame);
            frame += 256;
            for (const float sample : buffer)
                if (!std::isfinite(sample) || std::abs(sample) > 100.0f) faults.fetch_add(1);
            blocks.fetch_add(1);
        }
    });

    const auto deadlineBlocks = [&](long atLeast) {
        while (blocks.load() < atLeast) std::this_thread::yield();
    };
    for (int round = 0; round < 300; ++round) {
        Track& track = tracks[static_cast<std::size_t>(round) % tracks.size()];
        rewire(graph, track, round % 4 == 3 ? std::vector<std::shared_ptr<EffectUnit>>{} : makeUnits());
        // Reattaching the same units, as a rebuild of an unchanged chain does.
        if (round % 5 == 0) rewire(graph, track, track.units);
        const auto tap =
            graph.installTap(graph.mainMixer(), 1024, [&](const AudioBlock&, std::int64_t) { tapCalls.fetch_add(1); });
        track.player->setVolume(static_cast<float>(round % 7) / 7.0f);
        track.player->setPan(static_cast<float>(round % 3) - 1.0f);
        track.player->setSource(std::make_shared<ConstantSource>(0.05f * static_cast<float>(round % 3)));
        if (round % 10 == 0) deadlineBlocks(blocks.load() + 2);  // let some blocks render on each plan
        graph.removeTap(tap);
    }
    stop = true;
    renderThread.join();

    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(blocks.load(), 30);
    graph.reclaimRetiredPlans();
}
