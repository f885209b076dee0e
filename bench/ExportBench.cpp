// Export of a 60 s, two-track 1080p30 timeline: clip A (0–32 s) on track 1, clip B (its first 32 s) on
// track 2 from 28 s, a 4 s cross dissolve between them, and two effects (brightness +0.05, saturation
// ×1.2) on every frame, encoded with libx264 "veryfast" at CRF 23 into MP4, no sound. Side by side in the
// same run:
//   - ExportSession: our decoders, a compositor hook doing the dissolve and the two effects on 8-bit
//     4:2:0 frames (the same arithmetic as ffmpeg's xfade "fade" and eq), and MovieWriter.
//   - ExportSession/rgb: the same with the compositor working on 8-bit BGRA, as an RGB compositor does
//     (so each frame is also converted to RGB after decoding and back before encoding).
//   - the ffmpeg command line: the same decode, xfade=fade, eq and libx264 settings.
//   - MLT's melt: the same two clips with a 120-frame luma mix, avfilter.eq, and its avformat consumer
//     with the same libx264 settings.
// Every variant uses its default thread counts. Wall time of one export per iteration.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchProcess.h"
#include "Platform/Media/ExportSession.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
namespace fs = std::filesystem;

// The dissolve must end where clip A does: 28 + 4 = 32 s. Raising the start or the length alone
// would leave the end of the dissolve with no picture from A. Together with clip B's 32 s from the
// start point, the edit is 60 s, or 1800 frames.
constexpr int fps = 30;
constexpr int clipSeconds = 32;
constexpr int dissolveStart = 28;
constexpr int dissolveSeconds = 4;
// A fraction of full scale, so 0.05 is 12.75 steps of 255. The same two values go to the ffmpeg
// and melt commands, which keeps the variants doing equal work.
constexpr double brightness = 0.05;
constexpr double saturation = 1.2;


// Two 32 s 1080p30 H.264 clips, made once per run.
class Sources {
public:
    // The folder is initialised before the body runs, and both paths are built from it. Clip B is
    // the same pattern with its hue turned by 120 degrees, so the two sides of the dissolve differ
    // in chroma.
    Sources() : folder_("orvanta-export-bench") {
        make(a(), "testsrc2=s=1920x1080:r=30");
        make(b(), "testsrc2=s=1920x1080:r=30,hue=h=120");
    }
    fs::path a() const { return folder_ / "a.mp4"; }
    fs::path b() const { return folder_ / "b.mp4"; }
    fs::path output(const std::string& name) const { return folder_ / name; }

private:
    // A keyframe every 60 frames is one every two seconds at 30 fps. The BT.709 limited-range tags
    // are the ones BenchCompositor puts on its own output frames.
    static void make(const fs::path& path, const std::string& source) {
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-t", std::to_string(clipSeconds),
             "-c:v", "libx264", "-preset", "ultrafast", "-crf", "18", "-g", "60", "-pix_fmt", "yuv420p", "-colorspace", "bt709",
             "-color_primaries", "bt709", "-color_trc", "bt709", "-color_range", "tv", path.string()});
    }
    Bench::TemporaryFolder folder_;
};

// The first caller pays for encoding both clips. Each benchmark calls this before its timing loop,
// so that cost stays out of the results.
const Sources& sources() {
    static const Sources made;
    return made;
}

class DissolveInstruction final : public VideoCompositionInstruction {
public:
    DissolveInstruction(MediaTimeRange range, std::vector<CompositionTrackID> tracks, bool dissolve)
        : VideoCompositionInstruction(range, std::move(tracks)), dissolve_(dissolve) {}
    bool dissolve() const { return dissolve_; }

private:
    bool dissolve_;
};

// Dissolve and the two effects on 4:2:0 planes, with eq's arithmetic: luma + brightness·255, chroma
// scaled about 128, both through tables.
class BenchCompositor final : public VideoCompositor {
public:
    // Both tables are filled once, so each output sample costs one lookup. Luma 100 becomes
    // 112.75, stored as 113, and 250 would become 263 and is held at 255. Chroma 178 becomes 128 +
    // 50 × 1.2 = 188, while neutral 128 stays put, so greys gain no tint.
    BenchCompositor() {
        for (int v = 0; v < 256; ++v) {
            luma_[v] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(v + brightness * 255)), 0, 255));
            chroma_[v] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(std::lround(128 + (v - 128) * saturation)), 0, 255));
        }
    }
    // compose relies on this format: it walks three planes and treats planes 1 and 2 as half size.
    PixelFormat sourcePixelFormat() const override { return PixelFormat::yuv420p; }

    VideoFrame compose(const VideoCompositionRequest& request) override {
        // A null instruction and one of another type both give null here, and both end in the
        // exception, as does an empty frame list.
        const auto* instruction = dynamic_cast<const DissolveInstruction*>(request.instruction.get());
        if (!instruction || request.sourceFrames.empty()) throw std::runtime_error("nothing to compose");
        const VideoFrame& first = request.sourceFrames.front().second;
        // A second source frame is what switches blending on. With one frame the weight is 0 and b
        // points at the same row as a, so the one inner loop serves both cases without a branch.
        const VideoFrame* second = request.sourceFrames.size() > 1 ? &request.sourceFrames[1].second : nullptr;
        const double progress = toSeconds(request.compositionTime, instruction->timeRange());
        // The weight is in 256ths. At 29 s the progress is (29 − 28) / 4 = 0.25 and the weight 64.
        // The dissolve's last frame, at 31 29/30 s, gets 254; the following instruction then shows
        // clip B alone.
        const int weight = second ? static_cast<int>(std::lround(progress * 256)) : 0;
        VideoFrame out = VideoFrame::allocate(PixelFormat::yuv420p, first.width(), first.height());
        for (int p = 0; p < 3; ++p) {
            // Chroma sizes round up, so an odd width or height keeps its last column or row.
            const int width = p == 0 ? first.width() : (first.width() + 1) / 2;
            const int height = p == 0 ? first.height() : (first.height() + 1) / 2;
            const auto& table = p == 0 ? luma_ : chroma_;
            for (int y = 0; y < height; ++y) {
                // Rows are found by stride, which may be larger than the width, and each plane of
                // each frame is addressed with its own.
                const std::uint8_t* a = first.plane(p).data + static_cast<std::ptrdiff_t>(y) * first.plane(p).stride;
                const std::uint8_t* b = second ? second->plane(p).data + static_cast<std::ptrdiff_t>(y) * second->plane(p).stride : a;
                std::uint8_t* o = out.mutableData(p) + static_cast<std::ptrdiff_t>(y) * out.plane(p).stride;
                // The two weights add up to 256, so the index stays within 0 to 255 and cannot
                // overrun the table. With a = 100, b = 200 and weight 64, the sum 19200 + 12800 +
                // 128 shifts down to 125, which the luma table turns into 138. The 128 rounds to
                // nearest.
                for (int x = 0; x < width; ++x) o[x] = table[(a[x] * (256 - weight) + b[x] * weight + 128) >> 8];
            }
        }
        out.color = {YCbCrMatrix::bt709, ColorRange::limited, ColorPrimaries::bt709, TransferFunction::bt709};
        return out;
    }

private:
    // Returns the fraction of the range that has passed, not a time: 0 at its start, 1 at its end.
    // Each value is divided by its own timescale, so the three need not share one. The range must
    // have a non-zero duration.
    static double toSeconds(const MediaTime& time, const MediaTimeRange& range) {
        return (static_cast<double>(time.value) / time.timescale - static_cast<double>(range.start.value) / range.start.timescale) /
               (static_cast<double>(range.duration.value) / range.duration.timescale);
    }
    std::array<std::uint8_t, 256> luma_{};
    std::array<std::uint8_t, 256> chroma_{};
};

// The same edit on BGRA: dissolve, brightness +0.05, saturation ×1.2 about the pixel's luma.
class RgbBenchCompositor final : public VideoCompositor {
public:
    PixelFormat sourcePixelFormat() const override { return PixelFormat::bgra8; }

    // Blends first, then lifts, then scales about luma. Values stay in int between the steps and
    // may pass 255 (255 + 13 = 268); clamping waits until the final write, so nothing is cut off
    // early.
    VideoFrame compose(const VideoCompositionRequest& request) override {
        const auto* instruction = dynamic_cast<const DissolveInstruction*>(request.instruction.get());
        if (!instruction || request.sourceFrames.empty()) throw std::runtime_error("nothing to compose");
        const VideoFrame& first = request.sourceFrames.front().second;
        const VideoFrame* second = request.sourceFrames.size() > 1 ? &request.sourceFrames[1].second : nullptr;
        const MediaTimeRange& range = instruction->timeRange();
        const double progress = (toSecondsOf(request.compositionTime) - toSecondsOf(range.start)) / toSecondsOf(range.duration);
        const int weight = second ? static_cast<int>(std::lround(progress * 256)) : 0;
        const int lift = static_cast<int>(std::lround(brightness * 255));
        // Fixed point in 256ths: 1.2 becomes 307, and the lift above it rounds from 12.75 to 13.
        const int gain = static_cast<int>(std::lround(saturation * 256));
        VideoFrame out = VideoFrame::allocate(PixelFormat::bgra8, first.width(), first.height());
        for (int y = 0; y < first.height(); ++y) {
            const std::uint8_t* a = first.plane(0).data + static_cast<std::ptrdiff_t>(y) * first.plane(0).stride;
            const std::uint8_t* b = second ? second->plane(0).data + static_cast<std::ptrdiff_t>(y) * second->plane(0).stride : a;
            std::uint8_t* o = out.mutableData(0) + static_cast<std::ptrdiff_t>(y) * out.plane(0).stride;
            for (int x = 0; x < first.width(); ++x) {
                int c[3];
                for (int k = 0; k < 3; ++k) c[k] = ((a[4 * x + k] * (256 - weight) + b[4 * x + k] * weight + 128) >> 8) + lift;
                // The weights add up to 256, so a grey pixel's luma equals its channels and
                // saturation leaves it alone. For B, G, R of 63, 113, 213 the luma is 137; red
                // becomes 137 + 91 = 228 and blue 137 − 89 = 48, as the shift rounds negative
                // differences down.
                const int luma = (c[0] * 29 + c[1] * 150 + c[2] * 77) >> 8;  // B, G, R
                for (int k = 0; k < 3; ++k)
                    o[4 * x + k] = static_cast<std::uint8_t>(std::clamp(luma + (((c[k] - luma) * gain) >> 8), 0, 255));
                // The colour loops touch bytes 0 to 2 only, so alpha has to be written separately.
                o[4 * x + 3] = 255;
            }
        }
        return out;
    }

private:
    static double toSecondsOf(const MediaTime& time) { return static_cast<double>(time.value) / time.timescale; }
};

// The second argument is a length, not an end: seconds(28, 4) covers 28 to 32 s.
MediaTimeRange seconds(int start, int duration) { return {MediaTime(start, 1), MediaTime(duration, 1)}; }

// Builds the edit once, outside the timing loop, and times only the creation and run of an
// ExportSession. The template argument picks the pixel path; everything else is shared, so the two
// results differ by the compositor and the format it asks for.
template <class Compositor>
void BM_ExportSession(benchmark::State& state) {
    const Sources& clips = sources();
    auto composition = std::make_shared<Composition>();
    const CompositionTrackID lower = composition->addTrack(MediaKind::video);
    const CompositionTrackID upper = composition->addTrack(MediaKind::video);
    composition->insertSegment(lower, std::make_shared<MediaAsset>(clips.a()), seconds(0, clipSeconds), MediaTime(0, 1));
    composition->insertSegment(upper, std::make_shared<MediaAsset>(clips.b()), seconds(0, clipSeconds), MediaTime(dissolveStart, 1));
    auto video = std::make_shared<VideoComposition>();
    video->renderWidth = 1920;
    video->renderHeight = 1080;
    video->frameDuration = MediaTime(1, fps);
    const int end = dissolveStart + clipSeconds;
    const int dissolveEnd = dissolveStart + dissolveSeconds;
    // The three ranges meet without gap or overlap: 0–28, 28–32 and 32–60 s. The middle one names
    // the lower track first, as the compositors fade from the first source frame to the second.
    video->instructions = {
        std::make_shared<DissolveInstruction>(seconds(0, dissolveStart), std::vector<CompositionTrackID>{lower}, false),
        std::make_shared<DissolveInstruction>(seconds(dissolveStart, dissolveSeconds), std::vector<CompositionTrackID>{lower, upper}, true),
        std::make_shared<DissolveInstruction>(seconds(dissolveEnd, end - dissolveEnd), std::vector<CompositionTrackID>{upper}, false)};
    video->makeCompositor = [] { return std::make_shared<Compositor>(); };
    for (auto _ : state) {
        ExportSession session(composition, video, nullptr, ExportPreset::h264_1080p, clips.output("ours.mp4"),
                              {.speedPreset = "veryfast", .quality = 23});
        session.run();
    }
    // One export counts as 60 × 30 = 1800 frames, divided by wall time: an export taking 20 s
    // reads as 90 fps.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(end * fps) * static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_FfmpegCommandLine(benchmark::State& state) {
    const Sources& clips = sources();
    // The xfade offset counts from the start of the first input, so 28 s gives the same overlap
    // and the same 60 s length as the composition.
    const std::string filter = "[0:v][1:v]xfade=transition=fade:duration=" + std::to_string(dissolveSeconds) +
                               ":offset=" + std::to_string(dissolveStart) + ",eq=brightness=" + std::to_string(brightness) +
                               ":saturation=" + std::to_string(saturation) + "[v]";
    for (auto _ : state)
        Bench::runProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", clips.a().string(), "-i", clips.b().string(), "-filter_complex",
             filter, "-map", "[v]", "-c:v", "libx264", "-preset", "veryfast", "-crf", "23", "-pix_fmt", "yuv420p", "-an",
             clips.output("ffmpeg.mp4").string()});
    state.counters["fps"] = benchmark::Counter(static_cast<double>((dissolveStart + clipSeconds) * fps) *
                                                   static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

void BM_Melt(benchmark::State& state) {
    const Sources& clips = sources();
    // melt's in and out points are frame numbers and both are included, so 32 s at 30 fps runs
    // from 0 to 959.
    const std::string last = "out=" + std::to_string(clipSeconds * fps - 1);
    // The mix length is in frames too, 4 × 30 = 120. terminate_on_pause makes melt exit at the end
    // of the edit, so the timed process finishes.
    for (auto _ : state)
        Bench::runProgram({"melt", "-silent", "-quiet", clips.a().string(), "in=0", last, clips.b().string(), "in=0", last, "-mix",
             std::to_string(dissolveSeconds * fps), "-mixer", "luma", "-filter", "avfilter.eq",
             "av.brightness=" + std::to_string(brightness), "av.saturation=" + std::to_string(saturation), "-consumer",
             "avformat:" + clips.output("melt.mp4").string(), "vcodec=libx264", "preset=veryfast", "crf=23", "an=1",
             "real_time=-4", "terminate_on_pause=1"});
    state.counters["fps"] = benchmark::Counter(static_cast<double>((dissolveStart + clipSeconds) * fps) *
                                                   static_cast<double>(state.iterations()),
                                               benchmark::Counter::kIsRate);
}

// Wall time is the measure because the work runs on other threads and, for the peers, in child
// processes, which the benchmark thread's CPU time would miss.
BENCHMARK(BM_ExportSession<BenchCompositor>)->Name("BM_ExportSession")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_ExportSession<RgbBenchCompositor>)->Name("BM_ExportSession/rgb")->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FfmpegCommandLine)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Melt)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
