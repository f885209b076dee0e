#pragma once
// ExportPreset: the seven ways a composition can be exported, and `exportPresetRows` (ExportPreset.cpp), the one
// table that says what each writes. Everything that depends on a preset reads its row: the export session (container,
// encoder, profile, size, sound, bit rate), the smart-render analysis (RenderEngine::ExportFormat, the render engine's
// export target, is made from the row in OrvantaAPI/Handlers/SmartRenderAnalysis.cpp) and the deliver page
// (OrvantaApp::ExportFormat, the page's codec choice, shows the row's label and estimates with its bit rate).
// A new preset is a new enumerator, its entry in `allExportPresets` and its row; the deliver page offers it once a
// choice there maps to it (OrvantaApp/Deliver/ExportChoices.cpp).
//
// The raw value (the JSON form) equals the member name. HEVC keeps a master's depth: a composition with a video
// source deeper than 8 bits, or one that composes HDR pictures, is written with the row's deep profile and
// layout (Main 10, 10-bit 4:2:0); every other row's deep pair is its plain pair.

#include <array>
#include <optional>
#include <string_view>

#include "Platform/Media/FrameRate.h"
#include "Platform/Media/WriterSettings.h"

namespace Platform::Media {

enum class ExportPreset { h264_1080p, h264_4k, h265_1080p, h265_4k, prores422, prores4444, proresProxy };

/// One preset and everything it writes.
struct ExportPresetRow {
    ExportPreset preset;
    std::string_view id;     ///< the raw value: "h264_1080p"
    std::string_view label;  ///< the deliver page's name of the codec ("H.264"), shared by its two sizes
    ContainerFormat container;
    VideoCodec codec;
    std::string_view profile;  ///< the encoder's profile for 8-bit pictures
    /// The layout of the written stream as FFmpeg reads it back (ffprobe's pix_fmt, what the smart renderer compares
    /// a source's with): "yuv420p". ProRes 4444 reads as 12-bit with alpha, though it is encoded from 10-bit.
    std::string_view pixelFormat;
    std::string_view deepProfile;  ///< for sources deeper than 8 bits and HDR pictures
    std::string_view deepPixelFormat;
    AudioCodec audio;
    int width;
    int height;
    FrameRate frameRate;  ///< when the composition gives none
    /// The video bit rate at 1920×1080 in megabits per second (scaled by frameSizeBitRateFactor): H.264 and HEVC
    /// are encoded at it; ProRes sets its own rate by profile, and these are the profiles' nominal rates. Size
    /// estimates use the same figures.
    double megabitsPerSecond;

    std::string_view profileFor(bool deep) const { return deep ? deepProfile : profile; }
    std::string_view pixelFormatFor(bool deep) const { return deep ? deepPixelFormat : pixelFormat; }
};

inline constexpr std::array<ExportPreset, 7> allExportPresets = {
    ExportPreset::h264_1080p, ExportPreset::h264_4k,    ExportPreset::h265_1080p, ExportPreset::h265_4k,
    ExportPreset::prores422,  ExportPreset::prores4444, ExportPreset::proresProxy};

/// The table, one row per preset in `allExportPresets` order.
const std::array<ExportPresetRow, allExportPresets.size()>& exportPresetRows();
/// The row of `preset`.
const ExportPresetRow& exportPresetRow(ExportPreset preset);
/// "h264_1080p", … "proresProxy".
std::string_view rawValue(ExportPreset preset);
/// The preset whose raw value is exactly `raw` (case and underscores count); nothing otherwise.
std::optional<ExportPreset> exportPresetFromRawValue(std::string_view raw);

/// How the bit rate scales with the picture size: 0.44 for 1280×720, 1 for 1920×1080, 4 for 3840×2160,
/// otherwise the ratio of its pixels to those of 1920×1080.
double frameSizeBitRateFactor(int width, int height);

}  // namespace Platform::Media
