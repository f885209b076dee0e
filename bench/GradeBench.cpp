// One 1080p frame through a three-node grade — colour wheels, channel curves and a 33-point 3D LUT in one
// serial node — as the compositor applies a clip's grade: an 8-bit BGRA (sRGB) picture → working space →
// grade → 8-bit BGRA. The grade is built afresh every frame, as a compositor snapshot is used.
// The argument is the number of render threads (1; 2: the target machine; 0: all). Beside it, the ffmpeg command
// line grading 1080p frames of its own test source with `colorbalance,curves,lut3d` and the same 33-point cube on
// two threads, and the same command without the filters (what its source and conversion cost alone); each peer
// figure is per frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>

#include "EffectsEngine/ColorGradingGraph.h"
#include "EffectsEngine/LUTEffect.h"
#include "Platform/Imaging/Renderer.h"
#include "Support/BenchProcess.h"
#include "TestPattern.h"

namespace {

using namespace Platform::Imaging;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using Platform::Core::Uuid;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

const Image& sourceImage() {
    static const Image image = [] {
        PixelBuffer buffer(kWidth, kHeight, PixelFormat::bgra8);
        Bench::fillTestPattern(buffer.data(), kWidth, kHeight, buffer.bytesPerRow(), 0.0);
        return Image::fromPixels(std::move(buffer), ColorSpace::sRGB);
    }();
    return image;
}

/// A 33-point cube with channel crosstalk (a warm look), as a LUT file would give.
std::shared_ptr<const EffectsEngine::LUTEffect> lookLUT() {
    EffectsEngine::LUTData lut;
    lut.size = 33;
    for (int b = 0; b < 33; ++b)
        for (int g = 0; g < 33; ++g)
            for (int r = 0; r < 33; ++r) {
                const float fr = r / 32.0f, fg = g / 32.0f, fb = b / 32.0f;
                lut.entries.push_back(
                    {std::min(1.0f, 0.9f * fr + 0.1f * fg + 0.03f), 0.05f * fr + 0.9f * fg, 0.85f * fb + 0.1f * fg});
            }
    return std::make_shared<const EffectsEngine::LUTEffect>(std::move(lut));
}

EffectsEngine::ColorGradingGraph threeNodeGrade() {
    ParameterValues wheels;
    wheels.set("liftR", ParameterValue::ofFloat(0.02));
    wheels.set("gammaG", ParameterValue::ofFloat(1.1));
    wheels.set("gainB", ParameterValue::ofFloat(0.9));
    ParameterValues curves;
    curves.set("redP1", ParameterValue::ofPoint(0.25, 0.3));
    curves.set("blueP3", ParameterValue::ofPoint(0.75, 0.7));
    static const auto lut = lookLUT();
    return EffectsEngine::ColorGradingGraph::serialPipeline(
        "Root", {std::make_shared<EffectsEngine::ColorWheelNode>(Uuid::random(), "Color Wheels", true, wheels),
                 std::make_shared<EffectsEngine::CurvesNode>(Uuid::random(), "Curves", true, curves),
                 EffectsEngine::FilterNode::forLUT(Uuid::random(), "Look", true, lut)});
}

void Grade_WheelsCurvesLUT(benchmark::State& state) {
    const Renderer renderer({int(state.range(0))});
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        const auto graph = threeNodeGrade();
        renderer.render(graph.process(sourceImage()), output.view(), {0, 0, kWidth, kHeight}, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void Grade_ConvertOnly(benchmark::State& state) {
    const Renderer renderer({int(state.range(0))});
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        renderer.render(sourceImage(), output.view(), {0, 0, kWidth, kHeight}, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

// The look LUT as a .cube file for ffmpeg, written once.
const std::string& lookCubeFile() {
    static Bench::TemporaryFolder folder("orvanta-grade-bench");
    static const std::string path = [] {
        const std::string file = (folder.path() / "look.cube").string();
        std::ofstream out(file);
        const auto lut = lookLUT();
        out << "LUT_3D_SIZE " << lut->lutData().size << "\n";
        for (const auto& entry : lut->lutData().entries) out << entry.r << ' ' << entry.g << ' ' << entry.b << '\n';
        return file;
    }();
    return path;
}

constexpr int peerFrames = 50;

void runFfmpegPeer(benchmark::State& state, const std::string& filters) {
    const std::string source = "testsrc2=s=1920x1080:r=25:d=" + std::to_string(peerFrames / 25.0);
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::string> arguments{"ffmpeg",          "-nostdin", "-v", "error", "-threads", "2",
                                           "-filter_threads", "2",        "-f", "lavfi", "-i",       source};
        if (!filters.empty()) arguments.insert(arguments.end(), {"-vf", filters});
        arguments.insert(arguments.end(), {"-pix_fmt", "bgra", "-f", "null", "-"});
        cpu += Bench::runProgram(arguments);
    }
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / peerFrames / static_cast<double>(state.iterations());
    state.counters["frames"] = peerFrames;
}

void Ffmpeg_SourceOnly(benchmark::State& state) { runFfmpegPeer(state, ""); }

void Ffmpeg_ColorbalanceCurvesLut3d(benchmark::State& state) {
    runFfmpegPeer(state,
                  "colorbalance=rs=0.02:gm=0.05:bh=-0.05,curves=red='0/0 0.25/0.3 1/1':blue='0/0 0.75/0.7 1/1',"
                  "lut3d=file=" +
                      lookCubeFile());
}

void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

BENCHMARK(Grade_ConvertOnly)->Apply(threadCounts);
BENCHMARK(Grade_WheelsCurvesLUT)->Apply(threadCounts);
BENCHMARK(Ffmpeg_SourceOnly)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ffmpeg_ColorbalanceCurvesLut3d)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
