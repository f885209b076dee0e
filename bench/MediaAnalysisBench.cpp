// Media analysis throughput next to the command-line tools that do the same work, in the same run.
//
// Scene cuts: a two-minute 1080p H.264 film made at start-up (25 fps, 3,000 frames: ten 12 s shots of the test
// patterns, the bars, the Mandelbrot zoom and colours, hard cuts every 12 s). Each iteration reads the whole film:
// - SceneCuts_Ours: SceneCutDetector (decoding, the luma histogram of every frame, the comparison); every one of
//   the nine cuts must be found at threshold 0.5;
// - SceneCuts_FfmpegScdet: `ffmpeg -threads N -i film -vf scdet -f null -`, the same file and frames, decoding with as
//   many threads as the detector (N = SceneCutDetector::decodingThreads()); the run is refused unless ffmpeg put out
//   all the film's frames.
// Figures are frames per second (items/s), wall-clock. Run it pinned (`taskset -c 2,3`): ffmpeg inherits the CPUs.
//
// Transcription: a spoken passage made with espeak-ng and `sox -R` (16 kHz mono WAV, about 25 s). Each iteration
// transcribes it with the open language model:
// - Transcription_Ours: ClipTranscriber (decoding through the media layer, pocketsphinx in utterances);
// - Transcription_PocketsphinxContinuous: `pocketsphinx_continuous -infile` on the same file and model.
// Figures are seconds of audio per second (items/s): the inverse of the real-time factor.

#include <benchmark/benchmark.h>

#include "AIFeatures/ClipTranscriber.h"
#include "AIFeatures/SceneCutDetector.h"
#include "BenchProcess.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace {

constexpr int kShots = 10;
constexpr int kShotSeconds = 12;
constexpr int kFrames = kShots * kShotSeconds * 25;

Bench::TemporaryFolder& folder() {
    static Bench::TemporaryFolder temporary("orvanta-analysis-bench");
    return temporary;
}

const std::filesystem::path& clip() {
    static const std::filesystem::path path = [] {
        const auto file = folder() / "film.mp4";
        const std::string size = "s=1920x1080:r=25", length = std::to_string(kShotSeconds);
        const std::vector<std::string> shots = {"testsrc2=d=" + length + ":" + size,
                                                "smptebars=d=" + length + ":" + size,
                                                "mandelbrot=" + size + ",trim=duration=" + length,
                                                "color=c=red:d=" + length + ":" + size,
                                                "testsrc=d=" + length + ":" + size,
                                                "color=c=0x2040C0:d=" + length + ":" + size,
                                                "smptehdbars=d=" + length + ":" + size,
                                                "rgbtestsrc=d=" + length + ":" + size,
                                                "testsrc2=d=" + length + ":" + size + ",negate",
                                                "color=c=0x30A050:d=" + length + ":" + size};
        std::vector<std::string> arguments = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        std::string inputs;
        for (std::size_t i = 0; i < shots.size(); ++i) {
            arguments.insert(arguments.end(), {"-f", "lavfi", "-i", shots[i]});
            inputs += "[" + std::to_string(i) + "]";
        }
        arguments.insert(arguments.end(),
                         {"-filter_complex", inputs + "concat=n=" + std::to_string(kShots) + ":v=1:a=0,format=yuv420p",
                          "-c:v", "libx264", "-preset", "veryfast", file.string()});
        Bench::runProgram(arguments);
        return file;
    }();
    return path;
}

struct Speech {
    std::filesystem::path wav;
    double seconds = 0;
};

const Speech& speech() {
    static const Speech spoken = [] {
        Speech made;
        const auto voice = folder() / "voice.wav";
        made.wav = folder() / "speech.wav";
        Bench::runProgram({"espeak-ng", "-s", "150", "-w", voice.string(),
                           "The editor reads every frame of the clip and compares the light of each picture with "
                           "the one before. When the two differ sharply, a new shot begins. Speech is turned into "
                           "words with their times, so that an editor can search a long interview for a single "
                           "word and jump straight to the moment it was said. The words are kept in an index."});
        Bench::runProgram({"sox", "-R", voice.string(), "-r", "16000", "-c", "1", "-b", "16", made.wav.string()});
        Platform::Media::MediaAsset asset(made.wav);
        made.seconds = Platform::Media::toSeconds(asset.info()->duration);
        return made;
    }();
    return spoken;
}

void SceneCuts_Ours(benchmark::State& state) {
    state.counters["decoding_threads"] = AIFeatures::SceneCutDetector::decodingThreads();
    const AIFeatures::SceneCutDetector detector(0.5f);
    for (auto _ : state) {
        const auto cuts = detector.detectCuts(Platform::Media::MediaAsset(clip()));
        std::vector<Platform::Core::MediaTime> expected;
        for (int k = 1; k < kShots; ++k) expected.push_back(Platform::Core::MediaTime(k * kShotSeconds * 12800, 12800));
        if (cuts != expected) state.SkipWithError("the film's nine cuts were not found at their times");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SceneCuts_FfmpegScdet(benchmark::State& state) {
    const auto progress = folder() / "scdet-progress.txt";
    const std::string threads = std::to_string(AIFeatures::SceneCutDetector::decodingThreads());
    for (auto _ : state) {
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-threads", threads, "-i", clip().string(), "-progress",
                           progress.string(), "-vf", "scdet", "-f", "null", "-"});
        if (Bench::ffmpegFramesPutOut(progress) != kFrames) state.SkipWithError("ffmpeg did not read the whole film");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["decoding_threads"] = std::stod(threads);
}

void Transcription_Ours(benchmark::State& state) {
    const AIFeatures::ClipTranscriber transcriber("en-US");
    for (auto _ : state) {
        const auto result = transcriber.transcribe(speech().wav);
        if (result.segments().empty()) state.SkipWithError("nothing was recognised");
    }
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(speech().seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Transcription_PocketsphinxContinuous(benchmark::State& state) {
    const auto model = Platform::Speech::FileRecognizer::defaultModelFolder();
    for (auto _ : state)
        Bench::runProgram({"pocketsphinx_continuous", "-infile", speech().wav.string(), "-hmm",
                           (model / "en-us").string(), "-lm", (model / "en-us.lm.bin").string(), "-dict",
                           (model / "cmudict-en-us.dict").string(), "-logfn", "/dev/null"});
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(speech().seconds * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(SceneCuts_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(SceneCuts_FfmpegScdet)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(Transcription_Ours)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(Transcription_PocketsphinxContinuous)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// The media are made before any timing starts.
int main(int argc, char** argv) {
    clip();
    speech();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
