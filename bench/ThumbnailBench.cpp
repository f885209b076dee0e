// Thumbnails at the timeline clips' size (120×68) of a one-minute 1080p H.264 file (keyframe every two seconds,
// made once per run with the ffmpeg command line): a strip of 20 through `ThumbnailGenerator` with its cache
// cleared before each strip, next to the ffmpeg command line extracting the same 20 times one process each
// (`ffmpeg -ss T -i f -frames:v 1 -s 120x68 -f rawvideo -pix_fmt rgba`: raw pixels, as the generator's image in
// memory), as a strip would be made without the generator. The figure is thumbnails per second of wall time,
// and the CPU time per thumbnail.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchProcess.h"
#include "MediaManager/ThumbnailGenerator.h"

namespace {

constexpr int kStripCount = 20;
constexpr double kDurationSeconds = 60;

struct MinuteFile {
    Bench::TemporaryFolder folder{"orvanta-thumbnail-bench"};
    std::filesystem::path path = folder / "minute.mp4";
    MinuteFile() {
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc2=s=1920x1080:r=25:d=" + std::to_string(static_cast<int>(kDurationSeconds)), "-c:v",
                           "libx264", "-preset", "veryfast", "-g", "50", "-pix_fmt", "yuv420p", path.string()});
    }
};

const MinuteFile& minuteFile() {
    static const MinuteFile file;
    return file;
}

void reportThumbnails(benchmark::State& state, double cpuSeconds) {
    const auto thumbnails = static_cast<double>(state.iterations()) * kStripCount;
    state.counters["thumbnails_per_s"] = benchmark::Counter(thumbnails, benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_thumbnail"] = cpuSeconds * 1000 / thumbnails;
}

void BM_ThumbnailGeneratorStrip(benchmark::State& state) {
    const auto& file = minuteFile();
    MediaManager::ThumbnailGenerator generator;
    double cpu = 0;
    for (auto _ : state) {
        generator.clearCache();
        const double start = Bench::processCpuSeconds();
        auto strip = Platform::Core::syncWait(generator.generateThumbnailStrip(file.path, kStripCount, {120, 68}));
        cpu += Bench::processCpuSeconds() - start;
        if (strip.size() != kStripCount) state.SkipWithError("the strip is short");
        benchmark::DoNotOptimize(strip.data());
    }
    reportThumbnails(state, cpu);
}
BENCHMARK(BM_ThumbnailGeneratorStrip)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegOneProcessPerThumbnail(benchmark::State& state) {
    const auto& file = minuteFile();
    double cpu = 0;
    for (auto _ : state) {
        for (int i = 0; i < kStripCount; ++i) {
            const double seconds = kDurationSeconds * i / kStripCount;
            cpu += Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-ss", std::to_string(seconds), "-i",
                                      file.path.string(), "-frames:v", "1", "-s", "120x68", "-f", "rawvideo",
                                      "-pix_fmt", "rgba", "/dev/null"});
        }
    }
    reportThumbnails(state, cpu);
}
BENCHMARK(BM_FfmpegOneProcessPerThumbnail)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
