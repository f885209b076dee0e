// Playback and exact seeks on a 1080p30 long-GOP H.264 movie: the player playing 10 s at rate 1 with two
// worker threads (frames presented, late and dropped), and exact-seek latency next to the ffmpeg command
// line's accurate seek (`ffmpeg -ss T -i f -frames:v 1`) on the same file.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/Player.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using Platform::Core::RunLoop;

// 12 s of 1080p30 H.264 in one file, a key frame every 250 frames and B-frames, as cameras write it.
class LongGopMovie {
public:
    LongGopMovie() : folder_("orvanta-player-bench"), path_(folder_ / "long-gop-1080p30.mp4") {
        Bench::runProgram({"ffmpeg",      "-v",      "error",       "-y",
                           "-f",          "lavfi",   "-i",          "testsrc2=s=1920x1080:r=30:d=12",
                           "-c:v",        "libx264", "-preset",     "veryfast",
                           "-g",          "250",     "-keyint_min", "250",
                           "-bf",         "3",       "-pix_fmt",    "yuv420p",
                           path_.string()});
    }
    const std::filesystem::path& path() const { return path_; }

private:
    Bench::TemporaryFolder folder_;
    std::filesystem::path path_;
};

const LongGopMovie& movie() {
    static const LongGopMovie shared;
    return shared;
}

// Seek targets spread over the movie, off the frame grid, deep inside groups of pictures.
const std::array<double, 8> seekTargets = {7.91, 2.37, 11.43, 5.06, 0.83, 9.64, 3.72, 6.55};
// One iteration per target, so every figure averages the same mix of short and long decodes.
constexpr auto seekCount = static_cast<benchmark::IterationCount>(seekTargets.size());

struct MainLoop {
    RunLoop loop;
    Platform::Core::MainExecutorScope scope{loop};
};

PlayerOptions twoWorkers() {
    PlayerOptions options;
    options.workerThreads = 2;
    options.decoderThreads = 2;
    return options;
}

// A viewer's output on a new player of the movie, paused on its first frame.
struct PlayerOnMovie {
    std::shared_ptr<VideoOutput> output = std::make_shared<VideoOutput>();
    std::unique_ptr<Player> player;

    explicit PlayerOnMovie(MainLoop& main) {
        auto item = std::make_shared<PlayerItem>(std::make_shared<MediaAsset>(movie().path()));
        item->addOutput(output);
        player = std::make_unique<Player>(item, twoWorkers());
        if (!main.loop.runUntil([&] { return output->deliveredFrameCount() > 0; }, std::chrono::seconds(30)))
            throw std::runtime_error("no first frame");
    }
};

bool seekAndWait(MainLoop& main, Player& player, double seconds) {
    bool done = false;
    player.seek(MediaTime::fromSeconds(seconds, 600000), MediaTime(0, 1), MediaTime(0, 1), [&](bool) { done = true; });
    return main.loop.runUntil([&] { return done; }, std::chrono::seconds(30));
}

void Playback1080p30TenSeconds(benchmark::State& state) {
    movie();
    for (auto _ : state) {
        MainLoop main;
        PlayerOnMovie playing(main);
        playing.player->play();
        main.loop.runFor(std::chrono::seconds(10));
        playing.player->pause();
        const PlaybackStatistics statistics = playing.player->statistics();
        state.counters["presented"] = static_cast<double>(statistics.presentedFrames);
        state.counters["late"] = static_cast<double>(statistics.lateFrames);
        state.counters["dropped"] = static_cast<double>(statistics.droppedFrames);
    }
}
BENCHMARK(Playback1080p30TenSeconds)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The same player seeking again and again: the file stays open.
void ExactSeek_Player(benchmark::State& state) {
    MainLoop main;
    PlayerOnMovie playing(main);
    std::size_t next = 0;
    for (auto _ : state)
        if (!seekAndWait(main, *playing.player, seekTargets[next++ % seekTargets.size()]))
            state.SkipWithError("seek timed out");
}
BENCHMARK(ExactSeek_Player)->Iterations(seekCount)->Unit(benchmark::kMillisecond)->UseRealTime();

// A new player for each seek: opening the file counts, as it does for the command line.
void ExactSeek_PlayerOpeningTheFile(benchmark::State& state) {
    MainLoop main;
    std::size_t next = 0;
    for (auto _ : state) {
        PlayerOnMovie playing(main);
        if (!seekAndWait(main, *playing.player, seekTargets[next++ % seekTargets.size()]))
            state.SkipWithError("seek timed out");
    }
}
BENCHMARK(ExactSeek_PlayerOpeningTheFile)->Iterations(seekCount)->Unit(benchmark::kMillisecond)->UseRealTime();

void ExactSeek_FfmpegAccurateSeek(benchmark::State& state) {
    movie();
    std::size_t next = 0;
    for (auto _ : state)
        Bench::runProgram({"ffmpeg", "-v", "error", "-ss", std::to_string(seekTargets[next++ % seekTargets.size()]),
                           "-i", movie().path().string(), "-frames:v", "1", "-f", "null", "-"});
}
BENCHMARK(ExactSeek_FfmpegAccurateSeek)->Iterations(seekCount)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
