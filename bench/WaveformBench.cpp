// The waveform overview of a one-hour stereo 48 kHz file (FLAC, a 440 Hz tone, made once per run with the
// ffmpeg command line) at 200 buckets per second — fine enough for the timeline's largest zoom — through
// `WaveformGenerator`, next to ffmpeg decoding the same file and resampling it to 200 mono values per
// second (`ffmpeg -i f -f s16le -ac 1 -ar 200 -`). Both decode the whole file; the figure is wall time of
// one run, and the CPU time ffmpeg used (its process) or this process used (the generator).
#include <benchmark/benchmark.h>

#include <memory>

#include "AudioEngine/WaveformGenerator.h"
#include "BenchProcess.h"

namespace {

struct HourFile {
    Bench::TemporaryFolder folder{"orvanta-waveform-bench"};
    std::filesystem::path path = folder / "hour.flac";
    HourFile() {
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=3600",
                           "-ac", "2", "-c:a", "flac", path.string()});
    }
};

const HourFile& hourFile() {
    static const HourFile file;
    return file;
}

void BM_WaveformGenerator(benchmark::State& state) {
    const auto& file = hourFile();
    const AudioEngine::WaveformGenerator generator;
    double cpu = 0;
    for (auto _ : state) {
        const double start = Bench::processCpuSeconds();
        auto data = generator.generateWaveform(file.path, 200);
        cpu += Bench::processCpuSeconds() - start;
        benchmark::DoNotOptimize(data.samples.data());
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaveformGenerator)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

void BM_FfmpegResampleTo200(benchmark::State& state) {
    const auto& file = hourFile();
    double cpu = 0;
    for (auto _ : state)
        cpu += Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.path.string(), "-f", "s16le",
                                  "-ac", "1", "-ar", "200", "/dev/null"});
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FfmpegResampleTo200)->Iterations(2)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
