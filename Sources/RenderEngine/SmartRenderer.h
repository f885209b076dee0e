#pragma once
// RenderEngine::ExportFormat and RenderEngine::VideoCodec: an export target and what a stream holds, as the smart
// renderer compares them. The target is made from the preset's row (Platform::Media::ExportPresetRow) in
// OrvantaAPI/Handlers/SmartRenderAnalysis.cpp; Platform::Media::VideoCodec names the encoders instead (one for all
// ProRes flavours); OrvantaApp::ExportFormat is the deliver page's codec choice.
//
// SmartRenderer: plans an export. For every source clip it decides whether the clip's coded media could be
// copied into the output unchanged (pass-through) or must be decoded, composed and encoded again, and says
// why; it also reports which share of the exported time could pass through. It is pure: it reads the facts
// its caller collected about each clip and the target and touches no media.
//
// A clip passes through only when nothing changes its pictures (no effects, transform, retiming, opacity
// below 1, other blend mode or other layers) and its coded stream is what the output would write: the same codec,
// size, profile, an even frame rate that is the output's, pixel format, cut points on key frames, and sound in the
// output's audio format. The first test that fails gives the reason, in that order.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/TimeRange.h"
#include "Platform/Core/Uuid.h"

namespace RenderEngine {

enum class VideoCodec { h264, hevc, prores422, prores4444, proresProxy, av1, unknown };
/// "h264", "hevc", "prores422", "prores4444", "proresProxy", "av1", "unknown".
std::string_view rawValue(VideoCodec codec);
/// Exactly one of the seven raw values (letter case counts); nothing for any other text.
std::optional<VideoCodec> videoCodecFromRawValue(std::string_view text);

/// The sound of a stream: codec name ("aac", "pcm_s16le"), sample rate and channels.
struct AudioFormat {
    std::string codec;
    int sampleRate = 0;
    int channelCount = 0;
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

/// The render engine's export target (see the top of this header for its namesakes).
struct ExportFormat {
    VideoCodec codec = VideoCodec::unknown;
    std::int64_t width = 0;
    std::int64_t height = 0;
    CoreMediaPlus::Rational frameRate;
    /// Lower case without spaces ("high", "main10", "standard").
    std::string profile;
    /// The coded layout ("yuv420p", "yuv422p10le").
    std::string pixelFormat;
    AudioFormat audio;
};

struct SourceClipInfo {
    Platform::Core::Uuid clipID;
    CoreMediaPlus::TimeRange timeRange;
    VideoCodec codec = VideoCodec::unknown;
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool hasEffects = false;
    bool hasTransform = false;
    /// The clip plays at another speed than its media's, or through a speed ramp.
    bool isRetimed = false;
    double opacity = 1.0;
    CoreMediaPlus::BlendMode blendMode = CoreMediaPlus::BlendMode::normal;
    bool isComposited = false;
    /// Lower case without spaces; empty when the media does not say.
    std::string profile;
    CoreMediaPlus::Rational frameRate;
    /// The media's frames do not come evenly (`frameRate` is then the rate it is edited at): copied, they would not
    /// play at the output's one rate.
    bool hasVariableFrameRate = false;
    std::string pixelFormat;
    /// The clip's in and out points fall on key frames of its media (whole groups of pictures).
    bool cutsOnKeyFrames = false;
    /// The clip's sound; nothing for a clip without sound.
    std::optional<AudioFormat> audio;
};

struct ExportSegment {
    struct Passthrough {
        friend bool operator==(const Passthrough&, const Passthrough&) = default;
    };
    struct Reencode {
        std::string reason;
        friend bool operator==(const Reencode&, const Reencode&) = default;
    };
    using RenderMode = std::variant<Reencode, Passthrough>;

    CoreMediaPlus::TimeRange timeRange;
    Platform::Core::Uuid clipID;
    VideoCodec sourceCodec = VideoCodec::unknown;
    std::int64_t sourceWidth = 0;
    std::int64_t sourceHeight = 0;
    RenderMode renderMode = Passthrough{};

    bool isPassthrough() const { return std::holds_alternative<Passthrough>(renderMode); }
    /// The re-encode reason; empty for pass-through.
    std::string reason() const;
};

class SmartRenderer {
public:
    /// One segment per clip, in the clips' order; adjacent segments are not merged.
    std::vector<ExportSegment> analyze(const std::vector<SourceClipInfo>& clips,
                                       const ExportFormat& outputFormat) const;
    /// The pass-through share of the segments' total duration (seconds); 0 when that total is not positive.
    static double passthroughRatio(const std::vector<ExportSegment>& segments);
    static ExportSegment::RenderMode determineRenderMode(const SourceClipInfo& clip, const ExportFormat& outputFormat);
};

/// A profile name as media and encoders spell it ("Main 10", "main10") in the form compared: lower case
/// without spaces or dashes.
std::string normalizedProfile(std::string_view profile);

}  // namespace RenderEngine
