// A five-node compositor graph on 1080p frames: two inputs, the second scaled to half size and moved by a
// transform node, blurred (radius 5) by a blur node and laid over the first by a normal blend node. Each frame
// the evaluator feeds both frames into the graph and the result is rendered to 8-bit BGRA (sRGB); the argument
// is the number of render threads (1; 2: the target machine; 0: all). Beside it, the ffmpeg command line doing
// the same on two 1080p test sources with `scale`, `gblur` (σ 5) and `overlay` on two threads, and the same
// command with the second source dropped and no filters (its sources and conversion alone); each peer figure is
// per frame.
#include <benchmark/benchmark.h>

#include <string>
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

void runFfmpegPeer(benchmark::State& state, const std::string& graph) {
    const std::string source = "testsrc2=s=1920x1080:r=25:d=" + std::to_string(peerFrames / 25.0);
    double cpu = 0;
    for (auto _ : state) {
        cpu += Bench::runProgram({"ffmpeg",
                                  "-nostdin",
                                  "-v",
                                  "error",
                                  "-threads",
                                  "2",
                                  "-filter_threads",
                                  "2",
                                  "-filter_complex_threads",
                                  "2",
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  source,
                                  "-f",
                                  "lavfi",
                                  "-i",
                                  source + ",hue=h=90",
                                  "-filter_complex",
                                  graph,
                                  "-pix_fmt",
                                  "bgra",
                                  "-f",
                                  "null",
                                  "-"});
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
