#pragma once
// ExportPreset: the seven ways a composition can be exported, each a fixed container, video codec and
// profile, frame size and audio encoding. The raw value (the JSON form) equals the member name.
//
// | preset        | container  | video                   | size      | audio       |
// |---------------|------------|-------------------------|-----------|-------------|
// | h264_1080p    | MP4        | H.264 High              | 1920×1080 | AAC         |
// | h264_4k       | MP4        | H.264 High              | 3840×2160 | AAC         |
// | h265_1080p    | MP4        | HEVC Main (Main 10*)    | 1920×1080 | AAC         |
// | h265_4k       | MP4        | HEVC Main (Main 10*)    | 3840×2160 | AAC         |
// | prores422     | QuickTime  | ProRes 422              | 1920×1080 | 16-bit PCM  |
// | prores4444    | QuickTime  | ProRes 4444 with alpha  | 1920×1080 | 16-bit PCM  |
// | proresProxy   | QuickTime  | ProRes 422 Proxy        | 1920×1080 | 16-bit PCM  |
//
// * Main 10 for HDR pictures and for compositions with a video source deeper than 8 bits.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Platform/Media/WriterSettings.h"

namespace Platform::Media {

enum class ExportPreset { h264_1080p, h264_4k, h265_1080p, h265_4k, prores422, prores4444, proresProxy };

inline constexpr std::array<ExportPreset, 7> allExportPresets = {
    ExportPreset::h264_1080p, ExportPreset::h264_4k,    ExportPreset::h265_1080p, ExportPreset::h265_4k,
    ExportPreset::prores422,  ExportPreset::prores4444, ExportPreset::proresProxy};

/// "h264_1080p", … "proresProxy".
std::string_view rawValue(ExportPreset preset);
/// The preset whose raw value is exactly `raw` (case and underscores count); nothing otherwise.
std::optional<ExportPreset> exportPresetFromRawValue(std::string_view raw);

/// What a preset writes.
struct ExportFormat {
    ContainerFormat container = ContainerFormat::mp4;
    VideoCodec codec = VideoCodec::h264;
    std::string profile;  ///< for SDR 8-bit pictures; HEVC switches to "main10" for HDR or deeper sources
    int width = 0;
    int height = 0;
    AudioCodec audio = AudioCodec::aac;
};

ExportFormat exportFormat(ExportPreset preset);

/// The video bit rate of the preset's codec for a 1920×1080 picture, in megabits per second: H.264 20 and
/// HEVC 15, which an export targets; ProRes sets its own rate by profile, and these are the profiles'
/// nominal rates (422 147, 4444 330, Proxy 36). Size estimates use the same figures.
double nominalVideoMegabitsPerSecond(ExportPreset preset);
/// How the bit rate scales with the picture size: 0.44 for 1280×720, 1 for 1920×1080, 4 for 3840×2160,
/// otherwise the ratio of its pixels to those of 1920×1080.
double frameSizeBitRateFactor(int width, int height);

/// The frame rate a preset exports at when the caller names none.
inline constexpr FrameRate defaultExportFrameRate{24, 1};

}  // namespace Platform::Media
