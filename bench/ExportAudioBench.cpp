// The sound of an export: one audio track of a composition (a 48 kHz stereo WAV, decoded as the export reads
// it) through the audio mixer's graph rendered offline — a parametric EQ cutting 24 dB at 1 kHz, pan 0.5 — in
// the one-second pieces the export asks for. `BM_ExportAudio/tracks` is the same road without the mixer (the
// composition's track alone), so the difference is what the offline mixer adds to an export.
// Side by side in the same run: the ffmpeg command line decoding the same file through `equalizer` and
// `stereotools` (one filter thread), output discarded.
//
// `BM_ExportCrossfades`: the same minute cut into two-second clips (each from another place in the file) joined
// by one-second transitions, so that half the minute is an equal-power crossfade, built by the composition
// builder and rendered as the export renders the track (`CompositionAudio`, the handles heard with it). Its peer:
// ffmpeg's `acrossfade` (quarter-sine curves, one filter thread) joining two copies of the file over 30 s, the
// same share of crossfade in its minute and a half of output.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "AudioEngine/BuiltInAudioEffects.h"
#include "AudioEngine/OfflineMixdown.h"
#include "BenchProcess.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/CompositionAudio.h"
#include "Platform/Media/MediaAsset.h"
#include "RenderEngine/CompositionBuilder.h"

namespace {

using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using namespace Platform::Media;

constexpr int sampleRate = 48000;
constexpr std::int64_t audioSeconds = 60;

const Bench::TemporaryFolder& folder() {
    static const Bench::TemporaryFolder made("orvanta-export-audio-bench");
    return made;
}

// A minute of noise with a tone in it, made once per run.
std::filesystem::path source() {
    static const std::filesystem::path path = [] {
        const auto file = folder() / "source.wav";
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                           "anoisesrc=r=48000:a=0.2:c=pink:d=" + std::to_string(audioSeconds), "-f", "lavfi", "-i",
                           "sine=f=1000:r=48000:d=" + std::to_string(audioSeconds), "-filter_complex",
                           "[0:a][1:a]amix=inputs=2,aformat=channel_layouts=stereo", "-c:a", "pcm_s16le",
                           file.string()});
        return file;
    }();
    return path;
}

std::shared_ptr<CompositionAudio> compositionAudio() {
    Composition composition;
    const CompositionTrackID track = composition.addTrack(MediaKind::audio);
    composition.insertSegment(track, std::make_shared<MediaAsset>(source()),
                              MediaTimeRange{MediaTime(0, 1), MediaTime(audioSeconds, 1)}, MediaTime(0, 1));
    return std::make_shared<CompositionAudio>(composition, nullptr, sampleRate, 2);
}

void reportFactor(benchmark::State& state) {
    state.counters["realtime_factor"] = benchmark::Counter(
        static_cast<double>(audioSeconds) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ExportAudio(benchmark::State& state) {
    const bool throughMixer = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto tracks = compositionAudio();
        // The live mixer as the editor has it: one track with the EQ, panned half right.
        AudioEngine::AudioMixer live;
        const Uuid id = Uuid::random();
        (void)live.addTrack(id);
        auto chain = std::make_shared<AudioEngine::AudioEffectChain>();
        auto eq = AudioEngine::BuiltInAudioEffects::createInstance("builtin.audio.parametricEQ");
        eq->setParameter("midFrequency", 1000);
        eq->setParameter("midGain", -24);
        chain->append(eq);
        live.setEffectChain(chain, id);
        live.setPan(0.5f, id);
        AudioEngine::OfflineMixdown mixdown(live, {sampleRate, 2});
        mixdown.play(tracks, {{id, tracks->trackIDs().front()}});
        std::vector<float> piece(static_cast<std::size_t>(sampleRate) * 2);  // one second, as the export asks
        state.ResumeTiming();
        for (std::int64_t second = 0; second < audioSeconds; ++second) {
            if (throughMixer) mixdown.render(piece);
            else tracks->render(tracks->trackIDs().front(), second * sampleRate, piece);
            benchmark::DoNotOptimize(piece.data());
        }
    }
    reportFactor(state);
}
BENCHMARK(BM_ExportAudio)->ArgName("mixer")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The minute as clips of two seconds, every other one from 0.25 s further into the file than its place (so no cut
// joins the file to itself), each cut under a one-second cross dissolve.
RenderEngine::CompositionBuilder::TrackBuildData crossfadedMinute() {
    RenderEngine::CompositionBuilder::TrackBuildData track;
    track.trackID = Uuid::random();
    const auto asset = std::make_shared<const MediaAsset>(source());
    for (std::int64_t start = 0; start + 2 <= audioSeconds; start += 2) {
        RenderEngine::CompositionBuilder::ClipBuildData clip;
        clip.clipID = Uuid::random();
        clip.asset = asset;
        clip.startTime = CoreMediaPlus::Rational(start, 1);
        clip.sourceIn = CoreMediaPlus::Rational(4 * start + (start / 2) % 2, 4);
        clip.sourceOut = clip.sourceIn + CoreMediaPlus::Rational(2, 1);
        if (!track.clips.empty())
            track.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                           CoreMediaPlus::Rational(1, 1), track.clips.back().clipID, clip.clipID);
        track.clips.push_back(clip);
    }
    return track;
}

void BM_ExportCrossfades(benchmark::State& state) {
    auto minute = crossfadedMinute();
    if (state.range(0) == 0) minute.transitions.clear();
    const auto built = Platform::Core::syncWait(
        RenderEngine::CompositionBuilder().buildComposition({}, {minute}, {64, 48}, CoreMediaPlus::Rational(1, 25)));
    if (state.range(0) != 0 && built.audioMix->trackHandles.empty()) state.SkipWithError("no crossfade was built");
    for (auto _ : state) {
        state.PauseTiming();
        CompositionAudio tracks(*built.composition, built.audioMix, sampleRate, 2);
        std::vector<float> piece(static_cast<std::size_t>(sampleRate) * 2);  // one second, as the export asks
        state.ResumeTiming();
        for (std::int64_t second = 0; second < audioSeconds; ++second) {
            tracks.render(tracks.trackIDs().front(), second * sampleRate, piece);
            benchmark::DoNotOptimize(piece.data());
        }
    }
    reportFactor(state);
}
BENCHMARK(BM_ExportCrossfades)->ArgName("transitions")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ffmpeg command line with one filter thread on `arguments` (inputs and filters), output discarded.
void timeFfmpeg(benchmark::State& state, const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"ffmpeg", "-nostdin", "-v", "error", "-filter_threads", "1"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    command.insert(command.end(), {"-f", "null", "-"});
    for (auto _ : state) Bench::runProgram(command);
    reportFactor(state);
}

void BM_FfmpegCrossfade(benchmark::State& state) {
    timeFfmpeg(state, {"-i", source().string(), "-i", source().string(), "-filter_complex",
                       "acrossfade=d=" + std::to_string(audioSeconds / 2) + ":c1=qsin:c2=qsin"});
}
BENCHMARK(BM_FfmpegCrossfade)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegEqualizerPan(benchmark::State& state) {
    timeFfmpeg(state, {"-i", source().string(), "-af", "equalizer=f=1000:t=o:w=1:g=-24,stereotools=balance_out=0.5"});
}
BENCHMARK(BM_FfmpegEqualizerPan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
