// How soon the paused program viewer shows an edited effect parameter, next to a seek of the same player in
// the same run. A headless engine holds one 1920×1080, 24 fps H.264 clip of 20 s (made with the ffmpeg command
// line at the start, one key frame every 2 s) under one effect; its program player feeds a `VideoOutput` the
// way the window's program surface does, and the pre-renderer runs or not (the window runs it unless told
// otherwise). Each benchmark alternates, paused:
//   - edit: the effect's parameter set to a value it never had through the effects facade, as the inspector
//     sends it (one "effects.setParameter" command, not awaited), until the output receives a picture other
//     than the one it showed (the player on screen composing the playhead's frame again);
//   - seek: the transport's seek to a time no frame was composed for at the present value, until the output
//     receives that time's picture (a decode from the key frame before it, then the same compose).
// Counters: min, median and max of each in milliseconds, the ratio of the medians, and the players built
// during the edits (none: the player on screen composes the edit). ORVANTA_EFFECT_EDIT_REPS sets the number of
// alternations (7 unless told, after one untimed pair).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/RenderConfigAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "RenderEngine/BackgroundRenderer.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using Clock = std::chrono::steady_clock;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

Platform::Core::RunLoop mainLoop;
const Platform::Core::MainExecutorScope mainExecutor(mainLoop);

constexpr auto patience = std::chrono::minutes(5);
constexpr int clipSeconds = 20;
// Quiet: less than a tenth of one CPU used over the spell.
constexpr auto quietSpell = std::chrono::milliseconds(100);
constexpr double quietCpuSeconds = 0.01;

template <typename T>
T complete(Platform::Core::Task<T> task) {
    return Platform::Core::runUntilComplete(mainLoop, std::move(task), patience);
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The clip, imported once for every benchmark.
struct Movie {
    Bench::TemporaryFolder folder{"orvanta-effect-edit-bench"};
    std::vector<MediaManager::ImportedAsset> records;

    Movie() {
        const auto file = folder / "testsrc2-1080p24.mp4";
        Bench::runProgram({"ffmpeg",      "-nostdin", "-v",
                           "error",       "-y",       "-f",
                           "lavfi",       "-i",       "testsrc2=s=1920x1080:r=24:d=" + std::to_string(clipSeconds),
                           "-c:v",        "libx264",  "-preset",
                           "veryfast",    "-g",       "48",
                           "-keyint_min", "48",       "-sc_threshold",
                           "0",           "-pix_fmt", "yuv420p",
                           file.string()});
        records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({file}));
    }
};

const Movie& movie() {
    static const Movie shared;
    return shared;
}

/// The effect under test and the values its parameter takes, all different and all shown apart.
struct EffectCase {
    const char* pluginID;
    const char* name;
    const char* parameter;
    double first;
    double step;
};

constexpr EffectCase colourCase{"builtin.colorControls", "Color Controls", "saturation", 0.5, 0.05};
constexpr EffectCase blurCase{"builtin.gaussianBlur", "Gaussian Blur", "radius", 16.0, 0.5};

/// Seek targets in the clip, between key frames (12 to 42 frames after the one before them) and each more
/// than 3 s from the one before, outside the window the pre-renderer fills around the previous playhead.
const std::vector<Rational> seekTargets = {Rational(45, 4), Rational(9, 2),  Rational(67, 4), Rational(29, 4),
                                           Rational(29, 2), Rational(3, 2),  Rational(37, 2), Rational(39, 4),
                                           Rational(21, 4), Rational(31, 2), Rational(7, 4),  Rational(51, 4)};

/// A cheap fingerprint of a picture: 64 rows spread over the frame, the first `width` bytes of each of the
/// first plane (luma, or the left of a packed row). Two pictures of different content differ in it.
std::uint64_t fingerprint(const Platform::Media::VideoFrame& frame) {
    std::uint64_t hash = 1469598103934665603ull;
    const auto& plane = frame.plane(0);
    for (int i = 0; i < 64; ++i) {
        const int y = frame.height() * i / 64;
        const std::uint8_t* row = plane.data + static_cast<std::ptrdiff_t>(y) * plane.stride;
        for (int x = 0; x < frame.width(); ++x) hash = (hash ^ row[x]) * 1099511628211ull;
    }
    return hash;
}

Platform::Core::Task<> sendParameter(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, Uuid clip, Uuid effect,
                                     std::string parameter, double value, std::shared_ptr<bool> refused) {
    const auto result =
        co_await engine->effects().setParameter(clip, effect, std::move(parameter), ParameterValue::ofFloat(value));
    *refused = result.isFailure();
}

/// The engine with the clip under its effect, the program player paused and an output on it.
class PausedProgram {
public:
    PausedProgram(const EffectCase& effectCase, bool prerender) : effectCase_(effectCase) {
        engine_ = OrvantaAPI::OrvantaEngine::make("Effect edit",
                                                  {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink,
                                                   .newProjectFrameRate = [] { return Rational(24, 1); }});
        if (!mainLoop.runUntil([&] { return engine_->handlersRegistered(); }, patience))
            throw std::runtime_error("the engine did not start");
        engine_->registerImportedAssets(movie().records);
        auto& timeline = OrvantaAPI::liveTimeline(*engine_);
        const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        const auto clip = timeline.requestAddClip(movie().records.at(0).id, track, Rational(0, 1), Rational(0, 1),
                                                  Rational(clipSeconds, 1));
        if (!clip) throw std::runtime_error("the clip was refused");
        clip_ = *clip;
        if (complete(engine_->effects().addEffect(clip_, effectCase.pluginID, effectCase.name, &effect_)).isFailure())
            throw std::runtime_error("the effect was refused");
        if (prerender) engine_->renderConfig().startBackgroundRendering();
        complete(engine_->rebuildPlaybackComposition());
        settle();
        if (!show([&] { spawnSeek(Rational(5, 2)); })) throw std::runtime_error("no first picture");
    }
    ~PausedProgram() {
        if (const auto item = currentItem()) item->removeOutput(*output_);
        engine_.reset();
        mainLoop.runUntilIdle();
    }

    /// Milliseconds from sending a new value of the parameter until its picture reaches the output.
    double timeEdit() {
        const double value = effectCase_.first + effectCase_.step * static_cast<double>(edits_++);
        auto refused = std::make_shared<bool>(false);
        const auto started = Clock::now();
        const bool shown = show([&] {
            Platform::Core::spawn(Platform::Core::mainExecutor(),
                                  sendParameter(engine_, clip_, effect_, effectCase_.parameter, value, refused));
        });
        const double elapsed = millisecondsSince(started);
        if (*refused) throw std::runtime_error("the parameter was refused");
        if (!shown) throw std::runtime_error("the edit was not shown");
        return elapsed;
    }

    /// Milliseconds from the transport's seek to the next target until its picture reaches the output.
    double timeSeek() {
        const Rational target = seekTargets.at(seeks_++ % seekTargets.size());
        const auto started = Clock::now();
        if (!show([&] { spawnSeek(target); })) throw std::runtime_error("the seek was not shown");
        return millisecondsSince(started);
    }

    std::uint64_t playersBuilt() const { return engine_->playbackRebuildCount(); }

    /// Waits until nothing more is under way: no rebuild, no pre-render pass, and the process quiet (the paused
    /// player has composed the frames it makes ahead of the playhead).
    void settle() {
        mainLoop.runUntilIdle();
        auto& prerenderer = engine_->renderConfig().backgroundRenderer();
        if (!mainLoop.runUntil([&] { return !engine_->playbackRebuildPending() && !prerenderer.isBusy(); }, patience))
            throw std::runtime_error("the program player did not settle");
        const auto quietBy = Clock::now() + patience;
        for (double before = Bench::processCpuSeconds();;) {
            mainLoop.runFor(quietSpell);
            const double after = Bench::processCpuSeconds();
            if (after - before < quietCpuSeconds) break;
            if (Clock::now() > quietBy) throw std::runtime_error("the program player did not go quiet");
            before = after;
        }
        attach();
    }

private:
    std::shared_ptr<Platform::Media::PlayerItem> currentItem() const {
        const auto& target = engine_->transport().currentPlayer();
        const auto player = target ? target->mediaPlayer() : nullptr;
        return player ? player->currentItem() : nullptr;
    }
    // As the window's program surface: the output goes on whatever item the program player has.
    void attach() {
        if (const auto item = currentItem(); item && !item->hasOutput(*output_)) item->addOutput(output_);
    }
    void spawnSeek(const Rational& time) {
        Platform::Core::spawn(Platform::Core::mainExecutor(), engine_->transport().seek(time));
    }
    /// Runs `action`, then the loop until the output receives a picture other than the one it held.
    template <typename Action>
    bool show(Action action) {
        const auto before = output_->latestFrame();
        const std::optional<std::uint64_t> shownPrint = before ? std::optional(fingerprint(*before)) : std::nullopt;
        std::uint64_t seen = output_->deliveredFrameCount();
        action();
        return mainLoop.runUntil(
            [&] {
                const std::uint64_t delivered = output_->deliveredFrameCount();
                if (delivered == seen) return false;
                seen = delivered;
                const auto frame = output_->latestFrame();
                return frame && fingerprint(*frame) != shownPrint;
            },
            patience);
    }

    const EffectCase& effectCase_;
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::shared_ptr<Platform::Media::VideoOutput> output_ = std::make_shared<Platform::Media::VideoOutput>();
    Uuid clip_, effect_;
    std::size_t edits_ = 0, seeks_ = 0;
};

struct Spread {
    double min = 0, median = 0, max = 0;
};

Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median, values.back()};
}

int repetitions() {
    const char* chosen = std::getenv("ORVANTA_EFFECT_EDIT_REPS");
    return chosen ? std::max(1, std::atoi(chosen)) : 7;
}

void editAgainstSeek(benchmark::State& state, const EffectCase& effectCase, bool prerender) {
    movie();
    for (auto _ : state) {
        try {
            PausedProgram program(effectCase, prerender);
            // One untimed pair: the first compose of an effect sets up what later ones reuse.
            program.timeSeek();
            program.settle();
            program.timeEdit();
            program.settle();
            std::vector<double> edits, seeks;
            std::uint64_t playersDuringEdits = 0;
            for (int i = 0; i < repetitions(); ++i) {
                seeks.push_back(program.timeSeek());
                program.settle();
                const auto players = program.playersBuilt();
                edits.push_back(program.timeEdit());
                program.settle();
                playersDuringEdits += program.playersBuilt() - players;
            }
            const Spread edit = spreadOf(edits), seek = spreadOf(seeks);
            state.SetIterationTime(edit.median / 1000);
            state.counters["editMinMs"] = edit.min;
            state.counters["editMedianMs"] = edit.median;
            state.counters["editMaxMs"] = edit.max;
            state.counters["seekMinMs"] = seek.min;
            state.counters["seekMedianMs"] = seek.median;
            state.counters["seekMaxMs"] = seek.max;
            state.counters["editPerSeek"] = edit.median / seek.median;
            state.counters["playersBuilt"] = static_cast<double>(playersDuringEdits);
        } catch (const std::exception& error) {
            state.SkipWithError(error.what());
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const auto add = [](const char* name, const EffectCase& effectCase, bool prerender) {
        benchmark::RegisterBenchmark(
            name, [&effectCase, prerender](benchmark::State& state) { editAgainstSeek(state, effectCase, prerender); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    };
    add("ColourEdit_AgainstSeek", colourCase, false);
    add("ColourEdit_AgainstSeek_PreRendering", colourCase, true);
    add("BlurEdit_AgainstSeek", blurCase, false);
    add("BlurEdit_AgainstSeek_PreRendering", blurCase, true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
