// A two-line centre title (72-pixel text with its outline and soft shadow) on a 1080p frame.
//
// - Title_Draw: the title drawn into a transparent 1080p picture by TitleRenderer::render (layout, outline,
//   shadow, text; the picture handed to the imaging layer without a copy): the work of one drawing.
// - Title_Generate/moving:0 and moving:1: the road a player or an export takes, TitleGenerator::generateFrame
//   for frame after frame at 25 fps — a title that stays put, and one whose keyframed position changes every
//   frame.
// - Title_OverFrame: the generator's picture composited over an 8-bit BGRA (sRGB) frame and rendered back to
//   8-bit BGRA, frame after frame of the still title — next to Title_FrameOnly, the same frame rendered alone.
// - Title_MovingOverFrame: the same for the title whose position changes every frame: each frame the title put
//   at its place (drawn when its anchor reaches a quarter-pixel phase not drawn yet) and its composite, the whole
//   of what a moving title adds to a frame. Title_FadingOverFrame: the same for a title fading in, a new opacity
//   every frame. Title_ScalingOverFrame, Title_TurningOverFrame, Title_RecolouringOverFrame: the same for a title
//   whose size, rotation or colour changes every frame: a growing one is drawn anew for every frame, a recoloured one
//   from its kept outline and shadow, a turning one turned by resampling its unturned drawing.
// bench/title-vs-ffmpeg.sh runs this next to ffmpeg's drawtext drawing the same text on the same frame.
//
// The benchmark argument is the number of threads a render may use (Title_Draw draws on one thread).

#include <benchmark/benchmark.h>

#include <string>

#include "EffectsEngine/TitleGenerator.h"
#include "EffectsEngine/TitleRenderer.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"
#include "TestPattern.h"

using namespace Platform::Imaging;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using EffectsEngine::KeyframeTrack;
using EffectsEngine::TitleGenerator;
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

// The same drawing at a new size each time (0.8 to 1.2 of it over 250 drawings, as the growing title's frames):
// what a size change adds to a drawing.
void Title_DrawGrowing(benchmark::State& state) {
    const TitleRenderer renderer;
    TitleTemplate title = twoLineTitle();
    std::int64_t index = 0;
    for (auto _ : state) {
        title.scale = 0.8 + 0.4 * double(index++ % 250) / 250;
        Image picture = renderer.render(title, {kWidth, kHeight});
        benchmark::DoNotOptimize(picture);
    }
    state.SetItemsProcessed(state.iterations());
}

// The time of frame `index` at 25 fps.
Rational frameTime(std::int64_t index) { return Rational(index, 25); }

// A title whose track `name` goes from `from` to `to` over ten seconds: a new value every frame.
TitleGenerator changingTitle(const std::string& name, const ParameterValue& from, const ParameterValue& to) {
    KeyframeTrack track;
    track.addKeyframe({Rational(0, 1), from, KeyframeTrack::Keyframe::Linear{}});
    track.addKeyframe({Rational(10, 1), to, KeyframeTrack::Keyframe::Linear{}});
    return TitleGenerator(twoLineTitle(), {{name, track}});
}

enum class TitleOnFrame { none, still, moving, fading, scaling, turning, recolouring };

TitleGenerator titleFor(TitleOnFrame kind) {
    switch (kind) {
    // Rising from 0.3 to 0.7 of the frame's height: a new position every frame.
    case TitleOnFrame::moving:
        return changingTitle("positionY", ParameterValue::ofFloat(0.3), ParameterValue::ofFloat(0.7));
    // Fading in: a new opacity every frame.
    case TitleOnFrame::fading:
        return changingTitle("opacity", ParameterValue::ofFloat(0), ParameterValue::ofFloat(1));
    // Growing from 0.8 to 1.2 of its size (57.6 to 86.4 px), as ffmpeg's drawtext does in title-vs-ffmpeg.sh.
    case TitleOnFrame::scaling:
        return changingTitle("scale", ParameterValue::ofFloat(0.8), ParameterValue::ofFloat(1.2));
    // A quarter turn.
    case TitleOnFrame::turning:
        return changingTitle("rotation", ParameterValue::ofFloat(0), ParameterValue::ofFloat(1.5707963));
    case TitleOnFrame::recolouring:
        return changingTitle("color", ParameterValue::ofColor(1, 1, 1, 1), ParameterValue::ofColor(1, 0.8, 0.2, 1));
    case TitleOnFrame::none:
    case TitleOnFrame::still:
        break;
    }
    return TitleGenerator(twoLineTitle(), {});
}

void Title_Generate(benchmark::State& state) {
    const TitleGenerator generator = titleFor(state.range(0) != 0 ? TitleOnFrame::moving : TitleOnFrame::still);
    std::int64_t frame = 0;
    for (auto _ : state) {
        Image title = generator.generateFrame(frameTime(frame++ % 250), {kWidth, kHeight});
        benchmark::DoNotOptimize(title);
    }
    state.SetItemsProcessed(state.iterations());
}

void renderLoop(benchmark::State& state, TitleOnFrame kind) {
    const Renderer renderer({int(state.range(0))});
    const TitleGenerator title = titleFor(kind);
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    frameImage();  // made once, before the clock: the first benchmark to run would otherwise pay for it
    std::int64_t index = 0;
    for (auto _ : state) {
        const Image frame =
            kind != TitleOnFrame::none
                ? title.generateFrame(frameTime(index++ % 250), {kWidth, kHeight}).compositedOver(frameImage())
                : frameImage();
        renderer.render(frame, output.view(), kBounds, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void Title_OverFrame(benchmark::State& state) { renderLoop(state, TitleOnFrame::still); }
void Title_MovingOverFrame(benchmark::State& state) { renderLoop(state, TitleOnFrame::moving); }
void Title_FadingOverFrame(benchmark::State& state) { renderLoop(state, TitleOnFrame::fading); }
void Title_ScalingOverFrame(benchmark::State& state) { renderLoop(state, TitleOnFrame::scaling); }
void Title_TurningOverFrame(benchmark::State& state) { renderLoop(state, TitleOnFrame::turning); }
void Title_RecolouringOverFrame(benchmark::State& state) { renderLoop(state, TitleOnFrame::recolouring); }
void Title_FrameOnly(benchmark::State& state) { renderLoop(state, TitleOnFrame::none); }

// CPU time of the whole process (all render threads), comparable with the CPU time of an ffmpeg run. Each run is
// the ten seconds of frames once (250 at 25 fps): every size, turn and colour the animations pass through, as
// drawtext's 500 frames pass through them twice in title-vs-ffmpeg.sh.
constexpr benchmark::IterationCount framesPerRun = 250;
void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)
        ->Arg(2)
        ->Arg(0)
        ->Iterations(framesPerRun)
        ->Unit(benchmark::kMillisecond)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

}  // namespace

BENCHMARK(Title_Draw)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(Title_DrawGrowing)
    ->Iterations(framesPerRun)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(Title_Generate)
    ->ArgName("moving")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(Title_OverFrame)->Apply(threadCounts);
BENCHMARK(Title_MovingOverFrame)->Apply(threadCounts);
BENCHMARK(Title_FadingOverFrame)->Apply(threadCounts);
BENCHMARK(Title_ScalingOverFrame)->Apply(threadCounts);
BENCHMARK(Title_TurningOverFrame)->Apply(threadCounts);
BENCHMARK(Title_RecolouringOverFrame)->Apply(threadCounts);
BENCHMARK(Title_FrameOnly)->Apply(threadCounts);

BENCHMARK_MAIN();
