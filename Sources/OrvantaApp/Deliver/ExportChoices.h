#pragma once
// OrvantaApp::ExportFormat: the deliver page's codec choice, which with the resolution picks a preset
// (`mapToExportPreset`); not RenderEngine::ExportFormat (the smart renderer's export target). What a preset
// writes, its label and its bit rate come from its row (Platform::Media::ExportPresetRow).
//
// The deliver page's three choices — codec, picture size and frame rate — with their labels (the text of
// their picker rows, also the only text a choice is made from, matched exactly), and what follows from
// them: the export preset and settings an export carries, the file extension of the container, the
// estimated size of the file and the timeline length as a timecode.
//
// Every choice reaches the file: the resolution sets the picture size of every codec, ProRes included,
// and the frame rate the file's rate exactly (29.97 is 30000/1001). The size estimate uses the bit rates
// the export encodes at (the preset row's `megabitsPerSecond`).
#include <QString>

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "Platform/Media/ExportPreset.h"

namespace OrvantaApp {

enum class ExportFormat { h264, h265, prores422, prores4444, proresProxy };
enum class ExportResolution { r720p, r1080p, r4k };
enum class ExportFrameRate { fps24, fps25, fps2997, fps30, fps60 };

inline constexpr std::array allExportFormats{ExportFormat::h264, ExportFormat::h265, ExportFormat::prores422,
                                             ExportFormat::prores4444, ExportFormat::proresProxy};
inline constexpr std::array allExportResolutions{ExportResolution::r720p, ExportResolution::r1080p,
                                                 ExportResolution::r4k};
inline constexpr std::array allExportFrameRates{ExportFrameRate::fps24, ExportFrameRate::fps25,
                                                ExportFrameRate::fps2997, ExportFrameRate::fps30,
                                                ExportFrameRate::fps60};

/// The label of the codec's presets: "H.264", "H.265", "ProRes 422", "ProRes 4444", "ProRes Proxy".
std::string_view label(ExportFormat format);
/// "720p", "1080p", "4K UHD".
std::string_view label(ExportResolution resolution);
/// "24", "25", "29.97", "30", "60" (the page adds " fps").
std::string_view label(ExportFrameRate rate);
std::optional<ExportFormat> exportFormatFrom(std::string_view label);
std::optional<ExportResolution> exportResolutionFrom(std::string_view label);
std::optional<ExportFrameRate> exportFrameRateFrom(std::string_view label);
/// The choice that is exactly `rate` frames per second, if one is.
std::optional<ExportFrameRate> exportFrameRateOf(const CoreMediaPlus::Rational& rate);

/// The preset of the codec (H.264 and H.265 at 4K UHD take their 4K preset, at any other size the 1080p one).
Platform::Media::ExportPreset mapToExportPreset(ExportFormat format, ExportResolution resolution);
/// The picture size and exact frame rate an export of these choices carries.
OrvantaAPI::ExportAPI::Settings exportSettings(ExportResolution resolution, ExportFrameRate rate);
/// ".mp4" for H.264 and H.265, ".mov" for the ProRes codecs.
std::string_view containerExtension(ExportFormat format);
/// `path` with its extension replaced by (or, without one, followed by) the container's.
QString withContainerExtension(const QString& path, ExportFormat format);

/// "--" for a length that is not above zero (or has a zero denominator); otherwise seconds × (bit rate ×
/// size factor) × 0.125 megabytes, as "%.0f MB", or "%.1f GB" above 1024 MB.
QString estimatedSize(const CoreMediaPlus::Rational& duration, ExportFormat format, ExportResolution resolution);
/// "HH:MM:SS:FF" at the project's frame rate, frames counted exactly as the viewers count them; 0 for a zero
/// denominator.
QString formatDuration(const CoreMediaPlus::Rational& duration, const CoreMediaPlus::Rational& frameRate);

}  // namespace OrvantaApp
