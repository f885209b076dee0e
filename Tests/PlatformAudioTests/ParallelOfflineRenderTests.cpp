// Offline rendering runs the main mixer's input chains concurrently; the device path renders them one
// after another. Both must produce the same samples, and taps must still be called on the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/MixerNode.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Audio/ReverbUnit.h"
#include "TestSources.h"

using namespace Platform::Audio;
using AudioTestSupport::ToneSource;

namespace {

constexpr AudioFormat format{48000, 2};
constexpr std::size_t blockFrames = 512;
constexpr int chainCount = 6;

// Player → EQ → compressor → reverb → delay, into `destination`; volume and pan differ per chain.
std::shared_ptr<PlayerNode> addChain(AudioGraph& graph, AudioNode& destination, int index) {
    auto player = std::make_shared<PlayerNode>(std::make_shared<ToneSource>(110.0 * (index + 1), 0.4f));
    auto equalizer = std::make_shared<EqualizerUnit>(3);
    equalizer->setBand(0, {EqualizerFilterType::lowShelf, 200.0f, 4.0f, 1.0f, false});
    equalizer->setBand(1, {EqualizerFilterType::parametric, 1000.0f, -3.0f, 1.0f, false});
    auto dynamics = std::make_shared<DynamicsProcessorUnit>();
    auto reverb = std::make_shared<ReverbUnit>();
    reverb->loadFactoryPreset(ReverbPreset::mediumHall);
    reverb->setWetDryMix(30.0f);
    auto delay = std::make_shared<DelayUnit>();
    delay->setDelayTime(0.01 * (index + 1));
    delay->setFeedback(40.0f);
    const std::vector<std::shared_ptr<AudioNode>> chain{player, equalizer, dynamics, reverb, delay};
    for (const auto& node : chain) graph.attach(node);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i) graph.connect(*chain[i], *chain[i + 1]);
    graph.connect(*delay, destination);
    player->setVolume(0.3f + 0.1f * static_cast<float>(index));
    player->setPan(-1.0f + 0.4f * static_cast<float>(index));
    return player;
}

// Two chains through a submix, more straight into the main mixer, a tap on the last chain and one after the
// fader of a chain the offline render runs on a worker.
struct TestGraph {
    AudioGraph graph{format, blockFrames};
    std::vector<std::thread::id> tapThreads;
    std::vector<float> afterFader;  // channel 0 of the watched chain as it enters the main mix

    TestGraph() {
        AudioGraph::Batch batch(graph);
        // The submix first: the buffers its inputs used must not be lent to the chains after it.
        auto submix = std::make_shared<MixerNode>();
        graph.attach(submix);
        graph.connect(*submix, graph.mainMixer());
        addChain(graph, *submix, 0);
        addChain(graph, *submix, 1);
        for (int i = 2; i < chainCount; ++i) {
            const auto player = addChain(graph, graph.mainMixer(), i);
            if (i != 3) continue;
            graph.installTap(
                *player, 0,
                [this](const AudioBlock& block, std::int64_t) {
                    const auto samples = block.channel(0);
                    afterFader.insert(afterFader.end(), samples.begin(), samples.end());
                },
                AudioGraph::TapPoint::afterFader);
        }
        const auto tapped = addChain(graph, graph.mainMixer(), chainCount);
        graph.installTap(*tapped, 0,
                         [this](const AudioBlock&, std::int64_t) { tapThreads.push_back(std::this_thread::get_id()); });
    }
};

}  // namespace

TEST(ParallelOfflineRender, MatchesTheDeviceThreadsSerialRenderSampleForSample) {
    TestGraph offline, device;
    constexpr std::size_t frames = 48000;  // many blocks, so state carries across worker threads
    const std::vector<float> parallel = offline.graph.renderOffline(frames);

    std::vector<float> serial(format.sampleCount(frames));
    device.graph.render(serial, format, 0);

    ASSERT_EQ(parallel.size(), serial.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < serial.size(); ++i) differing += parallel[i] != serial[i];
    EXPECT_EQ(differing, 0u);
    float peak = 0.0f;
    for (const float sample : parallel) peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.01f);  // the chains were heard

    EXPECT_EQ(offline.afterFader.size(), frames);
    EXPECT_TRUE(offline.afterFader == device.afterFader) << "the chain after its fader, as a worker rendered it";
    EXPECT_GT(std::ranges::max(offline.afterFader), 0.01f);

    ASSERT_EQ(offline.tapThreads.size(), frames / blockFrames + 1);
    for (const auto id : offline.tapThreads) EXPECT_EQ(id, std::this_thread::get_id());
}
