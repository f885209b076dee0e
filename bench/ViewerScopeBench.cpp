// The viewer's and the scopes' hot paths.
//
// Scopes: each of the four scopes (histogram, luma waveform, RGB parade, vectorscope) of one 1080p 8-bit
// BGRA frame with the engine's configuration (512 × 256 images, a 256 vectorscope) — counting and drawing
// — and all four together as the scope provider does per analysed frame. The argument is the number of
// threads the loops use (2: the target machine); their CPU time is the whole process's (every thread's).
// bench/viewer-scopes-vs-ffmpeg.sh runs ffmpeg's histogram, waveform and vectorscope filters on the same kind
// of frame.
//
// Viewer: a player playing 1080p25 and 1080p50 H.264 (two decode workers, two decoder threads) for 6 s,
// polled by the program viewer's display pass every 1/120 s; each new frame goes to the viewer's
// DisplayFrameWorker, which converts and scales it to 960 × 540 off the polling thread. Counters: pictures
// made per second, frames the player dropped, frames delivered but never taken (replaced before a pass took
// them), frames taken but replaced before the worker converted them. Conversion and scaling alone is
// Viewer_ConvertAndScale; decoding alone is ffmpeg's decode rate next to it in the script.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchProcess.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/Player.h"
#include "RenderEngine/DisplayFrame.h"
#include "RenderEngine/DisplayFrameWorker.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "RenderEngine/Scopes/ScopeRenderer.h"
#include "TestPattern.h"

namespace {

using namespace Platform::Media;
using RenderEngine::ScopeType;

const VideoFrame& hdFrame() {
    static const VideoFrame frame = [] {
        auto f = VideoFrame::allocate(PixelFormat::bgra8, 1920, 1080);
        Bench::fillTestPattern(f.mutableData(0), 1920, 1080, f.plane(0).stride, 0.7);
        return f;
    }();
    return frame;
}

RenderEngine::ScopeKernels::BgraView hdView() {
    const auto& f = hdFrame();
    return {f.plane(0).data, f.width(), f.height(), f.plane(0).stride};
}

void scope(benchmark::State& state, ScopeType type) {
    const RenderEngine::ScopeRenderer renderer(static_cast<int>(state.range(0)));
    const auto configuration = RenderEngine::ScopeConfiguration::engineDefault();
    for (auto _ : state) {
        auto picture = renderer.render(type, hdView(), configuration);
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations());
}

void Scope_Histogram(benchmark::State& state) { scope(state, ScopeType::histogram); }
void Scope_Waveform(benchmark::State& state) { scope(state, ScopeType::waveform); }
void Scope_RGBParade(benchmark::State& state) { scope(state, ScopeType::rgbParade); }
void Scope_Vectorscope(benchmark::State& state) { scope(state, ScopeType::vectorscope); }

// The provider's whole analysis of a frame: the four scopes and storing their images.
void Scope_AllFourThroughTheProvider(benchmark::State& state) {
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope main(loop);
    RenderEngine::ScopeDataProvider provider(RenderEngine::ScopeConfiguration::engineDefault(),
                                             {static_cast<int>(state.range(0)), std::chrono::milliseconds(0)});
    for (auto _ : state) provider.processFrame(hdFrame());
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Scope_Histogram)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Scope_Waveform)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Scope_RGBParade)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Scope_Vectorscope)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Scope_AllFourThroughTheProvider)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// One decoded 1080p frame (yuv420p) converted and scaled to the viewer's 960 × 540, as each drawn frame is.
void Viewer_ConvertAndScale1080pTo960x540(benchmark::State& state) {
    FrameConverter toYuv;
    const auto yuv = toYuv.convert(hdFrame(), PixelFormat::yuv420p, 1920, 1080);
    FrameConverter converter(RenderEngine::displayResampling);
    for (auto _ : state) {
        auto shown = RenderEngine::displayFrame(yuv, 960, 540, converter);
        benchmark::DoNotOptimize(shown);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(Viewer_ConvertAndScale1080pTo960x540)->Unit(benchmark::kMillisecond)->UseRealTime();

std::filesystem::path movie(int rate) {
    static Bench::TemporaryFolder folder("orvanta-viewer-bench");
    const auto path = folder / ("h264-1080p" + std::to_string(rate) + ".mp4");
    if (!std::filesystem::exists(path))
        Bench::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc2=s=1920x1080:r=" + std::to_string(rate) + ":d=8", "-c:v", "libx264", "-preset",
                           "veryfast", "-pix_fmt", "yuv420p", path.string()});
    return path;
}

void Viewer_Playback(benchmark::State& state) {
    const auto path = movie(static_cast<int>(state.range(0)));
    constexpr auto playing = std::chrono::seconds(6);
    for (auto _ : state) {
        Platform::Core::RunLoop loop;
        Platform::Core::MainExecutorScope main(loop);
        auto output = std::make_shared<VideoOutput>();
        auto item = std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(path));
        item->addOutput(output);
        PlayerOptions options;
        options.workerThreads = 2;
        options.decoderThreads = 2;
        Player player(item, options);
        if (!loop.runUntil([&] { return output->deliveredFrameCount() > 0; }, std::chrono::seconds(30)))
            throw std::runtime_error("no first frame");
        const auto deliveredBefore = output->deliveredFrameCount();
        // The viewer's path: the display pass takes a new frame and asks the surface's worker for its picture.
        std::atomic<std::int64_t> shown{0};
        std::int64_t taken = 0;
        {
            RenderEngine::DisplayFrameWorker worker([&](RenderEngine::DisplayFrameWorker::Picture picture) {
                benchmark::DoNotOptimize(picture.shown);
                ++shown;
            });
            player.play();
            const auto start = std::chrono::steady_clock::now();
            auto nextPass = start;
            std::uint64_t request = 0;
            while (std::chrono::steady_clock::now() - start < playing) {
                nextPass += std::chrono::microseconds(8333);
                loop.runUntil([&] { return std::chrono::steady_clock::now() >= nextPass; },
                              std::chrono::milliseconds(20));
                const auto now = output->itemTimeNow();
                if (!output->hasNewFrame(now)) continue;
                if (const auto frame = output->copyFrame(now)) {
                    worker.request({*frame, 960, 540, ++request, true});
                    ++taken;
                }
            }
            player.pause();
        }
        const auto statistics = player.statistics();
        const double seconds = std::chrono::duration<double>(playing).count();
        state.counters["shown_fps"] = static_cast<double>(shown.load()) / seconds;
        state.counters["player_dropped"] = static_cast<double>(statistics.droppedFrames);
        state.counters["not_taken"] =
            static_cast<double>(output->deliveredFrameCount() - deliveredBefore) - static_cast<double>(taken);
        state.counters["not_converted"] = static_cast<double>(taken - shown.load());
    }
}
BENCHMARK(Viewer_Playback)->Arg(25)->Arg(50)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
