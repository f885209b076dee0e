// The cost of the plug-in boundary: the sample invert plug-in, discovered and loaded from its bundle, on 1080p
// 8-bit BGRA frames, next to the built-in equivalent (a colour matrix r' = 1 − r, … rendered by the imaging layer
// from and to 8-bit BGRA) in the same run. bench/plugin-vs-ffmpeg.sh runs this next to ffmpeg's negate filter.
//
// - Plugin_InvertThroughRegistry: per frame, the effect is looked up in the registry and rendered by the host into
//   a pooled buffer (PluginEffectRenderer), as a host renders a clip's plug-in effect.
// - Plugin_InvertNewBuffer: the plug-in's buffer form, which makes a new buffer per frame.
// - BuiltIn_InvertColorMatrix/<threads>: the imaging layer's render (1 thread; 2: the target machine).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"
#include "PluginKit/PluginEffectRenderer.h"
#include "PluginKit/PluginHostService.h"
#include "PluginKit/PluginRegistry.h"

using namespace Platform::Imaging;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

const std::shared_ptr<PixelBuffer>& sourceFrame() {
    static const auto frame = [] {
        auto buffer = std::make_shared<PixelBuffer>(kWidth, kHeight, PixelFormat::bgra8);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = buffer->data() + std::ptrdiff_t(y) * buffer->bytesPerRow();
            for (int x = 0; x < kWidth; ++x) {
                const double wave = 0.5 + 0.5 * std::sin(x * 0.05) * std::cos(y * 0.03);
                row[4 * x + 0] = std::uint8_t(255 * (double(x) / kWidth));
                row[4 * x + 1] = std::uint8_t(255 * wave);
                row[4 * x + 2] = std::uint8_t(255 * (double(y) / kHeight));
                row[4 * x + 3] = 255;
            }
        }
        return buffer;
    }();
    return frame;
}

PluginKit::PluginRegistry& registry() {
    static PluginKit::PluginRegistry* loaded = [] {
        auto* registry = new PluginKit::PluginRegistry();
        registry->loadPlugins(ORVANTA_SAMPLE_PLUGINS_DIR);
        return registry;
    }();
    return *loaded;
}

bool requireInvert(benchmark::State& state) {
    if (registry().videoEffect("sample.invertEffect")) return true;
    state.SkipWithError("the InvertEffect bundle did not load from " ORVANTA_SAMPLE_PLUGINS_DIR);
    return false;
}

void Plugin_InvertThroughRegistry(benchmark::State& state) {
    if (!requireInvert(state)) return;
    const auto host = std::make_shared<PluginKit::PluginHostService>(nullptr, nullptr);
    PluginKit::PluginEffectRenderer renderer(registry().videoEffect("sample.invertEffect"), host);
    CoreMediaPlus::ParameterValues parameters;
    parameters.set("intensity", CoreMediaPlus::ParameterValue::ofFloat(1.0));
    std::int64_t frame = 0;
    for (auto _ : state) {
        // The lookup each frame is part of the host's path.
        const auto effect = registry().videoEffect("sample.invertEffect");
        benchmark::DoNotOptimize(effect.get());
        auto output = renderer.render(sourceFrame(), parameters, CoreMediaPlus::Rational(frame++, 30));
        benchmark::DoNotOptimize(output->data());
        renderer.recycle(std::move(output));
    }
    state.SetItemsProcessed(state.iterations());  // frames
}

void Plugin_InvertNewBuffer(benchmark::State& state) {
    if (!requireInvert(state)) return;
    const auto effect = registry().videoEffect("sample.invertEffect");
    CoreMediaPlus::ParameterValues parameters;
    parameters.set("intensity", CoreMediaPlus::ParameterValue::ofFloat(1.0));
    for (auto _ : state) {
        const auto output =
            Platform::Core::syncWait(effect->process(sourceFrame(), parameters, CoreMediaPlus::Rational(0, 1)));
        benchmark::DoNotOptimize(output->data());
    }
    state.SetItemsProcessed(state.iterations());
}

void BuiltIn_InvertColorMatrix(benchmark::State& state) {
    ColorMatrixParameters invert;
    invert.red = {-1, 0, 0, 0};
    invert.green = {0, -1, 0, 0};
    invert.blue = {0, 0, -1, 0};
    invert.bias = {1, 1, 1, 0};
    const PixelBuffer& source = *sourceFrame();
    const Image image = colorMatrix(Image::fromPixels(source.view(), ColorSpace::sRGB), invert);
    const Renderer renderer({int(state.range(0))});
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        renderer.render(image, output.view(), {0, 0, kWidth, kHeight}, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(Plugin_InvertThroughRegistry)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Plugin_InvertNewBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BuiltIn_InvertColorMatrix)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
