// Proxies, timed beside the ffmpeg command line in the same run:
//
// - Generation: a 60 s 1080p30 H.264 movie with stereo sound (made once per run) turned into its half-size
//   proxy by `ProxyGenerator`, next to `ffmpeg -vf scale=960:540 -c:v prores_ks -profile:v 0 -c:a aac` writing
//   the same movie. Wall time of one run each, with the CPU time this process (the generator) or ffmpeg used.
// - Playback: a 4K HEVC movie (10-bit, 6 s at 30 fps) and its proxy, each decoded as fast as the media layer
//   can (frames per second the player's decoder could feed), and each played by the player at rate 1 for
//   5 s with two worker threads (frames presented and dropped).
#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>

#include "BenchProcess.h"
#include "MediaManager/ProxyGenerator.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoDecoder.h"

namespace {

namespace fs = std::filesystem;

// Members initialise in declaration order, so `folder` has to stay first: the path members are
// built from it. It is also destroyed last.
struct Movies {
    Bench::TemporaryFolder folder{"orvanta-proxy-bench"};
    fs::path minute1080p = folder / "minute-1080p.mp4";
    fs::path hevc4k = folder / "hevc-4k.mp4";
    fs::path hevc4kProxy;
    Movies() {
        // The picture and sound sources each run 60 s, which at 30 fps gives 1800 frames.
        // `-shortest` ends the file with whichever encoded stream ends first.
        Bench::runProgram({"ffmpeg",
                           "-nostdin",
                           "-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=s=1920x1080:r=30:d=60",
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=f=440:r=48000:d=60",
                           "-ac",
                           "2",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           "-shortest",
                           minute1080p.string()});
        // Six seconds at 30 fps is 180 frames. Playback at rate 1 for 5 s uses about 150 of them,
        // so the movie has to stay longer than the playing time or the player would run out of
        // frames.
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc2=s=3840x2160:r=30:d=6", "-c:v", "libx265", "-preset", "ultrafast", "-x265-params",
                           "log-level=error", "-pix_fmt", "yuv420p10le", hevc4k.string()});
        fs::create_directory(folder / "proxies");
        // `syncWait` blocks until the proxy is finished, and the path it returns is kept, so
        // nothing here depends on how the generator names its output.
        hevc4kProxy = Platform::Core::syncWait(MediaManager::ProxyGenerator().generateProxy(
            hevc4k, CoreMediaPlus::ProxyPreset::halfResolution, folder / "proxies"));
    }
};

// The movies are made on the first call and shared by the later ones, so running just one of these
// benchmarks still pays for all three files. Callers fetch them before entering their timed loop,
// which keeps this encoding out of the results.
const Movies& movies() {
    static const Movies shared;
    return shared;
}

void Generate60s1080p_ProxyGenerator(benchmark::State& state) {
    const auto& media = movies();
    Bench::TemporaryFolder out("orvanta-proxy-bench-out");
    MediaManager::ProxyGenerator generator;
    double cpu = 0;
    for (auto _ : state) {
        // CPU time is sampled on both sides of the call and the differences are summed, so the
        // setup above is not counted.
        const double start = Bench::processCpuSeconds();
        const fs::path proxy = Platform::Core::syncWait(
            generator.generateProxy(media.minute1080p, CoreMediaPlus::ProxyPreset::halfResolution, out.path()));
        cpu += Bench::processCpuSeconds() - start;
        benchmark::DoNotOptimize(proxy);
    }
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
// A single iteration stops the library from repeating a long encode to fill its minimum time. Real
// time is reported because the calling thread's own CPU time would miss work done on other
// threads.
BENCHMARK(Generate60s1080p_ProxyGenerator)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// `runProgram` returns the CPU seconds that are summed here, since the encoding happens in a child
// process. Scaling 1920x1080 to 960x540 matches the generator's half resolution.
void Generate60s1080p_FfmpegProresKs(benchmark::State& state) {
    const auto& media = movies();
    Bench::TemporaryFolder out("orvanta-proxy-bench-out");
    double cpu = 0;
    for (auto _ : state)
        cpu += Bench::runProgram({"ffmpeg",
                                  "-nostdin",
                                  "-v",
                                  "error",
                                  "-y",
                                  "-i",
                                  media.minute1080p.string(),
                                  "-vf",
                                  "scale=960:540:flags=bicubic",
                                  "-c:v",
                                  "prores_ks",
                                  "-profile:v",
                                  "0",
                                  "-c:a",
                                  "aac",
                                  "-b:a",
                                  "128k",
                                  "-ar",
                                  "48000",
                                  "-ac",
                                  "2",
                                  (out / "minute-1080p_proxy.mov").string()});
    state.counters["cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(Generate60s1080p_FfmpegProresKs)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Every frame decoded as fast as it comes, as the player's decoder does with two threads.
void decodeAll(benchmark::State& state, const fs::path& movie) {
    // Counted across all iterations, because `kIsRate` divides the total by the total measured
    // time: 180 frames in 1.5 s would report 120 fps.
    std::int64_t frames = 0;
    for (auto _ : state) {
        // A fresh decoder per iteration starts again at the first frame, so opening the movie is
        // part of the measured time. An empty result from `nextFrame` ends the inner loop.
        Platform::Media::VideoDecoder decoder(movie, {.threadCount = 2});
        while (auto frame = decoder.nextFrame()) ++frames;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

void Decode4kHevc_Original(benchmark::State& state) { decodeAll(state, movies().hevc4k); }
void Decode4kHevc_Proxy(benchmark::State& state) { decodeAll(state, movies().hevc4kProxy); }
BENCHMARK(Decode4kHevc_Original)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(Decode4kHevc_Proxy)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The counters carry the result here; the reported time also includes opening the movie and
// waiting for its first frame. The player is declared after the loop and the executor scope, so it
// is destroyed before them.
void playFiveSeconds(benchmark::State& state, const fs::path& movie) {
    for (auto _ : state) {
        Platform::Core::RunLoop loop;
        Platform::Core::MainExecutorScope scope(loop);
        auto output = std::make_shared<Platform::Media::VideoOutput>();
        auto item = std::make_shared<Platform::Media::PlayerItem>(std::make_shared<Platform::Media::MediaAsset>(movie));
        item->addOutput(output);
        Platform::Media::PlayerOptions options;
        options.workerThreads = 2;
        options.decoderThreads = 2;
        Platform::Media::Player player(item, options);
        // Waiting for a delivered frame before `play` keeps start-up out of the five seconds. If
        // none arrives within 60 s, the run is abandoned instead of reporting meaningless
        // counters.
        if (!loop.runUntil([&] { return output->deliveredFrameCount() > 0; }, std::chrono::seconds(60)))
            throw std::runtime_error("no first frame");
        player.play();
        // Running the loop, rather than sleeping, lets work posted to the main executor proceed
        // during playback.
        loop.runFor(std::chrono::seconds(5));
        player.pause();
        const auto statistics = player.statistics();
        // The divisor must match the `runFor` duration above: 150 presented frames give 30 fps.
        // Counters are assigned, not summed, so with more iterations only the last would show.
        state.counters["presented_fps"] = static_cast<double>(statistics.presentedFrames) / 5.0;
        state.counters["dropped"] = static_cast<double>(statistics.droppedFrames);
        state.counters["late"] = static_cast<double>(statistics.lateFrames);
    }
}

void Play4kHevc_Original(benchmark::State& state) { playFiveSeconds(state, movies().hevc4k); }
void Play4kHevc_Proxy(benchmark::State& state) { playFiveSeconds(state, movies().hevc4kProxy); }
BENCHMARK(Play4kHevc_Original)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(Play4kHevc_Proxy)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

// Expands to `main`, so it has to stay outside the unnamed namespace.
BENCHMARK_MAIN();
