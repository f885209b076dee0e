// Background removal on 1080p frames: a subject of random warm 4×4 blocks inside an ellipse, over fine
// blue stripes. Every render goes to 8-bit BGRA (sRGB), as the compositor's output does.
//
// - RemoveBackground_NewFrame: a new frame time on every iteration, so the classical provider runs each
//   time (segmentation, tracking, smoothing, materialising the matte) and the result is rendered with
//   the default background (the frame blurred with radius 25).
// - RemoveBackground_SameFrame: the same frame time again: the stored matte is reused and only the edge
//   shaping, the blurred background and the masked blend are rendered — the part ffmpeg can be compared
//   with (bench/background-removal-vs-ffmpeg.sh: split, gblur=sigma=25, maskedmerge with a fixed mask).
// - ClassicalProvider_Segment: the provider alone (instances and the full-size coverage mask).
// - RenderOnly: the frame rendered unchanged, the floor under every figure above.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EffectsEngine/BuiltInEffects.h"
#include "EffectsEngine/RemoveBackgroundProcessor.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"
#include "Platform/Vision/ClassicalSubjectMaskProvider.h"

using namespace Platform::Imaging;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr PixelRect kBounds{0, 0, kWidth, kHeight};

const PixelBuffer& sceneFrame() {
    static const PixelBuffer frame = [] {
        PixelBuffer buffer(kWidth, kHeight, PixelFormat::rgba8, AlphaMode::straight);
        std::mt19937 random(11);
        std::vector<std::array<std::uint8_t, 3>> blocks(std::size_t(kWidth / 4 * (kHeight / 4)));
        for (auto& block : blocks)
            block = {std::uint8_t(150 + random() % 100), std::uint8_t(40 + random() % 120),
                     std::uint8_t(random() % 60)};
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = buffer.data() + std::ptrdiff_t(y) * buffer.bytesPerRow();
            for (int x = 0; x < kWidth; ++x) {
                const double dx = (x - 960.0) / 420, dy = (y - 600.0) / 380;
                const std::array<std::uint8_t, 3> colour = dx * dx + dy * dy <= 1
                                                               ? blocks[std::size_t(y / 4 * (kWidth / 4) + x / 4)]
                                                           : x % 4 < 2 ? std::array<std::uint8_t, 3>{40, 90, 160}
                                                                       : std::array<std::uint8_t, 3>{60, 115, 185};
                row[4 * x + 0] = colour[0];
                row[4 * x + 1] = colour[1];
                row[4 * x + 2] = colour[2];
                row[4 * x + 3] = 255;
            }
        }
        return buffer;
    }();
    return frame;
}

Image sceneImage() { return Image::fromPixels(sceneFrame().view(), ColorSpace::sRGB); }

CoreMediaPlus::ParameterValues defaults() {
    return CoreMediaPlus::ParameterValues(EffectsEngine::BuiltInEffects::defaultValues("builtin.removeBackground"));
}

void removeBackground(benchmark::State& state, bool newFrameEachTime) {
    const Image frame = sceneImage();
    const auto parameters = defaults();
    EffectsEngine::RemoveBackgroundProcessor processor;
    const Renderer renderer;
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    double time = 0;
    // One frame first: the first render pays for thread start-up and fresh memory, which a playing
    // effect pays once.
    renderer.render(processor.process(frame, parameters, time), output.view(), kBounds, ColorSpace::sRGB);
    for (auto _ : state) {
        if (newFrameEachTime) time += 1.0 / 30;
        renderer.render(processor.process(frame, parameters, time), output.view(), kBounds, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
}

void RemoveBackground_NewFrame(benchmark::State& state) { removeBackground(state, true); }
void RemoveBackground_SameFrame(benchmark::State& state) { removeBackground(state, false); }

void ClassicalProvider_Segment(benchmark::State& state) {
    const PixelBuffer& frame = sceneFrame();
    const Platform::Vision::FrameView view{frame.data(), frame.width(), frame.height(), frame.bytesPerRow()};
    Platform::Vision::ClassicalSubjectMaskProvider provider;
    for (auto _ : state) {
        const auto instances = provider.foregroundInstances(view);
        if (!instances) {
            state.SkipWithError("no subject found");
            break;
        }
        benchmark::DoNotOptimize(provider.scaledMask(*instances, instances->instances, kWidth, kHeight));
    }
    state.SetItemsProcessed(state.iterations());
}

void RenderOnly(benchmark::State& state) {
    const Image frame = sceneImage();
    const Renderer renderer;
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        renderer.render(frame, output.view(), kBounds, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(RemoveBackground_NewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RemoveBackground_SameFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ClassicalProvider_Segment)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RenderOnly)->Unit(benchmark::kMillisecond)->UseRealTime();
