// The waveform overview of a ten-minute stereo 48 kHz 16-bit WAV file (a 440 Hz tone, made once per run with
// the ffmpeg command line) through `WaveformGenerator` at 200 buckets per second — the one fixed resolution
// the timeline decimates from at every zoom — next to ffmpeg drawing the same file's waveform as one picture
// (`ffmpeg -i tone.wav -filter_complex showwavespic=s=1920x240 -frames:v 1 out.png`). Both decode the whole
// file. The figure is wall time of one run (the generator in this process, ffmpeg as a process of its own,
// so ffmpeg's figure includes its start-up), and the CPU time each used. Run it pinned (`taskset -c 4,5`):
// ffmpeg inherits the CPUs.
#include <benchmark/benchmark.h>

#include <cmath>

#include "AudioEngine/WaveformGenerator.h"
#include "BenchProcess.h"

namespace {

struct ToneFile {
    Bench::TemporaryFolder folder{"orvanta-waveform-bench"};
    std::filesystem::path path = folder / "tone.wav";
    ToneFile() {
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=600",
                           "-ac", "2", "-c:a", "pcm_s16le", path.string()});
    }
};

const ToneFile& toneFile() {
    static const ToneFile file;
    return file;
}

void BM_WaveformGenerator(benchmark::State& state) {
    const auto& file = toneFile();
    const AudioEngine::WaveformGenerator generator;
    double cpu = 0;
    for (auto _ : state) {
        const double start = Bench::processCpuSeconds();
        auto data = generator.generateWaveform(file.path, 200);
        cpu += Bench::processCpuSeconds() - start;
        // ffmpeg's sine source is at 1/8 full scale; made stereo, it lies on both channels at −3 dB.
        if (data.samples.size() != 2 || data.samples[1].size() != 600u * 200u ||
            std::abs(data.samples[1][60000].maxValue - 0.125f / std::sqrt(2.0f)) > 0.001f)
            state.SkipWithError("the overview is not the tone's");
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaveformGenerator)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegShowwavespic(benchmark::State& state) {
    const auto& file = toneFile();
    double cpu = 0;
    for (auto _ : state)
        cpu +=
            Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", file.path.string(), "-filter_complex",
                               "showwavespic=s=1920x240", "-frames:v", "1", (file.folder / "out.png").string()});
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_FfmpegShowwavespic)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The file is made before any timing starts.
int main(int argc, char** argv) {
    toneFile();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
