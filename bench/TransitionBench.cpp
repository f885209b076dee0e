// One transition frame at 1080p: the outgoing and incoming pictures are 8-bit BGRA (sRGB), the frame is
// rendered back to 8-bit BGRA, as the compositor does for a transition span. Each transition kind is timed
// at progress 0.37 (not a whole-pixel move for pushes and slides, so they resample; one push is also timed
// at a whole-pixel progress), next to the cost of converting one picture alone. bench/transition-vs-ffmpeg.sh runs this
// next to ffmpeg's xfade.
//
// The benchmark argument is the number of threads a render may use (1; 2: the target machine; 0: all).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "TestPattern.h"
#include "EffectsEngine/TransitionRenderer.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"

using namespace Platform::Imaging;
using EffectsEngine::TransitionDirection;
using EffectsEngine::TransitionRenderer;
using EffectsEngine::TransitionType;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr PixelRect kBounds{0, 0, kWidth, kHeight};
constexpr double kProgress = 0.37;

// A deterministic picture with ramps and fine detail; `phase` makes the two pictures differ.
PixelBuffer makeFrame(double phase) {
    PixelBuffer buffer(kWidth, kHeight, PixelFormat::bgra8);
    Bench::fillTestPattern(buffer.data(), kWidth, kHeight, buffer.bytesPerRow(), phase);
    return buffer;
}

const Image& outgoingImage() {
    static const Image image = Image::fromPixels(makeFrame(0.0), ColorSpace::sRGB);
    return image;
}

const Image& incomingImage() {
    static const Image image = Image::fromPixels(makeFrame(1.3), ColorSpace::sRGB);
    return image;
}

void renderLoop(benchmark::State& state, const TransitionType* type, double progress = kProgress) {
    const Renderer renderer({int(state.range(0))});
    const TransitionRenderer transitions;
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        // Built afresh every frame, as the compositor does.
        const Image frame =
            type ? transitions.render(outgoingImage(), incomingImage(), *type, progress) : outgoingImage();
        renderer.render(frame, output.view(), kBounds, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
}

void Transition_ConvertOnly(benchmark::State& state) { renderLoop(state, nullptr); }

void Transition_CrossDissolve(benchmark::State& state) {
    const auto type = TransitionType::crossDissolve();
    renderLoop(state, &type);
}

void Transition_DipToBlack(benchmark::State& state) {
    const auto type = TransitionType::dipToBlack();
    renderLoop(state, &type);
}

void Transition_WipeLeft(benchmark::State& state) {
    const auto type = TransitionType::wipe(TransitionDirection::left);
    renderLoop(state, &type);
}

void Transition_PushLeft(benchmark::State& state) {
    const auto type = TransitionType::push(TransitionDirection::left);
    renderLoop(state, &type);
}

// 0.375 of 1920 is 720: whole-pixel moves copy pixels instead of resampling.
void Transition_PushLeftWholePixels(benchmark::State& state) {
    const auto type = TransitionType::push(TransitionDirection::left);
    renderLoop(state, &type, 0.375);
}

void Transition_SlideUp(benchmark::State& state) {
    const auto type = TransitionType::slide(TransitionDirection::up);
    renderLoop(state, &type);
}

// CPU time of the whole process (all render threads), comparable with the CPU time of an ffmpeg run.
void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

BENCHMARK(Transition_ConvertOnly)->Apply(threadCounts);
BENCHMARK(Transition_CrossDissolve)->Apply(threadCounts);
BENCHMARK(Transition_DipToBlack)->Apply(threadCounts);
BENCHMARK(Transition_WipeLeft)->Apply(threadCounts);
BENCHMARK(Transition_PushLeft)->Apply(threadCounts);
BENCHMARK(Transition_PushLeftWholePixels)->Apply(threadCounts);
BENCHMARK(Transition_SlideUp)->Apply(threadCounts);

BENCHMARK_MAIN();
