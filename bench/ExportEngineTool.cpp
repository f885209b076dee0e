// export-engine: the running engine exports a timeline through its export command, as a user's export does,
// for bench/export-vs-ffmpeg-and-melt.sh to time beside the ffmpeg command line and melt.
//
//   export-engine dissolve <a.mp4> <b.mp4> <out.mp4>   A 0–30 s and B (from 2 s into its file) 30–60 s on
//                                                       one track, a 4 s cross dissolve centred on the cut
//                                                       (A's 28–32 s over B's 0–4 s), brightness +0.05 and
//                                                       saturation ×1.2 on both clips
//   export-engine plain <c.mp4> <out.mp4>               the whole of one clip, no effect
//   … --preset=<name>                                   another export preset ("prores422", "h265_1080p" …)
//   … --seconds=<n>                                     an edit of n seconds instead of 60 (dissolve: the cut at
//                                                       n / 2)
//
// Both at the project's 30 fps and 1920×1080, H.264 High through x264 "medium" at CRF 23 unless a preset is
// named, the engine's own thread counts. Prints the export's wall time in seconds (import and set-up excluded) on
// standard output. ORVANTA_VECTOR_TARGET=avx2 (or sse4, avx3) keeps the imaging kernels to that vector set.
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/TransitionInstance.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Imaging/VectorTargets.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

int usage() {
    std::fprintf(stderr,
                 "usage: export-engine dissolve <a.mp4> <b.mp4> <out.mp4>\n"
                 "       export-engine plain <c.mp4> <out.mp4>\n"
                 "       … --preset=<name> (default h264_1080p) --seconds=<n> (default 60)\n");
    return 2;
}

void addColourEffects(OrvantaAPI::OrvantaEngine& engine, const Uuid& clip) {
    auto stack = engine.effectStacks().stack(clip);
    stack->append(std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "builtin.brightness", "Brightness",
        CoreMediaPlus::ParameterValues::Map{{"brightness", ParameterValue::ofFloat(0.05)}}));
    stack->append(std::make_shared<EffectsEngine::EffectInstance>(
        Uuid::random(), "builtin.saturation", "Saturation",
        CoreMediaPlus::ParameterValues::Map{{"saturation", ParameterValue::ofFloat(1.2)}}));
}

int run(std::vector<std::string> arguments) {
    auto preset = OrvantaAPI::ExportPreset::h264_1080p;
    int seconds = 60;
    const std::string presetOption = "--preset=", secondsOption = "--seconds=";
    while (!arguments.empty() && arguments.back().starts_with("--")) {
        const std::string& option = arguments.back();
        if (option.starts_with(presetOption)) {
            const auto named = Platform::Media::exportPresetFromRawValue(option.substr(presetOption.size()));
            if (!named) return usage();
            preset = *named;
        } else if (option.starts_with(secondsOption)) {
            seconds = std::atoi(option.c_str() + secondsOption.size());
            if (seconds < 8 || seconds > 3600) return usage();
        } else {
            return usage();
        }
        arguments.pop_back();
    }
    const bool dissolve = arguments.size() == 5 && arguments[1] == "dissolve";
    const bool plain = arguments.size() == 4 && arguments[1] == "plain";
    if (!dissolve && !plain) return usage();

    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope mainScope{loop};
    auto engine = OrvantaAPI::OrvantaEngine::make(
        "Export bench", {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
    if (!loop.runUntil([&] { return engine->handlersRegistered(); })) throw std::runtime_error("engine did not start");
    auto project = engine->project();
    project.settings.frameRate = Rational(30, 1);
    engine->setProject(project);

    std::vector<fs::path> media;
    for (std::size_t i = 2; i + 1 < arguments.size(); ++i) media.push_back(fs::absolute(arguments[i]));
    const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets(media));
    engine->registerImportedAssets(records);

    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    if (dissolve) {
        const Rational half(seconds / 2, 1);
        const auto a = timeline.requestAddClip(records.at(0).id, track, Rational(0, 1), Rational(0, 1), half);
        const auto b = timeline.requestAddClip(records.at(1).id, track, half, Rational(2, 1), half + Rational(2, 1));
        if (!a || !b) throw std::runtime_error("the clips could not be placed");
        engine->transitionStore().add(EffectsEngine::TransitionInstance(
            Uuid::random(), EffectsEngine::TransitionType::crossDissolve(), Rational(4, 1), *a, *b));
        addColourEffects(*engine, *a);
        addColourEffects(*engine, *b);
    } else if (!timeline.requestAddClip(records.at(0).id, track, Rational(0, 1), Rational(0, 1),
                                        Rational(seconds, 1))) {
        throw std::runtime_error("the clip could not be placed");
    }

    engine->dispatcher().registerHandler(
        OrvantaAPI::makeExportHandler(*engine, {.speedPreset = "medium", .quality = 23}));
    const auto started = std::chrono::steady_clock::now();
    Platform::Core::runUntilComplete(
        loop,
        engine->dispatcher().dispatch(std::make_shared<OrvantaAPI::ExportCommand>(
            OrvantaAPI::ExportFields{.outputURL = fs::absolute(arguments.back()), .preset = preset})),
        30min);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    std::printf("%.3f\n", took.count());
    engine.reset();
    loop.runUntilIdle();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        Platform::Imaging::limitVectorTargetsFromEnvironment();
        return run(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "export-engine: %s\n", error.what());
        return 1;
    }
}
