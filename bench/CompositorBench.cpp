// The video compositor alone at 1080p, on the two roads the product calls it on: the player's (decoded 8-bit 4:2:0
// sources read in place, composed into 8-bit BGRA for the display) and the export's (the same sources composed
// straight into 8-bit 4:2:0 for the encoder). 2 and 4 layers with 0, 3 and 6 effects on each layer; every layer above
// the bottom one has opacity 0.8, so each is blended. Source conversion, effects, opacity, blending and the render
// are included; decoding is not.
//
// Peer, same sources: ffmpeg's leanest ordinary graph for the same layering — the same decoded frames as raw 4:2:0,
// held in memory by `loop`, stacked by a chain of `blend=all_mode=normal:all_opacity=0.8` (one `eq` per layer for the
// first three effects), `format=bgra` at the end on the player's road — into the null muxer, its filters on as many
// threads as our renders use (one per CPU the process may use); a run is refused unless ffmpeg put out every frame.
//
// Arguments: layers, effects per layer, road (0 the player's, 1 the export's). Counters: `fps`, and `cpu_ms`, the
// CPU time per frame of the whole process (every thread) — for ffmpeg, that of a run of 1 + kPeerFrames frames less
// that of a run of 1 frame, over kPeerFrames, so its start-up is not counted. bench/compositing-vs-ffmpeg.sh runs both
// pinned to two CPUs, alternating. ORVANTA_VECTOR_TARGET=avx2 (or sse4, avx3) keeps our kernels to that vector set,
// the road of processors without the wider ones; the context's `vector_target` names the widest set used.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "BenchProcess.h"
#include "Platform/Core/SystemProcessors.h"
#include "TestPattern.h"
#include "Platform/Media/FrameConverter.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "RenderEngine/CompositorInstruction.h"
#include "Platform/Imaging/VectorTargets.h"
#include "RenderEngine/VideoCompositor.h"

namespace {

using namespace RenderEngine;
using CoreMediaPlus::ParameterValue;
using Platform::Core::MediaTime;
using Platform::Media::VideoFrame;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kMaxLayers = 4;
constexpr int kPeerFrames = 300;

// CPU seconds (user + system) used so far by this process's threads, or by its finished children.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The picture of layer `layer` as a decoder gives it: BT.709 limited-range 4:2:0, a pattern with ramps and fine
// detail that differs from layer to layer.
VideoFrame decodedFrame(int layer) {
    VideoFrame pattern = VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, kWidth, kHeight);
    Bench::fillTestPattern(pattern.mutableData(0), kWidth, kHeight, pattern.plane(0).stride, layer * 0.7);
    Platform::Media::FrameConverter converter;
    const Platform::Media::ColorDescription bt709{
        Platform::Media::YCbCrMatrix::bt709, Platform::Media::ColorRange::limited,
        Platform::Media::ColorPrimaries::bt709, Platform::Media::TransferFunction::bt709};
    VideoFrame frame = converter.convert(pattern, Platform::Media::PixelFormat::yuv420p, kWidth, kHeight, bt709);
    frame.color = bt709;
    frame.duration = MediaTime(1, 30);
    return frame;
}

const std::vector<VideoFrame>& sourceFrames() {
    static const std::vector<VideoFrame> frames = [] {
        std::vector<VideoFrame> made;
        for (int i = 0; i < kMaxLayers; ++i) made.push_back(decodedFrame(i));
        return made;
    }();
    return frames;
}

// Colour effects of the catalogue, in the order layers take them.
std::shared_ptr<EffectsEngine::EffectStack> effectStack(int count) {
    const std::pair<const char*, CoreMediaPlus::ParameterValues::Map> effects[] = {
        {"builtin.brightness", {{"brightness", ParameterValue::ofFloat(0.05)}}},
        {"builtin.contrast", {{"contrast", ParameterValue::ofFloat(1.1)}}},
        {"builtin.saturation", {{"saturation", ParameterValue::ofFloat(1.2)}}},
        {"builtin.exposure", {{"ev", ParameterValue::ofFloat(0.3)}}},
        {"builtin.gamma", {{"gamma", ParameterValue::ofFloat(1.1)}}},
        {"builtin.hueAdjust", {{"angle", ParameterValue::ofFloat(0.2)}}},
    };
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    for (int i = 0; i < count; ++i)
        stack->append(std::make_shared<EffectsEngine::EffectInstance>(Platform::Core::Uuid::random(), effects[i].first,
                                                                      "effect", effects[i].second));
    return stack;
}

void composeFrames(benchmark::State& state) {
    const int layers = int(state.range(0));
    const int effects = int(state.range(1));
    const bool forEncoder = state.range(2) == 1;
    std::vector<LayerInstruction> layerInstructions;
    std::vector<Platform::Media::CompositionTrackID> trackIDs;
    Platform::Media::VideoCompositionRequest request;
    for (int i = 0; i < layers; ++i) {
        const int track = i + 1;
        layerInstructions.push_back({track, Platform::Core::Uuid::random(), i == 0 ? 1.0 : 0.8,
                                     CoreMediaPlus::BlendMode::normal, effectStack(effects),
                                     CoreMediaPlus::Rational::zero()});
        trackIDs.push_back(track);
        request.sourceFrames.emplace_back(track, sourceFrames()[std::size_t(i)]);
    }
    request.instruction = std::make_shared<CompositorInstruction>(
        Platform::Media::MediaTimeRange{MediaTime(0, 1), MediaTime(100, 1)}, trackIDs, layerInstructions);
    request.sourceTrackIDs = trackIDs;
    request.renderWidth = kWidth;
    request.renderHeight = kHeight;
    request.frameDuration = MediaTime(1, 30);
    // The player asks for the configuration's output (8-bit BGRA); the export for its encoder's layout.
    if (forEncoder) request.preferredOutputFormat = Platform::Media::PixelFormat::yuv420p;
    VideoCompositor compositor;
    std::int64_t frame = 0;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        request.compositionTime = MediaTime(frame++, 30);
        benchmark::DoNotOptimize(compositor.compose(request));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] = (cpuSeconds(RUSAGE_SELF) - cpuBefore) * 1000 / double(state.iterations());
}

// The layers' frames as raw 4:2:0 files in a folder of their own, written once; the folder goes at exit.
const std::filesystem::path& rawSourceFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-compositor-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        const std::filesystem::path made(pattern);
        for (int i = 0; i < kMaxLayers; ++i) {
            const VideoFrame& frame = sourceFrames()[std::size_t(i)];
            std::ofstream out(made / ("layer" + std::to_string(i) + ".yuv"), std::ios::binary);
            for (int plane = 0; plane < 3; ++plane) {
                const int width = plane == 0 ? kWidth : kWidth / 2, height = plane == 0 ? kHeight : kHeight / 2;
                for (int y = 0; y < height; ++y)
                    out.write(reinterpret_cast<const char*>(frame.plane(plane).data + y * frame.plane(plane).stride),
                              width);
            }
        }
        // Kept apart from `folder`, which is destroyed before functions registered during its making run.
        static const std::string* const removed = new std::string(made.string());
        std::atexit([] { std::filesystem::remove_all(*removed); });
        return made;
    }();
    return folder;
}

// Where each ffmpeg run says how many frames it put out.
std::filesystem::path peerProgressFile() { return rawSourceFolder() / "progress.txt"; }

// ffmpeg stacking `layers` raw 4:2:0 layers over `frames` frames: each layer's frame read once and repeated by
// `loop`, the first three effects as one `eq` per layer, each upper layer blended at 0.8 over the stack below it.
std::string peerCommand(int layers, int effects, bool forEncoder, int frames) {
    const std::string input = " -f rawvideo -pix_fmt yuv420p -s " + std::to_string(kWidth) + "x" +
                              std::to_string(kHeight) + " -r 30 -i " + rawSourceFolder().string() + "/layer";
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -filter_complex_threads " +
                          std::to_string(Platform::Core::usableProcessorCount()) + " -progress " +
                          peerProgressFile().string();
    for (int i = 0; i < layers; ++i) command += input + std::to_string(i) + ".yuv";
    const char* eq[] = {"brightness=0.05", "contrast=1.1", "saturation=1.2"};
    std::string effectFilter;
    for (int e = 0; e < std::min(effects, 3); ++e)
        effectFilter += (effectFilter.empty() ? ",eq=" : ":") + std::string(eq[e]);
    std::string graph;
    for (int i = 0; i < layers; ++i)
        graph += "[" + std::to_string(i) + ":v]loop=loop=" + std::to_string(frames - 1) + ":size=1" + effectFilter +
                 "[l" + std::to_string(i) + "];";
    std::string below = "[l0]";
    for (int i = 1; i < layers; ++i) {
        // blend's first input is the top layer.
        const std::string out = i + 1 < layers ? "[s" + std::to_string(i) + "];" : "";
        graph += "[l" + std::to_string(i) + "]" + below + "blend=all_mode=normal:all_opacity=0.8" +
                 (i + 1 < layers || forEncoder ? "" : ",format=bgra") + out;
        below = "[s" + std::to_string(i) + "]";
    }
    return command + " -filter_complex '" + graph + "' -f null -";
}

// CPU seconds of one run of `command` (every thread of the process), which must put out `frames` frames.
double childCpuSeconds(const std::string& command, int frames, benchmark::State& state) {
    const double before = cpuSeconds(RUSAGE_CHILDREN);
    if (std::system(command.c_str()) != 0) state.SkipWithError("ffmpeg failed");
    else if (Bench::ffmpegFramesPutOut(peerProgressFile()) != frames)
        state.SkipWithError("ffmpeg put out another number of frames than were timed");
    return cpuSeconds(RUSAGE_CHILDREN) - before;
}

void ffmpegBlend(benchmark::State& state) {
    const int layers = int(state.range(0)), effects = int(state.range(1));
    const bool forEncoder = state.range(2) == 1;
    const std::string start = peerCommand(layers, effects, forEncoder, 1);
    const std::string run = peerCommand(layers, effects, forEncoder, 1 + kPeerFrames);
    double perFrame = 0;
    for (auto _ : state) {
        const double startOnly = childCpuSeconds(start, 1, state);
        perFrame += (childCpuSeconds(run, 1 + kPeerFrames, state) - startOnly) / kPeerFrames;
    }
    state.counters["cpu_ms"] = perFrame * 1000 / double(state.iterations());
}

void roadsLayersAndEffects(benchmark::internal::Benchmark* benchmark) {
    for (int road : {0, 1})
        for (int layers : {2, 4})
            for (int effects : {0, 3, 6}) benchmark->Args({layers, effects, road});
}

// ffmpeg's eq has the first three effects only.
void peerRoadsLayersAndEffects(benchmark::internal::Benchmark* benchmark) {
    for (int road : {0, 1})
        for (int layers : {2, 4})
            for (int effects : {0, 3}) benchmark->Args({layers, effects, road});
}

}  // namespace

BENCHMARK(composeFrames)->Apply(roadsLayersAndEffects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegBlend)->Apply(peerRoadsLayersAndEffects)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    try {
        Platform::Imaging::limitVectorTargetsFromEnvironment();
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "CompositorBench: %s\n", error.what());
        return 1;
    }
    benchmark::AddCustomContext("vector_target", Platform::Imaging::widestVectorTarget());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
