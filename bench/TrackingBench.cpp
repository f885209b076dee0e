// Motion tracking throughput on 1080p, in frames per second, next to decoding alone.
//
// The clip is made with ffmpeg at start-up: 5 s at 29.97 fps (150 frames, H.264), a 240-pixel textured
// square crossing a still textured background. Each iteration handles the whole clip:
// - Tracking_DecodeOnly: our decoder delivering every frame as RGBA (what tracking reads);
// - Tracking_Fast, Tracking_Accurate: the same frames through MotionTracker at each level (decoding included);
// - Tracking_FfmpegDecode: the ffmpeg command line decoding the clip to RGBA (-f null), the peer for decoding.
// Figures are frames per second (items/s), wall-clock.

#include <benchmark/benchmark.h>

#include <optional>

#include "BenchProcess.h"
#include "EffectsEngine/MotionTracker.h"
#include "Platform/Media/VideoDecoder.h"

namespace {

namespace Media = Platform::Media;
using CoreMediaPlus::Rational;
using EffectsEngine::MotionTracker;

constexpr int kFrames = 150;

const std::filesystem::path& clip() {
    static Bench::TemporaryFolder folder("orvanta-tracking-bench");
    static const std::filesystem::path path = [] {
        const auto file = folder / "square.mp4";
        const std::string rate = ":r=30000/1001:d=5";
        Bench::runProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
             "nullsrc=s=1920x1080" + rate +
                 ",geq=lum='110+50*sin(X/51)*cos(Y/69)':cb=150:cr=120,format=yuv420p[bg];"
                 "nullsrc=s=240x240" +
                 rate +
                 ",geq=lum='128+90*sin(X*0.15)*sin(Y*0.2)+30*mod(floor(X/40)+floor(Y/40),2)':cb=90:cr=200,"
                 "format=yuv420p[fg];[bg][fg]overlay=x='120+300*t':y='390+270*sin(0.9*t)':shortest=1,format=yuv420p",
             "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", file.string()});
        return file;
    }();
    return path;
}

// The clip's frames decoded one at a time as RGBA, as MotionTracker reads them.
class ClipFrames {
public:
    ClipFrames() : decoder_(clip(), Media::VideoDecoderOptions{.outputFormat = Media::PixelFormat::rgba8}) {}

    MotionTracker::FrameSource source() {
        return [this]() -> std::optional<Platform::Vision::FrameView> {
            auto frame = decoder_.nextFrame();
            if (!frame) return std::nullopt;
            current_ = *frame;
            return Platform::Vision::FrameView{current_.plane(0).data, current_.width(), current_.height(),
                                               current_.plane(0).stride};
        };
    }

private:
    Media::VideoDecoder decoder_;
    Media::VideoFrame current_;
};

void Tracking_DecodeOnly(benchmark::State& state) {
    int frames = 0;
    for (auto _ : state) {
        ClipFrames clipFrames;
        const auto next = clipFrames.source();
        while (const auto frame = next()) {
            benchmark::DoNotOptimize(frame->data);
            ++frames;
        }
    }
    state.SetItemsProcessed(frames);
}

void trackLoop(benchmark::State& state, MotionTracker::TrackingLevel level) {
    const MotionTracker tracker(0.3f, level);
    int frames = 0;
    for (auto _ : state) {
        ClipFrames clipFrames;
        const auto results = tracker.trackObject({120.0 / 1920, 1.0 - (390.0 + 240) / 1080, 240.0 / 1920, 240.0 / 1080},
                                                 clipFrames.source(), Rational(0, 1), Rational(30000, 1001));
        if (results.size() != std::size_t(kFrames)) state.SkipWithError("the square was lost");
        frames += int(results.size());
    }
    state.SetItemsProcessed(frames);
}

void Tracking_Fast(benchmark::State& state) { trackLoop(state, MotionTracker::TrackingLevel::fast); }
void Tracking_Accurate(benchmark::State& state) { trackLoop(state, MotionTracker::TrackingLevel::accurate); }

void Tracking_FfmpegDecode(benchmark::State& state) {
    for (auto _ : state)
        Bench::runProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", clip().string(), "-pix_fmt", "rgba", "-f", "null", "-"});
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

BENCHMARK(Tracking_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tracking_Fast)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tracking_Accurate)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Tracking_FfmpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The clip is made before any timing starts.
int main(int argc, char** argv) {
    clip();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
