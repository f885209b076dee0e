/*
 * Checks how a clip is judged fit to be copied into an export unchanged, or else re-encoded with a
 * reason in words. The table starts each case from one clip that matches the output format,
 * changes it and compares the reason, where an empty one stands for pass-through. The order of the
 * judgements matters as well: a clip with two obstacles must report the earlier. The same
 * judgement is then applied to a list of clips, giving a segment for each, from which the share of
 * copied time is worked out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RenderEngine/SmartRenderer.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::BlendMode;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TimeRange;

// The profile is written in lower case here and as "High" in the clip, so the unchanged clip
// passes only if profiles are compared in normalized form.
ExportFormat h264At1080p() {
    return {VideoCodec::h264, 1920, 1080, Rational(24, 1), "high", "yuv420p", AudioFormat{"aac", 48000, 2}};
}

// A clip whose stream is exactly what the output writes, with nothing changing its pictures.
SourceClipInfo copyable() {
    SourceClipInfo clip;
    // A new ID per call lets the segment test tell its two clips apart.
    clip.clipID = Platform::Core::Uuid::random();
    clip.timeRange = TimeRange(Rational(), Rational(2, 1));
    clip.codec = VideoCodec::h264;
    clip.width = 1920;
    clip.height = 1080;
    clip.profile = "High";
    clip.frameRate = Rational(24, 1);
    clip.pixelFormat = "yuv420p";
    // Copied video can only start at a frame that decodes without earlier ones, so a clip cut
    // elsewhere has to be re-encoded.
    clip.cutsOnKeyFrames = true;
    clip.audio = AudioFormat{"aac", 48000, 2};
    return clip;
}

TEST(SmartRenderer, TheFirstFailingTestGivesTheReason) {
    struct Case {
        std::string name;
        std::function<void(SourceClipInfo&)> change;
        std::string reason;  // empty: pass-through
    };
    // Several cases set two obstacles to fix the order: effects come before the transform,
    // retiming before compositing, and a differing frame rate before a variable one. Opacity
    // blocks copying only below 1, so 1.5 still passes. A missing sound track is no mismatch, but
    // one with another sample rate is.
    const std::vector<Case> cases{
        {"Copyable", [](SourceClipInfo&) {}, ""},
        {"OpacityAboveOneStillPasses", [](SourceClipInfo& c) { c.opacity = 1.5; }, ""},
        {"NoSoundPasses", [](SourceClipInfo& c) { c.audio.reset(); }, ""},
        {"EffectsWinOverTransform", [](SourceClipInfo& c) { c.hasEffects = c.hasTransform = true; },
         "clip has effects applied"},
        {"Transform", [](SourceClipInfo& c) { c.hasTransform = true; }, "clip has spatial transform"},
        {"Retimed", [](SourceClipInfo& c) { c.isRetimed = c.isComposited = true; }, "clip is retimed"},
        {"Opacity", [](SourceClipInfo& c) { c.opacity = 0.5; }, "clip opacity is not 1.0"},
        {"BlendMode", [](SourceClipInfo& c) { c.blendMode = BlendMode::screen; }, "clip uses non-normal blend mode"},
        {"Composited", [](SourceClipInfo& c) { c.isComposited = true; }, "clip is composited with other layers"},
        {"Codec", [](SourceClipInfo& c) { c.codec = VideoCodec::prores422; }, "codec mismatch: prores422 vs h264"},
        {"UnknownCodec", [](SourceClipInfo& c) { c.codec = VideoCodec::unknown; }, "codec mismatch: unknown vs h264"},
        {"HeightOnly", [](SourceClipInfo& c) { c.height = 1088; }, "resolution mismatch: 1920x1088 vs 1920x1080"},
        {"Profile", [](SourceClipInfo& c) { c.profile = "Main"; }, "profile mismatch: Main vs high"},
        {"FrameRate", [](SourceClipInfo& c) { c.frameRate = Rational(30000, 1001); },
         "frame rate mismatch: 30000/1001 vs 24/1"},
        {"VariableFrameRate", [](SourceClipInfo& c) { c.hasVariableFrameRate = true; }, "variable frame rate"},
        {"FrameRateWinsOverVariable",
         [](SourceClipInfo& c) {
             c.frameRate = Rational(30, 1);
             c.hasVariableFrameRate = true;
         },
         "frame rate mismatch: 30/1 vs 24/1"},
        {"PixelFormat", [](SourceClipInfo& c) { c.pixelFormat = "yuv422p"; },
         "pixel format mismatch: yuv422p vs yuv420p"},
        {"CutsOffKeyFrames", [](SourceClipInfo& c) { c.cutsOnKeyFrames = false; }, "cut points are not on key frames"},
        {"AudioFormat", [](SourceClipInfo& c) { c.audio->sampleRate = 44100; },
         "audio format mismatch: aac 44100 Hz 2 ch vs aac 48000 Hz 2 ch"},
    };
    for (const Case& c : cases) {
        // Built anew each time, so a change from one case never reaches the next.
        SourceClipInfo clip = copyable();
        c.change(clip);
        const ExportSegment::RenderMode mode = SmartRenderer::determineRenderMode(clip, h264At1080p());
        // `get_if` gives null when the mode holds pass-through, which the comparison below turns
        // into the empty reason of the table.
        const auto* reencode = std::get_if<ExportSegment::Reencode>(&mode);
        EXPECT_EQ(reencode ? reencode->reason : "", c.reason) << c.name;
    }
}

TEST(SmartRenderer, SegmentsFollowTheClipsAndTheRatioWeighsTheirDurations) {
    SourceClipInfo twoSeconds = copyable();
    SourceClipInfo sixSeconds = copyable();
    // Starts at 2 s and lasts 6 s, directly after the first clip; the second argument is a
    // duration, not an end.
    sixSeconds.timeRange = TimeRange(Rational(2, 1), Rational(6, 1));
    sixSeconds.hasEffects = true;
    const std::vector<ExportSegment> segments = SmartRenderer().analyze({twoSeconds, sixSeconds}, h264At1080p());
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].isPassthrough());
    EXPECT_EQ(segments[1].clipID, sixSeconds.clipID);
    EXPECT_EQ(segments[1].reason(), "clip has effects applied");
    // 2 s copied out of 2 + 6 = 8 s is 0.25. Counting segments instead of time would give 0.5.
    EXPECT_DOUBLE_EQ(SmartRenderer::passthroughRatio(segments), 0.25);
    // No segments means no total duration; the answer must be 0 and not the result of dividing by
    // zero.
    EXPECT_EQ(SmartRenderer::passthroughRatio({}), 0.0);
    ExportSegment empty = segments[0];
    // Still a pass-through segment, but of no length, so the total is zero even though the list is
    // not empty.
    empty.timeRange = TimeRange(Rational(), Rational());
    EXPECT_EQ(SmartRenderer::passthroughRatio({empty}), 0.0);
}

TEST(VideoCodec, RawValuesAreExactAndCaseSensitive) {
    // Every codec must survive the way to its text and back, `unknown` included: its text is a
    // valid value of its own.
    for (const VideoCodec codec : {VideoCodec::h264, VideoCodec::hevc, VideoCodec::prores422, VideoCodec::prores4444,
                                   VideoCodec::proresProxy, VideoCodec::av1, VideoCodec::unknown})
        EXPECT_EQ(videoCodecFromRawValue(rawValue(codec)), codec);
    // A spelling that differs only in case gives no value at all; it does not fall back to
    // `unknown`.
    EXPECT_FALSE(videoCodecFromRawValue("H264"));
    EXPECT_FALSE(videoCodecFromRawValue("proresproxy"));
    // Normalizing lowers the case and removes the space, so differently written names of one
    // profile compare equal.
    EXPECT_EQ(normalizedProfile("Main 10"), "main10");
}

}  // namespace
}  // namespace RenderEngine
