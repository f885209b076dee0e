// The editor with thousands of tracks: a project of N empty tracks (half video, half audio; each one a mixer
// track) saved once, then for each iteration:
//   - Load: the project facade reading the file into a headless engine that holds no tracks (the timeline's
//     tracks, the mixer's tracks that follow them, the playback rebuild's request), on the main executor;
//   - Clear: "project.new" through the project facade, back to no tracks;
//   - PythonJsonLoad: the peer, Python's json module reading the same file in the same run.
// Load and Clear are timed on the wall clock; mainCpuMs is the main executor's own CPU time for the same work
// (the mixer's null sink meanwhile renders every track on its thread, and the machine may be busy).
// Sizes 1,000 / 2,000 / 4,000 (ORVANTA_TRACK_COUNTS chooses others, e.g. "1000,4000"): the cost per track should
// not grow with the count.

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/RunLoopTasks.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"

namespace {

using Clock = std::chrono::steady_clock;
using Platform::Core::Uuid;

Platform::Core::RunLoop mainLoop;
const Platform::Core::MainExecutorScope mainExecutor(mainLoop);

constexpr auto patience = std::chrono::minutes(30);

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

/// The CPU seconds the calling thread (the main executor's) has used: the editor's own work, without the
/// audio render thread or what else runs on the machine.
double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void complete(Platform::Core::Task<CommandBus::CommandResult> task) {
    const auto result = Platform::Core::runUntilComplete(mainLoop, std::move(task), patience);
    if (result.isFailure()) throw std::runtime_error("a project command failed");
}

Bench::TemporaryFolder& folder() {
    static Bench::TemporaryFolder shared{"orvanta-track-count-bench"};
    return shared;
}

std::filesystem::path projectFolder(int tracks) { return folder() / ("tracks-" + std::to_string(tracks) + ".orvanta"); }

/// A headless engine; the project of `tracks` empty tracks is saved the first time a size is asked for.
struct TrackCountEngine {
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine;
    int tracks = 0;

    explicit TrackCountEngine(int tracks) : tracks(tracks) {
        engine = OrvantaAPI::OrvantaEngine::make(
            "Tracks", {.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink});
        mainLoop.runUntil([&] { return engine->handlersRegistered(); });
        if (std::filesystem::exists(projectFolder(tracks))) return;
        TimelineKit::TimelineModel::VideoTracks video;
        TimelineKit::TimelineModel::AudioTracks audio;
        for (int i = 0; i < tracks / 2; ++i) {
            video.push_back(TimelineKit::VideoTrackModel::create(Uuid::random(), "V" + std::to_string(i + 1)));
            audio.push_back(TimelineKit::AudioTrackModel::create(Uuid::random(), "A" + std::to_string(i + 1)));
        }
        OrvantaAPI::liveTimeline(*engine).setVideoTracks(std::move(video));
        OrvantaAPI::liveTimeline(*engine).setAudioTracks(std::move(audio));
        complete(engine->projectAPI().save(projectFolder(tracks)));
        clear();
    }

    void load() {
        complete(engine->projectAPI().load(projectFolder(tracks)));
        if (OrvantaAPI::liveTimeline(*engine).videoTracks().size() +
                OrvantaAPI::liveTimeline(*engine).audioTracks().size() !=
            static_cast<std::size_t>(tracks))
            throw std::runtime_error("the load did not bring every track");
    }
    void clear() {
        complete(engine->projectAPI().newProject("Empty"));
        if (!OrvantaAPI::liveTimeline(*engine).videoTracks().empty() ||
            !OrvantaAPI::liveTimeline(*engine).audioTracks().empty())
            throw std::runtime_error("the new project kept tracks");
    }
    /// Lets the work the load or clear left for the main executor (the playback rebuild) run, untimed.
    void settle() { mainLoop.runFor(std::chrono::milliseconds(50)); }
};

/// Times `timed` in each iteration, between `before` and `after` (untimed): the wall clock as the iteration's
/// time, the main executor's CPU time as the counter mainCpuMs.
template <class Before, class Timed, class After>
void timeEachIteration(benchmark::State& state, Before before, Timed timed, After after) {
    double cpu = 0;
    for (auto _ : state) {
        before();
        const auto started = Clock::now();
        const double cpuStarted = threadCpuSeconds();
        timed();
        cpu += threadCpuSeconds() - cpuStarted;
        state.SetIterationTime(secondsSince(started));
        after();
    }
    state.counters["mainCpuMs"] = cpu * 1000 / static_cast<double>(state.iterations());
}

void BM_Load(benchmark::State& state) {
    TrackCountEngine bench(static_cast<int>(state.range(0)));
    timeEachIteration(
        state, [] {}, [&] { bench.load(); },
        [&] {
            bench.settle();
            bench.clear();
            bench.settle();
        });
}

void BM_Clear(benchmark::State& state) {
    TrackCountEngine bench(static_cast<int>(state.range(0)));
    timeEachIteration(
        state,
        [&] {
            bench.load();
            bench.settle();
        },
        [&] { bench.clear(); }, [&] { bench.settle(); });
}

/// Python's json module reading the saved project file, timed inside the interpreter.
void BM_PythonJsonLoad(benchmark::State& state) {
    TrackCountEngine bench(static_cast<int>(state.range(0)));
    const auto file = projectFolder(bench.tracks) / "project.json";
    const std::string command = std::string("python3 ") + JSON_PEER_PATH + " '" + file.string() + "' '" +
                                (folder() / "python.json").string() + "'";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) throw std::runtime_error("python3 did not start");
        double load = 0, dump = 0;
        const int read = std::fscanf(pipe, "%lf %lf", &load, &dump);
        if (pclose(pipe) != 0 || read != 2) throw std::runtime_error("the json peer failed");
        state.SetIterationTime(load);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    const std::vector<int> sizes = Bench::numbersFromEnvironment("ORVANTA_TRACK_COUNTS", {1'000, 2'000, 4'000});
    for (const int size : sizes)
        for (const auto& [name, function] : {std::pair{"Load", &BM_Load}, std::pair{"Clear", &BM_Clear},
                                             std::pair{"PythonJsonLoad", &BM_PythonJsonLoad}})
            benchmark::RegisterBenchmark(name, function)
                ->Arg(size)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(5);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
