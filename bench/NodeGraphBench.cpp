// A five-node compositor graph on 1080p frames: two inputs, the second scaled to half size and moved by a
// transform node, blurred (radius 5) by a blur node and laid over the first by a normal blend node. Each frame
// the evaluator feeds both frames into the graph and the result is rendered to 8-bit BGRA (sRGB); the argument
// is the number of render threads (1; 2: the target machine; 0: all). Beside it, the ffmpeg command line doing
// the same to the same two frames (raw BGRA files, each read 50 times) with `scale`, `gblur` (σ 5) and `overlay`
// on two threads, and the same command with the second input dropped and no filters (its reading and
// conversion alone); each peer figure is per frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/NodeGraph.h"
#include "EffectsEngine/NodeGraphEvaluator.h"
#include "Platform/Imaging/Renderer.h"
#include "Support/BenchProcess.h"
#include "TestPattern.h"

namespace {

using namespace Platform::Imaging;
using namespace EffectsEngine;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

Image patternFrame(double phase) {
    PixelBuffer buffer(kWidth, kHeight, PixelFormat::bgra8);
    Bench::fillTestPattern(buffer.data(), kWidth, kHeight, buffer.bytesPerRow(), phase);
    return Image::fromPixels(std::move(buffer), ColorSpace::sRGB);
}

struct FiveNodeGraph {
    NodeGraph graph{Uuid::random(), "Picture in picture"};
    std::shared_ptr<InputNode> background = std::make_shared<InputNode>(Uuid::random(), "Input 1", std::nullopt);
    std::shared_ptr<InputNode> foreground = std::make_shared<InputNode>(Uuid::random(), "Input 2", std::nullopt);

    FiveNodeGraph() {
        auto transform = std::make_shared<TransformNode>(Uuid::random(), "Transform");
        transform->scaleX = transform->scaleY = 0.5;
        transform->translateX = 960;  // before the scale: the layer lands at (480, 270)
        transform->translateY = 540;
        auto blur = std::make_shared<BlurNode>(Uuid::random(), "Blur", 5);
        auto blend = std::make_shared<BlendNode>(Uuid::random(), "Blend", CoreMediaPlus::BlendMode::normal, 1.0);
        for (const std::shared_ptr<CompositorNode>& node :
             std::vector<std::shared_ptr<CompositorNode>>{background, foreground, transform, blur, blend})
            graph.addNode(node);
        graph.connect(foreground->id(), "output", transform->id(), "input");
        graph.connect(transform->id(), "output", blur->id(), "input");
        graph.connect(background->id(), "output", blend->id(), "background");
        graph.connect(blur->id(), "output", blend->id(), "foreground");
        graph.setOutputNodeID(blend->id());
    }
};

void NodeGraph_TwoInputsTransformBlurBlend(benchmark::State& state) {
    const Image first = patternFrame(0.0), second = patternFrame(0.5);
    FiveNodeGraph five;
    NodeGraphEvaluator evaluator({int(state.range(0))});
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    std::int64_t frame = 0;
    for (auto _ : state) {
        const auto image = evaluator.evaluate(
            five.graph, {{five.background->id(), first}, {five.foreground->id(), second}}, Rational(frame++, 25));
        evaluator.renderer().render(*image, output.view(), {0, 0, kWidth, kHeight}, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void NodeGraph_ConvertOnly(benchmark::State& state) {
    const Image first = patternFrame(0.0);
    const Renderer renderer({int(state.range(0))});
    PixelBuffer output(kWidth, kHeight, PixelFormat::bgra8);
    for (auto _ : state) {
        renderer.render(first, output.view(), {0, 0, kWidth, kHeight}, ColorSpace::sRGB);
        benchmark::DoNotOptimize(output.data());
    }
    state.SetItemsProcessed(state.iterations());
}

constexpr int peerFrames = 50;

/// The two frames our graph reads, as raw BGRA files for ffmpeg, written once.
const std::pair<std::string, std::string>& peerFrameFiles() {
    static Bench::TemporaryFolder folder("orvanta-node-graph-bench");
    static const std::pair<std::string, std::string> files = [] {
        const auto write = [](const std::string& path, double phase) {
            PixelBuffer buffer(kWidth, kHeight, PixelFormat::bgra8);
            Bench::fillTestPattern(buffer.data(), kWidth, kHeight, buffer.bytesPerRow(), phase);
            std::ofstream out(path, std::ios::binary);
            for (int row = 0; row < kHeight; ++row)
                out.write(reinterpret_cast<const char*>(buffer.view().row(row)), std::streamsize(kWidth) * 4);
            return path;
        };
        return std::pair{write((folder / "first.bgra").string(), 0.0), write((folder / "second.bgra").string(), 0.5)};
    }();
    return files;
}

void runFfmpegPeer(benchmark::State& state, const std::string& graph) {
    const auto& [first, second] = peerFrameFiles();
    // Each file is one frame, read again and again: the peer composes the same two pictures as we do.
    const auto input = [](const std::string& file) {
        return std::vector<std::string>{
            "-f",        "rawvideo",   "-pix_fmt", "bgra",         "-s",
            "1920x1080", "-framerate", "25",       "-stream_loop", std::to_string(peerFrames - 1),
            "-i",        file};
    };
    double cpu = 0;
    for (auto _ : state) {
        std::vector<std::string> arguments{
            "ffmpeg", "-nostdin", "-v", "error", "-threads", "2", "-filter_threads", "2", "-filter_complex_threads",
            "2"};
        for (const auto& file : {first, second}) {
            const auto part = input(file);
            arguments.insert(arguments.end(), part.begin(), part.end());
        }
        arguments.insert(arguments.end(), {"-filter_complex", graph, "-pix_fmt", "bgra", "-f", "null", "-"});
        cpu += Bench::runProgram(arguments);
    }
    state.counters["cpu_ms_per_frame"] = cpu * 1000.0 / peerFrames / static_cast<double>(state.iterations());
    state.counters["frames"] = peerFrames;
}

void Ffmpeg_SourcesOnly(benchmark::State& state) { runFfmpegPeer(state, "[1:v]nullsink;[0:v]null"); }

void Ffmpeg_ScaleGblurOverlay(benchmark::State& state) {
    runFfmpegPeer(state, "[1:v]scale=960:540,gblur=sigma=5[layer];[0:v][layer]overlay=480:270");
}

void threadCounts(benchmark::internal::Benchmark* b) {
    b->Arg(1)->Arg(2)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
}

}  // namespace

BENCHMARK(NodeGraph_ConvertOnly)->Apply(threadCounts);
BENCHMARK(NodeGraph_TwoInputsTransformBlurBlend)->Apply(threadCounts);
BENCHMARK(Ffmpeg_SourcesOnly)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Ffmpeg_ScaleGblurOverlay)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
