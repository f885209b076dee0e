// The imaging layer on 1080p frames: a chain of five point filters, a radius-25 Gaussian blur next to
// OpenCV's, and a 33-point colour cube; every render goes from 8-bit BGRA (sRGB) to 8-bit BGRA.
// bench/imaging-vs-ffmpeg.sh runs this next to ffmpeg's eq/colorchannelmixer chain, gblur and lut3d.
//
// The benchmark argument is the number of threads a render may use (1; 2: the target machine; 0: all).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "Platform/Imaging/BlurFilters.h"
#include "Platform/Imaging/ColorFilters.h"
#include "Platform/Imaging/CubeFilters.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Renderer.h"

using namespace Platform::Imaging;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr PixelRect kBounds{0, 0, kWidth, kHeight};

// A deterministic picture with smooth ramps, fine detail and saturated areas.
const PixelBuffer& sourceFrame() {
    static const PixelBuffer frame = [] {
        PixelBuffer buffer(kWidth, kHeight, PixelFormat::bgra8);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = buffer.data() + std::ptrdiff_t(y) * buffer.bytesPerRow();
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

Image sourceImage() { return Image::fromPixels(sourceFrame().view(), ColorSpace::sRGB); }

void renderLoop(benchmark::State& state, const Image& image) {
    const Renderer renderer({int(state.range(0))});
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        renderer.render(image, output.view(), kBounds, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());  // frames
}

void Imaging_ConvertOnly(benchmark::State& state) { renderLoop(state, sourceImage()); }

// Brightness/contrast/saturation, exposure, hue, white balance and vibrance: the first four fuse into
// one colour matrix, vibrance follows in the same pass.
void Imaging_FivePointFilters(benchmark::State& state) {
    Image image = colorControls(sourceImage(), {0.05, 1.1, 1.2});
    image = exposureAdjust(image, 0.3);
    image = hueAdjust(image, 0.2);
    image = temperatureAndTint(image, {5500, 0}, {6500, 0});
    image = vibrance(image, 0.3);
    renderLoop(state, image);
}

// Five steps that do not merge: gamma, tone curve, vibrance, clamp and a colour matrix with alpha.
void Imaging_FiveNonlinearPointFilters(benchmark::State& state) {
    Image image = gammaAdjust(sourceImage(), 1.1);
    image = toneCurve(image, {{{0, 0.02}, {0.25, 0.22}, {0.5, 0.52}, {0.75, 0.8}, {1, 1}}});
    image = vibrance(image, 0.3);
    image = colorClamp(image, {0, 0, 0, 0}, {0.95, 0.95, 0.95, 1});
    ColorMatrixParameters fade;
    fade.alpha = {0, 0, 0, 0.9};
    image = colorMatrix(image, fade);
    renderLoop(state, image);
}

// The editor's blur: clamp to the extent, blur, crop back.
void Imaging_GaussianBlur25(benchmark::State& state) {
    const Image image = sourceImage();
    renderLoop(state, gaussianBlur(image.clampedToExtent(), 25).cropped(image.extent()));
}

std::vector<float> latticeOf33() {
    constexpr int n = 33;
    std::vector<float> entries;
    for (int b = 0; b < n; ++b) {
        for (int g = 0; g < n; ++g) {
            for (int r = 0; r < n; ++r) {
                const double x = r / 32.0, y = g / 32.0, z = b / 32.0;
                entries.insert(entries.end(),
                               {float(0.05 + 0.9 * std::pow(x, 0.8)), float(y * (1 - 0.3 * x) + 0.2 * z * z),
                                float(0.7 * z + 0.3 * x * y), 1.0f});
            }
        }
    }
    return entries;
}

void Imaging_ColorCube33(benchmark::State& state) {
    const auto graded = colorCube(sourceImage(), 33, DataBlob::fromFloats(latticeOf33()), ColorSpace::sRGB);
    renderLoop(state, *graded);
}

// OpenCV's GaussianBlur on the same frame: as linear float RGBA (the same work as ours) and as 8-bit.
void OpenCV_GaussianBlur25_Float(benchmark::State& state) {
    cv::setNumThreads(int(state.range(0)));
    const PixelBuffer linear =
        Renderer().render(sourceImage(), kBounds, PixelFormat::rgbaFloat, ColorSpace::extendedLinearSRGB);
    const cv::Mat input(kHeight, kWidth, CV_32FC4, const_cast<std::uint8_t*>(linear.data()));
    cv::Mat output;
    for (auto _ : state) {
        cv::GaussianBlur(input, output, cv::Size(0, 0), 25, 25, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(output.data);
    }
    state.SetItemsProcessed(state.iterations());
}

void OpenCV_GaussianBlur25_Bgra8(benchmark::State& state) {
    cv::setNumThreads(int(state.range(0)));
    const cv::Mat input(kHeight, kWidth, CV_8UC4, const_cast<std::uint8_t*>(sourceFrame().data()));
    cv::Mat output;
    for (auto _ : state) {
        cv::GaussianBlur(input, output, cv::Size(0, 0), 25, 25, cv::BORDER_REPLICATE);
        benchmark::DoNotOptimize(output.data);
    }
    state.SetItemsProcessed(state.iterations());
}

void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

BENCHMARK(Imaging_ConvertOnly)->Apply(threadCounts);
BENCHMARK(Imaging_FivePointFilters)->Apply(threadCounts);
BENCHMARK(Imaging_FiveNonlinearPointFilters)->Apply(threadCounts);
BENCHMARK(Imaging_GaussianBlur25)->Apply(threadCounts);
BENCHMARK(OpenCV_GaussianBlur25_Float)->Apply(threadCounts);
BENCHMARK(OpenCV_GaussianBlur25_Bgra8)->Apply(threadCounts);
BENCHMARK(Imaging_ColorCube33)->Apply(threadCounts);

BENCHMARK_MAIN();
