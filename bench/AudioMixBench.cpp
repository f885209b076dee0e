// Offline mixing of 8 audio tracks, each through a chain of 4 effects (parametric EQ, compressor, medium-hall
// reverb, delay), summed with volume and pan into a stereo 48 kHz main mix — the work of exporting an hour of
// a busy timeline's sound. Reported as the real-time factor (seconds of audio per second of wall time).
// Side by side in the same run: the ffmpeg command line mixing 8 generated noise inputs with comparable filters
// per input (bass/equalizer/treble, acompressor, a multi-tap aecho standing in for the reverb, aecho as the
// delay) and amix, discarding the result.
//
// Offline, the graph renders the tracks' chains in parallel on the worker pool. The ffmpeg peer mixes at only a few
// times real time, so it runs one minute of audio (our mix runs that length too) and is compared by real-time factor.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/time.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "BenchProcess.h"

namespace {

using namespace AudioEngine;
using Platform::Core::Uuid;

constexpr int sampleRate = 48000;
constexpr int trackCount = 8;

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

/// CPU seconds (user + system) this process has used so far.
double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/// Loops one second of noise (different per track), as a decoded track would stream in.
class LoopSource final : public Platform::Audio::AudioSource {
public:
    explicit LoopSource(unsigned seed) : loop_(static_cast<std::size_t>(sampleRate) * 2) {
        std::mt19937 generator(seed);
        std::uniform_real_distribution<float> distribution(-0.3f, 0.3f);
        for (float& sample : loop_) sample = distribution(generator);
    }
    void render(std::span<float> destination, const Platform::Audio::AudioFormat&, std::int64_t) noexcept override {
        for (float& sample : destination) {
            sample = loop_[position_];
            position_ = position_ + 1 == loop_.size() ? 0 : position_ + 1;
        }
    }

private:
    std::vector<float> loop_;
    std::size_t position_ = 0;
};

std::shared_ptr<AudioEffectInstance> effect(AudioEffectType type, AudioEffectParameters parameters = {}) {
    return std::make_shared<AudioEffectInstance>(Uuid::random(), "effect", std::move(type), true, parameters);
}

/// Real-time factors: audio seconds per wall second, and per CPU second (meaningful on a busy machine).
void reportFactors(benchmark::State& state, std::int64_t audioSeconds, double cpuSeconds) {
    const double audio = static_cast<double>(audioSeconds) * static_cast<double>(state.iterations());
    state.counters["realtime_factor"] = benchmark::Counter(audio, benchmark::Counter::kIsRate);
    state.counters["realtime_factor_cpu"] = audio / cpuSeconds;
}

void BM_OfflineMix8Tracks4Effects(benchmark::State& state) {
    const auto audioSeconds = state.range(0);
    double cpuSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        AudioMixer mixer;
        for (int track = 0; track < trackCount; ++track) {
            const Uuid id = Uuid::random();
            mixer.addTrack(id)->setSource(std::make_shared<LoopSource>(static_cast<unsigned>(track + 1)));
            auto chain = std::make_shared<AudioEffectChain>();
            chain->append(effect(AudioEffectType::eq(), {{"lowGain", 3}, {"midGain", 2}, {"highGain", -1}}));
            chain->append(effect(AudioEffectType::compressor()));
            chain->append(effect(AudioEffectType::reverb()));
            chain->append(effect(AudioEffectType::delay()));
            mixer.setEffectChain(chain, id);
            mixer.setVolume(0.5f, id);
            mixer.setPan(-1.0f + 2.0f * static_cast<float>(track) / (trackCount - 1), id);
        }
        std::vector<float> chunk(static_cast<std::size_t>(sampleRate) * 2);  // one second, stereo
        state.ResumeTiming();
        const double cpuBefore = processCpuSeconds();
        for (std::int64_t second = 0; second < audioSeconds; ++second) mixer.graph().renderOffline(chunk);
        cpuSeconds += processCpuSeconds() - cpuBefore;
        benchmark::DoNotOptimize(chunk.data());
    }
    reportFactors(state, audioSeconds, cpuSeconds);
}
BENCHMARK(BM_OfflineMix8Tracks4Effects)->Arg(60)->Arg(3600)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

std::vector<std::string> ffmpegMixCommand(std::int64_t seconds) {
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-threads", "2"};
    for (int track = 0; track < trackCount; ++track) {
        command.insert(command.end(), {"-f", "lavfi", "-t", std::to_string(seconds), "-i",
                                       "anoisesrc=r=48000:a=0.3:c=white:seed=" + std::to_string(track + 1)});
    }
    std::string graph;
    std::string mixInputs;
    for (int track = 0; track < trackCount; ++track) {
        const float pan = -1.0f + 2.0f * static_cast<float>(track) / (trackCount - 1);
        const std::string label = "t" + std::to_string(track);
        graph += "[" + std::to_string(track) +
                 ":a]aformat=sample_fmts=fltp:channel_layouts=stereo,"
                 "bass=g=3:f=200,equalizer=f=1000:t=o:w=1:g=2,treble=g=-1:f=6000,"
                 "acompressor=threshold=-20dB:ratio=4:attack=1:release=50,"
                 "aecho=0.7:0.3:29|37|43|53|61|71|79|89:0.6|0.58|0.56|0.54|0.52|0.5|0.48|0.46,"
                 "aecho=0.8:0.2:300:0.4,"
                 "stereotools=balance_out=" +
                 std::to_string(pan) + ",volume=0.5[" + label + "];";
        mixInputs += "[" + label + "]";
    }
    graph += mixInputs + "amix=inputs=" + std::to_string(trackCount) + ":normalize=0[out]";
    command.insert(command.end(), {"-filter_complex", graph, "-map", "[out]", "-f", "null", "-"});
    return command;
}

void BM_FfmpegAmix8Tracks(benchmark::State& state) {
    const auto audioSeconds = state.range(0);
    const auto command = ffmpegMixCommand(audioSeconds);
    double cpuSeconds = 0.0;
    for (auto _ : state) cpuSeconds += Bench::runProgram(command);
    reportFactors(state, audioSeconds, cpuSeconds);
}
BENCHMARK(BM_FfmpegAmix8Tracks)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
