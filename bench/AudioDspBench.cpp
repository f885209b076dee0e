// The audio graph's DSP units, each on one 1,024-frame stereo block at 48 kHz (noise at −6 dBFS), and
// a whole graph: 8 players, each through an equaliser, a compressor, a reverb and a delay, into the
// main mixer, rendered offline. bench/audio-dsp-vs-ffmpeg.sh runs this next to the ffmpeg command
// line's comparable filters over the same length of audio.
//
// Units: time per block; "x_realtime" is audio seconds rendered per second of CPU (a 1,024-frame block
// is 21.3 ms of audio).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioGraph.h"
#include "Platform/Audio/DelayUnit.h"
#include "Platform/Audio/DynamicsProcessorUnit.h"
#include "Platform/Audio/EqualizerUnit.h"
#include "Platform/Audio/PlayerNode.h"
#include "Platform/Audio/ReverbUnit.h"

using namespace Platform::Audio;

namespace {

constexpr std::size_t blockFrames = 1024;
constexpr AudioFormat format{48000, 2};
constexpr double blockSeconds = static_cast<double>(blockFrames) / 48000.0;

void fillNoise(AudioBlock block, unsigned seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> distribution(-0.5f, 0.5f);
    for (int c = 0; c < block.channelCount(); ++c)
        for (float& sample : block.channel(c)) sample = distribution(generator);
}

void setRealTimeCounter(benchmark::State& state, double blocksPerIteration) {
    state.counters["x_realtime"] = benchmark::Counter(
        blockSeconds * blocksPerIteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Each iteration renders a fresh copy of the same noise block (the copy is timed too: about 1 % of the
// cheapest unit), so feedback paths see steady input instead of their own output.
void runUnit(benchmark::State& state, EffectUnit& unit) {
    unit.prepare(format, blockFrames);
    AudioBuffer source(format.channelCount, blockFrames);
    fillNoise(source.block(), 7);
    AudioBuffer work(format.channelCount, blockFrames);
    for (auto _ : state) {
        work = source;
        AudioBlock block = work.block();
        unit.render(block);
        benchmark::DoNotOptimize(block.channel(0).data());
    }
    setRealTimeCounter(state, 1.0);
}

void BM_EqualizerLowShelf(benchmark::State& state) {
    EqualizerUnit unit(1);
    unit.setBand(0, {EqualizerFilterType::lowShelf, 200.0f, 6.0f, 1.0f, false});
    runUnit(state, unit);
}

void BM_EqualizerThreeBands(benchmark::State& state) {
    EqualizerUnit unit(3);
    unit.setBand(0, {EqualizerFilterType::lowShelf, 200.0f, 2.0f, 1.0f, false});
    unit.setBand(1, {EqualizerFilterType::parametric, 1000.0f, 3.0f, 1.0f, false});
    unit.setBand(2, {EqualizerFilterType::highShelf, 6000.0f, -1.0f, 1.0f, false});
    runUnit(state, unit);
}

void BM_DynamicsProcessor(benchmark::State& state) {
    DynamicsProcessorUnit unit;  // threshold −20 dB, head room 5 dB (4:1), attack 1 ms, release 50 ms
    runUnit(state, unit);
}

void BM_ReverbMediumHall(benchmark::State& state) {
    ReverbUnit unit;
    unit.loadFactoryPreset(ReverbPreset::mediumHall);
    unit.setWetDryMix(30.0f);
    runUnit(state, unit);
}

void BM_Delay(benchmark::State& state) {
    DelayUnit unit;  // 0.3 s, 40 %, 15 kHz, 20 %
    runUnit(state, unit);
}

// A source that replays one block of noise: the players' cost stays out of the mix figure.
class LoopSource final : public AudioSource {
public:
    LoopSource() : samples_(format.sampleCount(blockFrames)) {
        std::mt19937 generator(3);
        std::uniform_real_distribution<float> distribution(-0.25f, 0.25f);
        for (float& s : samples_) s = distribution(generator);
    }
    void render(std::span<float> destination, const AudioFormat&, std::int64_t) noexcept override {
        std::copy_n(samples_.begin(), std::min(destination.size(), samples_.size()), destination.begin());
    }

private:
    std::vector<float> samples_;
};

void BM_GraphEightTracksFourUnits(benchmark::State& state) {
    AudioGraph graph(format, blockFrames);
    for (int track = 0; track < 8; ++track) {
        auto player = std::make_shared<PlayerNode>(std::make_shared<LoopSource>());
        auto eq = std::make_shared<EqualizerUnit>(3);
        eq->setBand(0, {EqualizerFilterType::lowShelf, 200.0f, 2.0f, 1.0f, false});
        eq->setBand(1, {EqualizerFilterType::parametric, 1000.0f, 3.0f, 1.0f, false});
        eq->setBand(2, {EqualizerFilterType::highShelf, 6000.0f, -1.0f, 1.0f, false});
        auto reverb = std::make_shared<ReverbUnit>();
        reverb->setWetDryMix(30.0f);
        const std::vector<std::shared_ptr<AudioNode>> chain = {player, eq, std::make_shared<DynamicsProcessorUnit>(),
                                                               reverb, std::make_shared<DelayUnit>()};
        AudioGraph::Batch batch(graph);
        for (std::size_t i = 0; i < chain.size(); ++i) {
            graph.attach(chain[i]);
            if (i > 0) graph.connect(*chain[i - 1], *chain[i]);
        }
        graph.connect(*chain.back(), graph.mainMixer());
        player->setVolume(0.5f);
        player->setPan(static_cast<float>(track) / 3.5f - 1.0f);
    }
    std::vector<float> output(format.sampleCount(blockFrames));
    for (auto _ : state) {
        graph.renderOffline(output);
        benchmark::DoNotOptimize(output.data());
    }
    setRealTimeCounter(state, 1.0);
}

}  // namespace

BENCHMARK(BM_EqualizerLowShelf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EqualizerThreeBands)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DynamicsProcessor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReverbMediumHall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Delay)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GraphEightTracksFourUnits)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
