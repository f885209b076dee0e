// Playback of heavy effects from the frame cache: a 1080p30 timeline of two layers, each with a Gaussian blur of
// radius 25 (the upper at opacity 0.5), played at rate 1 through the product's own wiring — the composition
// builder's player item, the player with two worker threads, the transport, and the render-configuration
// facade's background renderer filling the frame cache around the playhead. Counters: frames presented, late and
// dropped while playing the window the renderer filled (1 s), next to the same second composed live, and the
// time the renderer took to fill the window; the peer is the ffmpeg command line composing the same two blurred
// layers (`gblur` sigma 25, `overlay`), as frames per second it can make.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchProcess.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "OrvantaAPI/Facades/RenderConfigAPI.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "RenderEngine/CompositionBuilder.h"
#include "ViewerKit/TransportController.h"

namespace {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;
using RenderEngine::CompositionBuilder;

constexpr int seconds = 3;

class TwoClips {
public:
    TwoClips() : folder_("orvanta-prerender-bench") {
        for (const char* name : {"a.mp4", "b.mp4"})
            Bench::runProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                               "testsrc2=s=1920x1080:r=30:d=" + std::to_string(seconds), "-c:v", "libx264", "-preset",
                               "veryfast", "-pix_fmt", "yuv420p", (folder_ / name).string()});
    }
    std::filesystem::path path(const char* name) const { return folder_ / name; }

private:
    Bench::TemporaryFolder folder_;
};

const TwoClips& clips() {
    static const TwoClips shared;
    return shared;
}

CompositionBuilder::TrackBuildData blurredTrack(const char* file, double opacity) {
    auto stack = std::make_shared<EffectsEngine::EffectStack>();
    stack->append(std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "builtin.gaussianBlur", "Gaussian Blur",
        CoreMediaPlus::ParameterValues::Map{{"radius", CoreMediaPlus::ParameterValue::ofFloat(25)}}));
    CompositionBuilder::ClipBuildData clip;
    clip.clipID = Uuid::random();
    clip.asset = std::make_shared<const Platform::Media::MediaAsset>(clips().path(file));
    clip.sourceOut = Rational(seconds, 1);
    clip.effectStack = std::move(stack);
    clip.opacity = opacity;
    CompositionBuilder::TrackBuildData track;
    track.trackID = Uuid::random();
    track.clips = {clip};
    return track;
}

struct Playback {
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope scope{loop};
    CompositionBuilder builder;
    ViewerKit::TransportController transport;
    OrvantaAPI::RenderConfigAPI renderConfig;
    std::shared_ptr<Platform::Media::VideoOutput> output = std::make_shared<Platform::Media::VideoOutput>();
    std::shared_ptr<Platform::Media::Player> player;

    Playback() {
        renderConfig.wireBackgroundRenderer(transport, builder);
        auto item = Platform::Core::syncWait(builder.buildPlayerItem(
            {blurredTrack("a.mp4", 1.0), blurredTrack("b.mp4", 0.5)}, {}, {1920, 1080}, Rational(1, 30)));
        item->addOutput(output);
        Platform::Media::PlayerOptions options;
        options.workerThreads = 2;
        options.decoderThreads = 2;
        player = std::make_shared<Platform::Media::Player>(item, options);
        transport.setPlayer(player);
        if (!loop.runUntil([&] { return output->deliveredFrameCount() > 0; }, std::chrono::seconds(120)))
            throw std::runtime_error("no first frame");
    }

    // Plays the window (1 s) at rate 1 and reports the player's counters.
    void playOneSecond(benchmark::State& state) {
        const auto before = player->statistics();
        transport.play();
        loop.runFor(std::chrono::milliseconds(1000));
        transport.pause();
        const auto after = player->statistics();
        state.counters["presented"] = static_cast<double>(after.presentedFrames - before.presentedFrames);
        state.counters["late"] = static_cast<double>(after.lateFrames - before.lateFrames);
        state.counters["dropped"] = static_cast<double>(after.droppedFrames - before.droppedFrames);
        state.counters["cacheHits"] = static_cast<double>(renderConfig.frameCacheStatistics().hits);
    }
};

void BlurredLayers_PlayFromFilledCache(benchmark::State& state) {
    clips();
    for (auto _ : state) {
        Playback playback;
        const auto start = std::chrono::steady_clock::now();
        playback.renderConfig.startBackgroundRendering();
        // The window around the playhead at 0: the frames 0 … 30.
        if (!playback.loop.runUntil([&] { return playback.renderConfig.frameCacheEntryCount() >= 31; },
                                    std::chrono::seconds(600)))
            state.SkipWithError("the window was not filled");
        state.counters["fillSeconds"] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        playback.playOneSecond(state);
    }
}
BENCHMARK(BlurredLayers_PlayFromFilledCache)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BlurredLayers_PlayComposedLive(benchmark::State& state) {
    clips();
    for (auto _ : state) {
        Playback playback;
        playback.playOneSecond(state);
    }
}
BENCHMARK(BlurredLayers_PlayComposedLive)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The peer composing the same second: how many frames per second it makes (30 are needed to play live).
void BlurredLayers_FfmpegComposes(benchmark::State& state) {
    clips();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        Bench::runProgram(
            {"ffmpeg", "-v", "error", "-i", clips().path("a.mp4").string(), "-i", clips().path("b.mp4").string(),
             "-filter_complex",
             "[0:v]gblur=sigma=25[a];[1:v]gblur=sigma=25,format=yuva420p,colorchannelmixer=aa=0.5[b];[a][b]overlay",
             "-frames:v", "31", "-f", "null", "-"});
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["framesPerSecond"] = 31 / elapsed;
    }
}
BENCHMARK(BlurredLayers_FfmpegComposes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
