// The editor at scale: timelines of 1,000, 10,000 and 100,000 clips (20 video tracks of one-second
// clips cut back to back from two short media files, a cross dissolve at every tenth cut; or the same clips on
// 2 tracks, so that each track holds ten times as many) built in a headless engine, and for each size and
// layout (the benchmarks' second argument is the track count):
//   - Build: adding the clips to the engine's timeline;
//   - FullRebuild: one rebuild of the program player (build records, composition, instructions);
//   - IncrementalRebuild: the same after a split, reusing the previous build (the program player's way);
//   - Split, InsertRipple, RippleDelete, Move, Undo, UndoRippleDelete: one dispatched edit through the editing
//     facade (RippleDelete: the middle clip of the first track, closing its gap; Move: the middle clip of the
//     first track to the end of the second; Undo: the undo of an insert; UndoRippleDelete: the undo of a ripple
//     delete);
//   - BladeSeries: ten blade-alls one after the other through the editing facade at the next ten clip middles of
//     the first track (a script blading every clip), each awaited as a script awaits its request; the time is
//     per blade-all (all tracks cut), and the ten are undone, untimed;
//   - BladeRoad (last, on timelines of its own): the layout's tracks each hold one long clip, cut by a blade-all at
//     every second through the editing facade until the size is reached, as bench/editor-scale-memory.sh makes
//     its clips; the time per blade-all near the start, the middle and the end (counters);
//   - EditToPicture: from a split until the program player shows it (the rebuild the edit triggers, then
//     the new player's first picture at the playhead);
//   - EditAtPlayheadToPicture: the same for a split at the playhead (a picture composed afresh, not one
//     the previous player composed);
//   - ExportFirstFrame: from asking for an export until its first frame is written (then it is cancelled);
//   - Save, Load: the project facade writing and reading the project file (playerMs, a counter of Load: from
//     the load's end until the program player shows the loaded timeline, untimed in Load itself);
//   - residentMB (a counter of Build and Load): the process's resident memory after building and after loading;
//   - PythonJsonLoad, PythonJsonDump: the peer, Python's json module reading and writing the same file in
//     the same run (its own timing, without the interpreter's start).
// Every edit is undone (untimed) before the next, so each size keeps its clip count. One size's engine
// lives at a time: the benchmarks are registered size by size.
// ORVANTA_SCALE_CLIPS chooses the sizes, ORVANTA_SCALE_TRACKS the layouts (default 20; "20,2" both),
// ORVANTA_SCALE_ITERATIONS the iterations at 10,000 clips and more.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "EffectsEngine/TransitionInstance.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"
#include "OrvantaAPI/Playback/PlaybackRebuilder.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "ProjectModel/Project.h"
#include "RenderEngine/CompositionBuildCache.h"
#include "RenderEngine/CompositionBuilder.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using Clock = std::chrono::steady_clock;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

Platform::Core::RunLoop mainLoop;
const Platform::Core::MainExecutorScope mainExecutor(mainLoop);

constexpr int transitionEvery = 10;

// A rebuild at the largest size may take minutes before the hot spots are fixed.
constexpr auto patience = std::chrono::minutes(30);

template <typename T>
T complete(Platform::Core::Task<T> task) {
    return Platform::Core::runUntilComplete(mainLoop, std::move(task), patience);
}

/// The resident megabytes once the heap has handed back what it holds free (a smaller size that ran before
/// in this process leaves freed pages behind that would otherwise count).
double residentMegabytes() {
    malloc_trim(0);
    return Bench::residentBytes() / 1e6;
}

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// Two short media files shared by every size.
struct Media {
    Bench::TemporaryFolder folder{"orvanta-scale-bench"};
    std::vector<Uuid> assets;
    std::vector<MediaManager::ImportedAsset> records;

    Media() {
        std::vector<std::filesystem::path> files;
        for (const char* colour : {"red", "blue"}) {
            const auto file = folder / (std::string(colour) + ".mp4");
            Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                               std::string("color=c=") + colour + ":s=160x120:r=30:d=2", "-c:v", "libx264", "-preset",
                               "ultrafast", "-pix_fmt", "yuv420p", file.string()});
            files.push_back(file);
        }
        records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets(files));
        for (const auto& record : records) assets.push_back(record.id);
    }
};

Media& media() {
    static Media shared;
    return shared;
}

/// A headless engine holding `clipCount` clips.
struct ScaleTimeline {
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine;
    std::vector<Uuid> tracks;
    int clipCount = 0;
    int trackCount = 20;
    double buildSeconds = 0;

    ScaleTimeline(int clips, int trackCount) : clipCount(clips), trackCount(trackCount) {
        engine = OrvantaAPI::OrvantaEngine::make(
            "Scale", {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
        mainLoop.runUntil([&] { return engine->handlersRegistered(); });
        engine->registerImportedAssets(media().records);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto started = Clock::now();
        for (int t = 0; t < trackCount; ++t)
            tracks.push_back(*timeline.requestTrackInsert(t, CoreMediaPlus::TrackType::video));
        const int perTrack = clips / trackCount;
        for (int t = 0; t < trackCount; ++t) {
            std::optional<Uuid> previous;
            for (int i = 0; i < perTrack; ++i) {
                const auto clip = timeline.requestAddClip(media().assets[static_cast<std::size_t>(i % 2)], tracks[t],
                                                          Rational(i, 1), Rational(1, 2), Rational(3, 2));
                if (!clip) throw std::runtime_error("a clip was refused");
                if (previous && i % transitionEvery == 0)
                    engine->transitionStore().add(EffectsEngine::TransitionInstance(
                        Uuid::random(), EffectsEngine::TransitionType::crossDissolve(), Rational(1, 2), *previous,
                        *clip));
                previous = clip;
            }
        }
        buildSeconds = secondsSince(started);
        settle();
    }
    ~ScaleTimeline() {
        engine.reset();
        mainLoop.runUntilIdle();
    }

    /// Waits for the program player to follow every edit so far (the coalescing interval included).
    void settle() {
        mainLoop.runUntilIdle();
        if (!mainLoop.runUntil([&] { return !engine->playbackRebuildPending(); }, patience))
            throw std::runtime_error("the program player did not settle");
        // The next edit finds the coalescing interval over and starts its rebuild at once.
        mainLoop.runFor(OrvantaAPI::PlaybackRebuilder::minimumInterval);
    }
    /// A clip in the middle of the first track.
    Uuid middleClip() const {
        return OrvantaAPI::liveTimeline(*engine)
            .clipAt(Rational(clipCount / trackCount / 2, 1) + Rational(1, 4), tracks[0])
            ->id();
    }
    Rational middleTime() const { return Rational(clipCount / trackCount / 2, 1); }
    void run(Platform::Core::Task<CommandBus::CommandResult> edit) {
        if (complete(std::move(edit)).isFailure()) throw std::runtime_error("an edit failed");
    }
    void undo() {
        if (!complete(engine->editing().undo())) throw std::runtime_error("nothing to undo");
    }
};

std::unique_ptr<ScaleTimeline> current;

ScaleTimeline& scale(int clips, int tracks) {
    if (!current || current->clipCount != clips || current->trackCount != tracks) {
        current.reset();
        current = std::make_unique<ScaleTimeline>(clips, tracks);
    }
    return *current;
}

/// The timeline of the benchmark's size (first argument) and track count (second).
ScaleTimeline& scale(const benchmark::State& state) {
    return scale(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void BM_Build(benchmark::State& state) {
    current.reset();
    for (auto _ : state) state.SetIterationTime(scale(state).buildSeconds);
    // The timeline with its clips, its undo history (the last 200 additions) and the program player on it.
    state.counters["residentMB"] = residentMegabytes();
}

// What one rebuild of the program player does, on this thread: the build records from the live models,
// then the composition with its instructions.
void BM_FullRebuild(benchmark::State& state) {
    auto& engine = *scale(state).engine;
    double recordSeconds = 0;
    for (auto _ : state) {
        const auto started = Clock::now();
        auto records = OrvantaAPI::makePlaybackBuildRecords(
            OrvantaAPI::liveTimeline(engine), engine.importedAssetTables(), engine.effectStacks(),
            engine.transitionStore(), engine.project().settings, OrvantaAPI::AudioTrackSettings::inMixer);
        recordSeconds += secondsSince(started);
        complete(engine.compositionBuilder().buildComposition(
            std::move(records.videoTracks), std::move(records.audioTracks), records.renderSize, records.frameDuration));
    }
    // The records' share, made on the main executor in the editor (the rest runs on a worker).
    state.counters["recordsMs"] = recordSeconds * 1000 / static_cast<double>(state.iterations());
}

// The rebuild after a split of a clip in the middle of the first track, reusing the build before the split:
// the program player's kept records (remade for the split's track only), then the build with the cache.
void BM_IncrementalRebuild(benchmark::State& state) {
    auto& timeline = scale(state);
    auto& engine = *timeline.engine;
    RenderEngine::CompositionBuildCache cache;
    double recordSeconds = 0;  // of the timed rebuilds
    const auto rebuild = [&](double* records) {
        const auto started = Clock::now();
        auto made = engine.playbackBuildRecords();
        if (records) *records += secondsSince(started);
        complete(engine.compositionBuilder().buildComposition(std::move(made.videoTracks), std::move(made.audioTracks),
                                                              made.renderSize, made.frameDuration, &cache));
    };
    rebuild(nullptr);
    for (auto _ : state) {
        timeline.run(engine.editing().splitClip(timeline.middleClip(), timeline.middleTime() + Rational(1, 2)));
        const auto started = Clock::now();
        rebuild(&recordSeconds);
        state.SetIterationTime(secondsSince(started));
        timeline.undo();
        rebuild(nullptr);
    }
    state.counters["tracksMadeAnew"] = static_cast<double>(cache.rebuiltTracks);
    // The records' share of each timed rebuild, made on the main executor in the editor.
    state.counters["recordsMs"] = recordSeconds * 1000 / static_cast<double>(state.iterations());
    timeline.settle();
}

void BM_Split(benchmark::State& state) {
    auto& timeline = scale(state);
    for (auto _ : state) {
        const auto clip = timeline.middleClip();
        const auto started = Clock::now();
        timeline.run(timeline.engine->editing().splitClip(clip, timeline.middleTime() + Rational(1, 2)));
        state.SetIterationTime(secondsSince(started));
        timeline.undo();
    }
    timeline.settle();
}

void BM_InsertRipple(benchmark::State& state) {
    auto& timeline = scale(state);
    for (auto _ : state) {
        const auto started = Clock::now();
        timeline.run(timeline.engine->editing().insertEdit(media().assets[0], timeline.tracks[0], timeline.middleTime(),
                                                           Rational(1, 2), Rational(3, 2)));
        state.SetIterationTime(secondsSince(started));
        timeline.undo();
    }
    timeline.settle();
}

void BM_RippleDelete(benchmark::State& state) {
    auto& timeline = scale(state);
    for (auto _ : state) {
        const auto clip = timeline.middleClip();
        const auto started = Clock::now();
        timeline.run(timeline.engine->editing().rippleDelete(clip));
        state.SetIterationTime(secondsSince(started));
        timeline.undo();
    }
    timeline.settle();
}

void BM_UndoRippleDelete(benchmark::State& state) {
    auto& timeline = scale(state);
    for (auto _ : state) {
        timeline.run(timeline.engine->editing().rippleDelete(timeline.middleClip()));
        const auto started = Clock::now();
        timeline.undo();
        state.SetIterationTime(secondsSince(started));
    }
    timeline.settle();
}

void BM_Move(benchmark::State& state) {
    auto& timeline = scale(state);
    const Rational endOfTrack(timeline.clipCount / timeline.trackCount, 1);
    for (auto _ : state) {
        const auto clip = timeline.middleClip();
        const auto started = Clock::now();
        timeline.run(timeline.engine->editing().moveClip(clip, timeline.tracks[1], endOfTrack));
        state.SetIterationTime(secondsSince(started));
        timeline.undo();
    }
    timeline.settle();
}

void BM_Undo(benchmark::State& state) {
    auto& timeline = scale(state);
    for (auto _ : state) {
        timeline.run(timeline.engine->editing().insertEdit(media().assets[0], timeline.tracks[0], timeline.middleTime(),
                                                           Rational(1, 2), Rational(3, 2)));
        const auto started = Clock::now();
        timeline.undo();
        state.SetIterationTime(secondsSince(started));
    }
    timeline.settle();
}

void BM_BladeSeries(benchmark::State& state) {
    auto& timeline = scale(state);
    constexpr int blades = 10;
    const auto clipsBefore = OrvantaAPI::liveTimeline(*timeline.engine).allClips().size();
    for (auto _ : state) {
        const auto started = Clock::now();
        for (int i = 0; i < blades; ++i)
            timeline.run(timeline.engine->editing().bladeAll(timeline.middleTime() + Rational(2 * i + 1, 2)));
        state.SetIterationTime(secondsSince(started) / blades);
        while (OrvantaAPI::liveTimeline(*timeline.engine).allClips().size() > clipsBefore) timeline.undo();
    }
    timeline.settle();
}

// A script blading every second of long clips, as bench/editor-scale-memory.sh makes its clips: the layout's
// tracks each hold one clip of `size / tracks` seconds, cut by a blade-all at every second through the editing
// facade, each awaited (the program player's rebuilds run meanwhile, as in the editor). The time is per
// blade-all over the 500 before the first, the middle and the last of the way (counters by the clips made then):
// a cost that grows with the clips made shows.
void BM_BladeRoad(benchmark::State& state) {
    current.reset();
    const int size = static_cast<int>(state.range(0)), trackCount = static_cast<int>(state.range(1));
    const int seconds = size / trackCount;
    for (auto _ : state) {
        auto engine = OrvantaAPI::OrvantaEngine::make(
            "Road", {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
        mainLoop.runUntil([&] { return engine->handlersRegistered(); });
        engine->registerImportedAssets(media().records);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        for (int t = 0; t < trackCount; ++t) {
            const auto track = *timeline.requestTrackInsert(t, CoreMediaPlus::TrackType::video);
            if (!timeline.requestAddClip(media().assets[0], track, Rational::zero(), Rational::zero(),
                                         Rational(seconds, 1)))
                throw std::runtime_error("the long clip was refused");
        }
        double lastBlock = 0;
        auto blockStarted = Clock::now();
        for (int second = 1; second < seconds; ++second) {
            if (complete(engine->editing().bladeAll(Rational(second, 1))).isFailure())
                throw std::runtime_error("a blade-all failed");
            if (second % 500 == 0) {
                lastBlock = secondsSince(blockStarted) / 500;
                if (second == 500 || second == seconds / 1000 * 500 || second + 500 >= seconds)
                    state.counters["msPerBlade@" + std::to_string(second * trackCount)] = lastBlock * 1000;
                blockStarted = Clock::now();
            }
        }
        state.SetIterationTime(lastBlock);
        engine.reset();
        mainLoop.runUntilIdle();
    }
}

// Splits the middle clip of the first track at `at`, timing until the program player shows its first picture.
void timeSplitsToPicture(benchmark::State& state, ScaleTimeline& timeline, const Rational& at) {
    auto& engine = *timeline.engine;
    for (auto _ : state) {
        const auto clip = timeline.middleClip();
        const auto before = engine.playbackPictureCount();
        const auto started = Clock::now();
        timeline.run(engine.editing().splitClip(clip, at));
        if (!mainLoop.runUntil([&] { return engine.playbackPictureCount() > before; }, patience))
            state.SkipWithError("the program player did not show the edit");
        state.SetIterationTime(secondsSince(started));
        timeline.undo();
        timeline.settle();
    }
}

void BM_EditToPicture(benchmark::State& state) {
    auto& timeline = scale(state);
    timeSplitsToPicture(state, timeline, timeline.middleTime() + Rational(1, 2));
}

void BM_EditAtPlayheadToPicture(benchmark::State& state) {
    auto& timeline = scale(state);
    const Rational playhead = timeline.middleTime() + Rational(1, 2);
    complete(timeline.engine->transport().seek(playhead));
    timeSplitsToPicture(state, timeline, playhead);
    complete(timeline.engine->transport().seek(Rational(0, 1)));
    timeline.settle();
}

Platform::Core::Task<> untilEnded(Platform::Core::Task<CommandBus::CommandResult> run, bool& ended) {
    co_await std::move(run);
    ended = true;
}

void BM_ExportFirstFrame(benchmark::State& state) {
    auto& timeline = scale(state);
    auto& exporter = timeline.engine->exportAPI();
    for (auto _ : state) {
        const auto started = Clock::now();
        bool ended = false;
        Platform::Core::spawn(
            Platform::Core::mainExecutor(),
            untilEnded(exporter.exportTo(media().folder / "export.mp4", Platform::Media::ExportPreset::h264_1080p),
                       ended));
        // Progress is reported about every 0.1 s once frames are being written. The facade keeps the previous
        // export's progress until this one has started (the task runs on a later turn of the loop).
        if (!mainLoop.runUntil([&] { return (exporter.isExporting() && exporter.progress() > 0) || ended; },
                               patience) ||
            ended)
            state.SkipWithError("the export wrote no frame");
        state.SetIterationTime(secondsSince(started));
        exporter.cancelExport();
        if (!mainLoop.runUntil([&] { return ended; }, patience)) state.SkipWithError("the export did not stop");
    }
    timeline.settle();
}

std::filesystem::path projectFolder() { return media().folder / "scale.orvanta"; }
std::filesystem::path projectFile() { return projectFolder() / "project.json"; }

void BM_Save(benchmark::State& state) {
    auto& timeline = scale(state);
    for (auto _ : state) timeline.run(timeline.engine->projectAPI().save(projectFolder()));
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(projectFile()));
}

void BM_Load(benchmark::State& state) {
    auto& timeline = scale(state);
    auto& engine = *timeline.engine;
    double playerSeconds = 0;
    for (auto _ : state) {
        const auto installed = engine.playbackRebuildCount();
        timeline.run(engine.projectAPI().load(projectFolder()));
        // The program player's first build for the loaded timeline is counted apart, and every load starts
        // from a settled editor (else a build left by the previous load lands in some iterations only).
        state.PauseTiming();
        const auto loaded = Clock::now();
        if (!mainLoop.runUntil([&] { return engine.playbackRebuildCount() > installed; }, patience))
            state.SkipWithError("the program player did not follow the load");
        playerSeconds += secondsSince(loaded);
        timeline.settle();
        state.ResumeTiming();
    }
    // From a load's end until the program player shows the loaded timeline (the coalescing interval included).
    state.counters["playerMs"] = playerSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["residentMB"] = residentMegabytes();
    // The loaded timeline has new tracks: the next size starts afresh.
    current.reset();
}

/// Python's json module on the saved file: {load seconds, dump seconds}.
std::pair<double, double> pythonJson() {
    const std::string command = std::string("python3 ") + JSON_PEER_PATH + " '" + projectFile().string() + "' '" +
                                (media().folder / "python.json").string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("python3 did not start");
    double load = 0, dump = 0;
    const int read = std::fscanf(pipe, "%lf %lf", &load, &dump);
    if (pclose(pipe) != 0 || read != 2) throw std::runtime_error("the json peer failed");
    return {load, dump};
}

void BM_PythonJsonLoad(benchmark::State& state) {
    scale(state);
    for (auto _ : state) state.SetIterationTime(pythonJson().first);
}

void BM_PythonJsonDump(benchmark::State& state) {
    scale(state);
    for (auto _ : state) state.SetIterationTime(pythonJson().second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // ORVANTA_SCALE_CLIPS limits the sizes (e.g. "1000,10000"): the largest takes minutes.
    const std::vector<int> sizes = Bench::numbersFromEnvironment("ORVANTA_SCALE_CLIPS", {1'000, 10'000, 100'000});
    // ORVANTA_SCALE_TRACKS chooses the layouts (e.g. "20,2"): the clips spread over that many tracks.
    const std::vector<int> layouts = Bench::numbersFromEnvironment("ORVANTA_SCALE_TRACKS", {20});
    std::optional<int> iterations;
    if (const char* chosen = std::getenv("ORVANTA_SCALE_ITERATIONS")) iterations = std::stoi(chosen);
    for (const int size : sizes)
        for (const int tracks : layouts) {
            const auto add = [&](const char* name, auto function, bool manual) {
                auto* bench =
                    benchmark::RegisterBenchmark(name, function)->Args({size, tracks})->Unit(benchmark::kMillisecond);
                if (manual) bench->UseManualTime();
                else bench->UseRealTime();  // the work runs on the build worker too
                // The large sizes run each measurement a few times only, or as often as ORVANTA_SCALE_ITERATIONS
                // says (the same count at every size compares them alike: a first, cold iteration weighs the
                // same).
                if (size >= 10'000) bench->Iterations(iterations ? *iterations : size >= 100'000 ? 2 : 5);
            };
            benchmark::RegisterBenchmark("Build", BM_Build)
                ->Args({size, tracks})
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
            add("FullRebuild", BM_FullRebuild, false);
            add("IncrementalRebuild", BM_IncrementalRebuild, true);
            add("Split", BM_Split, true);
            add("InsertRipple", BM_InsertRipple, true);
            add("Move", BM_Move, true);
            add("Undo", BM_Undo, true);
            add("RippleDelete", BM_RippleDelete, true);
            add("UndoRippleDelete", BM_UndoRippleDelete, true);
            add("BladeSeries", BM_BladeSeries, true);
            add("EditToPicture", BM_EditToPicture, true);
            add("EditAtPlayheadToPicture", BM_EditAtPlayheadToPicture, true);
            // One export per size: each is cancelled after its first frame, and the next size starts afresh.
            benchmark::RegisterBenchmark("ExportFirstFrame", BM_ExportFirstFrame)
                ->Args({size, tracks})
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
            add("Save", BM_Save, false);
            add("PythonJsonLoad", BM_PythonJsonLoad, true);
            add("PythonJsonDump", BM_PythonJsonDump, true);
            add("Load", BM_Load, false);
            // Last: it makes timelines of its own.
            benchmark::RegisterBenchmark("BladeRoad", BM_BladeRoad)
                ->Args({size, tracks})
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
        }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    current.reset();
    return 0;
}
