// Media analysis throughput next to the command-line tools that do the same work, in the same run.
//
// Scene cuts: a 1080p H.264 clip made at start-up (8 s at 25 fps, 200 frames: four shots of the moving test
// pattern, the Mandelbrot zoom and colours, hard cuts at 2, 4 and 6 s). Each iteration reads the whole clip:
// - SceneCuts_Ours: SceneCutDetector (decoding to BGRA and the luma histograms of every frame);
// - SceneCuts_FfmpegScdet: `ffmpeg -i clip -vf scdet -f null -`, the same file and frames.
// Figures are frames per second (items/s), wall-clock.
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

constexpr int kFrames = 200;

Bench::TemporaryFolder& folder() {
    static Bench::TemporaryFolder temporary("orvanta-analysis-bench");
    return temporary;
}

const std::filesystem::path& clip() {
    static const std::filesystem::path path = [] {
        const auto file = folder() / "shots.mp4";
        const std::string size = "s=1920x1080:r=25";
        Bench::runProgram({"ffmpeg",
                           "-nostdin",
                           "-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=d=2:" + size,
                           "-f",
                           "lavfi",
                           "-i",
                           "mandelbrot=" + size + ",trim=duration=2",
                           "-f",
                           "lavfi",
                           "-i",
                           "color=c=red:d=2:" + size,
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=d=2:" + size + ",negate",
                           "-filter_complex",
                           "[0][1][2][3]concat=n=4:v=1:a=0,format=yuv420p",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           file.string()});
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
    const AIFeatures::SceneCutDetector detector(0.5f);
    for (auto _ : state) {
        const auto cuts = detector.detectCuts(Platform::Media::MediaAsset(clip()));
        if (cuts.size() != 3) state.SkipWithError("the clip's three cuts were not found");
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void SceneCuts_FfmpegScdet(benchmark::State& state) {
    for (auto _ : state)
        Bench::runProgram(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", clip().string(), "-vf", "scdet", "-f", "null", "-"});
    state.SetItemsProcessed(state.iterations() * kFrames);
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

BENCHMARK(SceneCuts_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SceneCuts_FfmpegScdet)->Unit(benchmark::kMillisecond)->UseRealTime();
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
