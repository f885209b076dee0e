// The video compositor alone at 1080p: frames per second for 2 and 4 layers with 0, 3 and 6 effects on
// each layer, from 8-bit BGRA source frames to an 8-bit BGRA composed frame (source conversion, effects,
// opacity, blending and the render included; decoding not). Every layer above the bottom one has opacity
// 0.8, so each is blended. Next to it, in the same run, ffmpeg's filter graph does the same work on the same
// number of 1080p layers (flat colour sources): `eq`/`hue` filters per layer, `colorchannelmixer` for the opacity and
// `overlay` for the stacking, into the null muxer.
//
// Arguments: layers, effects per layer, and for ours the road: 0 the player's (BGRA in and out), 1 the
// export's (decoded 4:2:0 sources read in place, the frame composed straight into 4:2:0 for the encoder).
// Counters: `fps`, and `cpu_ms`, the CPU time of the whole process (every thread) per frame — for ffmpeg
// that of its process, start included. Run pinned to two cores with `taskset -c 0,1` for the playback
// target (30 frames per second).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/resource.h>

#include "TestPattern.h"
#include "Platform/Media/FrameConverter.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/VideoCompositor.h"

namespace {

using namespace RenderEngine;
using CoreMediaPlus::ParameterValue;
using Platform::Core::MediaTime;
using Platform::Media::VideoFrame;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPeerFrames = 60;

// A picture with ramps and fine detail; `phase` makes the layers differ.
VideoFrame makeFrame(double phase) {
    VideoFrame frame = VideoFrame::allocate(Platform::Media::PixelFormat::bgra8, kWidth, kHeight);
    Bench::fillTestPattern(frame.mutableData(0), kWidth, kHeight, frame.plane(0).stride, phase);
    return frame;
}

// CPU seconds (user + system) used so far by this process's threads, or by its finished children.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The picture as a decoder gives it: BT.709 limited-range 4:2:0.
VideoFrame decodedFrame(double phase) {
    Platform::Media::FrameConverter converter;
    const Platform::Media::ColorDescription bt709{
        Platform::Media::YCbCrMatrix::bt709, Platform::Media::ColorRange::limited,
        Platform::Media::ColorPrimaries::bt709, Platform::Media::TransferFunction::bt709};
    VideoFrame frame =
        converter.convert(makeFrame(phase), Platform::Media::PixelFormat::yuv420p, kWidth, kHeight, bt709);
    frame.color = bt709;
    frame.duration = MediaTime(1, 30);
    return frame;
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
        request.sourceFrames.emplace_back(track, forEncoder ? decodedFrame(i * 0.7) : makeFrame(i * 0.7));
    }
    request.instruction = std::make_shared<CompositorInstruction>(
        Platform::Media::MediaTimeRange{MediaTime(0, 1), MediaTime(100, 1)}, trackIDs, layerInstructions);
    request.sourceTrackIDs = trackIDs;
    request.renderWidth = kWidth;
    request.renderHeight = kHeight;
    request.frameDuration = MediaTime(1, 30);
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

// The same layer stack as an ffmpeg filter graph, timed as one process run over kPeerFrames frames.
std::string peerCommand(int layers, int effects) {
    const char* filters[] = {"eq=brightness=0.05", "eq=contrast=1.1", "eq=saturation=1.2",
                             "eq=gamma=1.1",       "eq=gamma_r=1.05", "hue=h=11"};
    std::string command = "ffmpeg -nostdin -hide_banner -loglevel error";
    for (int i = 0; i < layers; ++i)
        // A flat source costs ffmpeg next to nothing to make, like our ready-made frames.
        command += " -f lavfi -i color=c=0x" + std::to_string(305070 + 101010 * i) + ":s=" + std::to_string(kWidth) +
                   "x" + std::to_string(kHeight) + ":r=30:d=" + std::to_string(kPeerFrames / 30.0) + ",format=rgba";
    std::string graph;
    for (int i = 0; i < layers; ++i) {
        graph += "[" + std::to_string(i) + ":v]";
        std::string chain;
        for (int e = 0; e < effects; ++e) chain += (chain.empty() ? "" : ",") + std::string(filters[e]);
        if (i > 0) chain += (chain.empty() ? "" : ",") + std::string("format=rgba,colorchannelmixer=aa=0.8");
        graph += (chain.empty() ? "null" : chain) + "[l" + std::to_string(i) + "];";
    }
    std::string below = "[l0]";
    for (int i = 1; i < layers; ++i) {
        const std::string out = "[s" + std::to_string(i) + "]";
        graph += below + "[l" + std::to_string(i) + "]overlay=format=auto" + out + (i + 1 < layers ? ";" : "");
        below = out;
    }
    return command + " -filter_complex '" + graph + "' -map '" + below + "' -f null -";
}

void ffmpegFilterGraph(benchmark::State& state) {
    const std::string command = peerCommand(int(state.range(0)), int(state.range(1)));
    const double cpuBefore = cpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("ffmpeg failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * kPeerFrames, benchmark::Counter::kIsRate);
    state.counters["cpu_ms"] =
        (cpuSeconds(RUSAGE_CHILDREN) - cpuBefore) * 1000 / (double(state.iterations()) * kPeerFrames);
}

void layerAndEffectCounts(benchmark::internal::Benchmark* benchmark) {
    for (int layers : {2, 4})
        for (int effects : {0, 3, 6}) benchmark->Args({layers, effects});
}

void roadsLayersAndEffects(benchmark::internal::Benchmark* benchmark) {
    for (int road : {0, 1})
        for (int layers : {2, 4})
            for (int effects : {0, 3, 6}) benchmark->Args({layers, effects, road});
}

}  // namespace

BENCHMARK(composeFrames)->Apply(roadsLayersAndEffects)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ffmpegFilterGraph)
    ->Apply(layerAndEffectCounts)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(2);

BENCHMARK_MAIN();
