// The media layer's hot paths next to the ffmpeg command line, in one run on the same files:
//
//   Probe      probing a movie                       vs  ffprobe -show_format -show_streams
//   FrameFetch the exact frame at a time, as RGBA    vs  ffmpeg -ss T -i f -frames:v 1 -f rawvideo -pix_fmt rgba
//   FrameFetchTs  the same from the movie remuxed to MPEG-TS (no index: seeks step back to a key frame)
//   Decode     every frame of a 1080p H.264 movie    vs  ffmpeg -i f -f null -
//
// Each is timed three ways: in this process (what the editor pays), as a process through media-tool (the
// same start-up costs the command line pays: the fair comparison), and the command line itself. Times are
// wall-clock; the movie is made with ffmpeg at start-up in a temporary folder.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/AssetProbe.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoDecoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace Platform::Media;

// Runs a program found on PATH (or at a path) with its output discarded; its exit status.
int run(const std::vector<std::string>& argv) {
    std::vector<char*> arguments;
    for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct Files {
    fs::path folder;
    fs::path movie;            // 1080p30 H.264 (x264 veryfast, B-frames, 250-frame GOP) with AAC sound, 10 s
    fs::path transportStream;  // the same streams in MPEG-TS
} files;

const std::vector<double> fetchTimes = {1.5, 4.2, 7.7, 9.1, 0.4, 5.05};

void runOrSkip(benchmark::State& state, const std::vector<std::string>& argv) {
    if (run(argv) != 0) state.SkipWithError(("failed: " + argv[0]).c_str());
}

void Probe_InProcess(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(probeAsset(files.movie));
}
void Probe_MediaTool(benchmark::State& state) {
    for (auto _ : state) runOrSkip(state, {MEDIA_TOOL_PATH, "probe", files.movie.string()});
}
void Probe_Ffprobe(benchmark::State& state) {
    for (auto _ : state)
        runOrSkip(state, {"ffprobe", "-v", "error", "-show_format", "-show_streams", files.movie.string()});
}

void fetchFrames(benchmark::State& state, const fs::path& movie) {
    std::size_t next = 0;
    FrameConverter converter;
    for (auto _ : state) {
        VideoDecoder decoder(movie);  // opened per fetch, as the command line must
        const VideoFrame frame =
            decoder.frameAt(Platform::Core::MediaTime::fromSeconds(fetchTimes[next++ % fetchTimes.size()], 90000));
        benchmark::DoNotOptimize(converter.convert(frame, PixelFormat::rgba8, frame.width(), frame.height()));
    }
}
void fetchFramesWithFfmpeg(benchmark::State& state, const fs::path& movie) {
    std::size_t next = 0;
    for (auto _ : state)
        runOrSkip(state,
                  {"ffmpeg", "-nostdin", "-v", "error", "-ss", std::to_string(fetchTimes[next++ % fetchTimes.size()]),
                   "-i", movie.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgba", "-y", "/dev/null"});
}

void FrameFetch_InProcess(benchmark::State& state) { fetchFrames(state, files.movie); }
void FrameFetchTs_InProcess(benchmark::State& state) { fetchFrames(state, files.transportStream); }
void FrameFetchTs_Ffmpeg(benchmark::State& state) { fetchFramesWithFfmpeg(state, files.transportStream); }
void FrameFetch_MediaTool(benchmark::State& state) {
    std::size_t next = 0;
    for (auto _ : state)
        runOrSkip(state, {MEDIA_TOOL_PATH, "frame", files.movie.string(),
                          std::to_string(fetchTimes[next++ % fetchTimes.size()])});
}
void FrameFetch_Ffmpeg(benchmark::State& state) { fetchFramesWithFfmpeg(state, files.movie); }

void Decode_InProcess(benchmark::State& state) {
    for (auto _ : state) {
        VideoDecoder decoder(files.movie);
        std::int64_t frames = 0;
        while (decoder.nextFrame()) ++frames;
        if (frames != 300) state.SkipWithError("wrong frame count");
    }
    state.counters["fps"] =
        benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void Decode_MediaTool(benchmark::State& state) {
    for (auto _ : state) runOrSkip(state, {MEDIA_TOOL_PATH, "decode", files.movie.string()});
    state.counters["fps"] =
        benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
void Decode_Ffmpeg(benchmark::State& state) {
    for (auto _ : state)
        runOrSkip(state, {"ffmpeg", "-nostdin", "-v", "error", "-i", files.movie.string(), "-an", "-f", "null", "-"});
    state.counters["fps"] =
        benchmark::Counter(300.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void makeFiles() {
    files.folder = fs::temp_directory_path() / ("orvanta-media-bench-" + std::to_string(::getpid()));
    fs::create_directories(files.folder);
    files.movie = files.folder / "hd.mp4";
    const int made = run({"ffmpeg",
                          "-nostdin",
                          "-v",
                          "error",
                          "-y",
                          "-f",
                          "lavfi",
                          "-i",
                          "testsrc2=s=1920x1080:r=30:d=10",
                          "-f",
                          "lavfi",
                          "-i",
                          "sine=frequency=440:sample_rate=48000:duration=10",
                          "-c:v",
                          "libx264",
                          "-preset",
                          "veryfast",
                          "-pix_fmt",
                          "yuv420p",
                          "-c:a",
                          "aac",
                          "-shortest",
                          files.movie.string()});
    if (made != 0) throw std::runtime_error("ffmpeg could not make the benchmark movie");
    files.transportStream = files.folder / "hd.ts";
    if (run({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", files.movie.string(), "-c", "copy", "-f", "mpegts",
             files.transportStream.string()}) != 0)
        throw std::runtime_error("ffmpeg could not make the benchmark transport stream");
}

}  // namespace

#define MEDIA_BENCHMARK(name) BENCHMARK(name)->UseRealTime()->Unit(benchmark::kMillisecond)

MEDIA_BENCHMARK(Probe_InProcess);
MEDIA_BENCHMARK(Probe_MediaTool);
MEDIA_BENCHMARK(Probe_Ffprobe);
MEDIA_BENCHMARK(FrameFetch_InProcess);
MEDIA_BENCHMARK(FrameFetch_MediaTool);
MEDIA_BENCHMARK(FrameFetch_Ffmpeg);
MEDIA_BENCHMARK(FrameFetchTs_InProcess);
MEDIA_BENCHMARK(FrameFetchTs_Ffmpeg);
MEDIA_BENCHMARK(Decode_InProcess);
MEDIA_BENCHMARK(Decode_MediaTool);
MEDIA_BENCHMARK(Decode_Ffmpeg);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    makeFiles();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(files.folder);
    return 0;
}
