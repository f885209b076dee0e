// A two-line centre title (72-pixel text with its outline and soft shadow) on a 1080p frame.
//
// - Title_Draw: the title drawn into a transparent 1080p picture, as TitleRenderer::render does for every
//   frame of a title (layout, outline, shadow, text; the picture handed to the imaging layer without a copy).
// - Title_OverFrame: that picture composited over an 8-bit BGRA (sRGB) frame and rendered back to 8-bit BGRA,
//   as the compositor shows a title — next to Title_FrameOnly, the same frame rendered without a title.
// bench/title-vs-ffmpeg.sh runs this next to ffmpeg's drawtext drawing the same text on the same frame.
//
// The benchmark argument is the number of threads a render may use (Title_Draw draws on one thread).

#include <benchmark/benchmark.h>

#include "EffectsEngine/TitleRenderer.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"
#include "TestPattern.h"

using namespace Platform::Imaging;
using EffectsEngine::TitleRenderer;
using EffectsEngine::TitleTemplate;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr PixelRect kBounds{0, 0, kWidth, kHeight};

const TitleTemplate& twoLineTitle() {
    static const TitleTemplate title =
        TitleTemplate::centerTitle("The Long Road Home\nA film about titles and tracking");
    return title;
}

const Image& frameImage() {
    static const Image image = [] {
        PixelBuffer buffer(kWidth, kHeight, PixelFormat::bgra8);
        Bench::fillTestPattern(buffer.data(), kWidth, kHeight, buffer.bytesPerRow(), 0.0);
        return Image::fromPixels(std::move(buffer), ColorSpace::sRGB);
    }();
    return image;
}

void Title_Draw(benchmark::State& state) {
    const TitleRenderer renderer;
    for (auto _ : state) {
        Image title = renderer.render(twoLineTitle(), {kWidth, kHeight});
        benchmark::DoNotOptimize(title);
    }
    state.SetItemsProcessed(state.iterations());
}

void renderLoop(benchmark::State& state, bool withTitle) {
    const Renderer renderer({int(state.range(0))});
    const TitleRenderer titles;
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        const Image frame =
            withTitle ? titles.render(twoLineTitle(), {kWidth, kHeight}).compositedOver(frameImage()) : frameImage();
        renderer.render(frame, output.view(), kBounds, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void Title_OverFrame(benchmark::State& state) { renderLoop(state, true); }
void Title_FrameOnly(benchmark::State& state) { renderLoop(state, false); }

// CPU time of the whole process (all render threads), comparable with the CPU time of an ffmpeg run.
void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

BENCHMARK(Title_Draw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Title_OverFrame)->Apply(threadCounts);
BENCHMARK(Title_FrameOnly)->Apply(threadCounts);

BENCHMARK_MAIN();
