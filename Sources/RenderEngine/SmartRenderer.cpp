/*
 * Sorts the clips of an export into those whose coded media can be copied and those that must be
 * encoded again. The planning call runs one chain of tests per clip, and the first test that fails
 * returns its reason text; a clip that gets through the whole chain is marked pass-through. The
 * resulting segments can then be handed to the ratio function, which weighs them by duration. No
 * state is kept between calls, so the result depends on the arguments alone.
 */
#include "RenderEngine/SmartRenderer.h"

#include <array>
#include <cctype>

namespace RenderEngine {
namespace {

// Indexed by the numeric value of VideoCodec, so the order must match the enumerators; both
// directions of the name conversion rely on it.
constexpr std::array<std::string_view, 7> codecNames{"h264",        "hevc", "prores422", "prores4444",
                                                     "proresProxy", "av1",  "unknown"};

std::string sizeText(std::int64_t width, std::int64_t height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

std::string audioText(const std::optional<AudioFormat>& audio) {
    if (!audio) return "none";
    // For example "aac 48000 Hz 2 ch".
    return audio->codec + " " + std::to_string(audio->sampleRate) + " Hz " + std::to_string(audio->channelCount) +
           " ch";
}

}  // namespace

// at() checks the bound, so a value cast from outside the enum throws std::out_of_range instead of
// reading past the table.
std::string_view rawValue(VideoCodec codec) { return codecNames.at(static_cast<std::size_t>(codec)); }

std::optional<VideoCodec> videoCodecFromRawValue(std::string_view text) {
    for (std::size_t i = 0; i < codecNames.size(); ++i)
        if (codecNames[i] == text) return static_cast<VideoCodec>(i);
    return std::nullopt;
}

std::string ExportSegment::reason() const {
    const auto* reencode = std::get_if<Reencode>(&renderMode);
    return reencode ? reencode->reason : std::string();
}

std::vector<ExportSegment> SmartRenderer::analyze(const std::vector<SourceClipInfo>& clips,
                                                  const ExportFormat& outputFormat) const {
    std::vector<ExportSegment> segments;
    segments.reserve(clips.size());
    for (const SourceClipInfo& clip : clips)
        segments.push_back(ExportSegment{clip.timeRange, clip.clipID, clip.codec, clip.width, clip.height,
                                         determineRenderMode(clip, outputFormat)});
    return segments;
}

double SmartRenderer::passthroughRatio(const std::vector<ExportSegment>& segments) {
    double total = 0, passthrough = 0;
    for (const ExportSegment& segment : segments) {
        // Weighting is by time, not by number of clips: 6 s passed through and 2 s encoded again
        // give 6 / 8 = 0.75.
        const double seconds = segment.timeRange.duration().seconds();  // 0 for the invalid time
        total += seconds;
        if (segment.isPassthrough()) passthrough += seconds;
    }
    // An empty list leaves the total at 0, and the test keeps that from becoming a division by
    // zero.
    return total > 0 ? passthrough / total : 0.0;
}

ExportSegment::RenderMode SmartRenderer::determineRenderMode(const SourceClipInfo& clip, const ExportFormat& output) {
    using Reencode = ExportSegment::Reencode;
    // Tests on the edit come before those on the stream, so a clip with both an effect and another
    // codec reports only the effect.
    if (clip.hasEffects) return Reencode{"clip has effects applied"};
    if (clip.hasTransform) return Reencode{"clip has spatial transform"};
    if (clip.isRetimed) return Reencode{"clip is retimed"};
    if (clip.opacity < 1.0) return Reencode{"clip opacity is not 1.0"};
    if (clip.blendMode != CoreMediaPlus::BlendMode::normal) return Reencode{"clip uses non-normal blend mode"};
    if (clip.isComposited) return Reencode{"clip is composited with other layers"};
    if (clip.codec != output.codec)
        return Reencode{"codec mismatch: " + std::string(rawValue(clip.codec)) + " vs " +
                        std::string(rawValue(output.codec))};
    if (clip.width != output.width || clip.height != output.height)
        return Reencode{"resolution mismatch: " + sizeText(clip.width, clip.height) + " vs " +
                        sizeText(output.width, output.height)};
    // Compared in normalized form but reported as spelled: "Main 10" matches "main10", while an
    // empty clip profile does not match "high".
    if (normalizedProfile(clip.profile) != normalizedProfile(output.profile))
        return Reencode{"profile mismatch: " + clip.profile + " vs " + output.profile};
    // An invalid clip rate fails by itself, even if the output's rate is equal to it.
    if (!clip.frameRate.isValid() || clip.frameRate != output.frameRate)
        return Reencode{"frame rate mismatch: " + clip.frameRate.description() + " vs " +
                        output.frameRate.description()};
    if (clip.hasVariableFrameRate) return Reencode{"variable frame rate"};
    if (clip.pixelFormat != output.pixelFormat)
        return Reencode{"pixel format mismatch: " + clip.pixelFormat + " vs " + output.pixelFormat};
    if (!clip.cutsOnKeyFrames) return Reencode{"cut points are not on key frames"};
    // A clip without sound skips this test, whatever audio format the output has.
    if (clip.audio && *clip.audio != output.audio)
        return Reencode{"audio format mismatch: " + audioText(clip.audio) + " vs " + audioText(output.audio)};
    return ExportSegment::Passthrough{};
}

std::string normalizedProfile(std::string_view profile) {
    std::string normal;
    for (const char c : profile)
        if (c != ' ' && c != '-' && c != '_')
            normal.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return normal;
}

}  // namespace RenderEngine
