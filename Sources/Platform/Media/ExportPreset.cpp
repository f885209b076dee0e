/*
 * Holds the preset table as compile-time data and answers every lookup from it. Going from a
 * preset to its row is plain indexing by enumerator value, while going from a raw string to a
 * preset searches the rows. The bit rate factor stands apart from the table and depends only on
 * the picture size.
 */
#include "Platform/Media/ExportPreset.h"

namespace Platform::Media {

namespace {

using enum ExportPreset;
using enum ContainerFormat;
using enum VideoCodec;
using enum AudioCodec;

constexpr FrameRate fps24{24, 1};

// clang-format off
constexpr std::array<ExportPresetRow, allExportPresets.size()> rows{{
//   preset       id             label           box        codec   profile     layout          deep        deep layout     audio  size        rate   Mbit/s
    {h264_1080p,  "h264_1080p",  "H.264",        mp4,       h264,   "high",     "yuv420p",      "high",     "yuv420p",      aac,   1920, 1080, fps24, 20},
    {h264_4k,     "h264_4k",     "H.264",        mp4,       h264,   "high",     "yuv420p",      "high",     "yuv420p",      aac,   3840, 2160, fps24, 20},
    {h265_1080p,  "h265_1080p",  "H.265",        mp4,       hevc,   "main",     "yuv420p",      "main10",   "yuv420p10le",  aac,   1920, 1080, fps24, 15},
    {h265_4k,     "h265_4k",     "H.265",        mp4,       hevc,   "main",     "yuv420p",      "main10",   "yuv420p10le",  aac,   3840, 2160, fps24, 15},
    {prores422,   "prores422",   "ProRes 422",   quickTime, prores, "standard", "yuv422p10le",  "standard", "yuv422p10le",  pcm16, 1920, 1080, fps24, 147},
    {prores4444,  "prores4444",  "ProRes 4444",  quickTime, prores, "4444",     "yuva444p12le", "4444",     "yuva444p12le", pcm16, 1920, 1080, fps24, 330},
    {proresProxy, "proresProxy", "ProRes Proxy", quickTime, prores, "proxy",    "yuv422p10le",  "proxy",    "yuv422p10le",  pcm16, 1920, 1080, fps24, 36},
}};
// clang-format on

constexpr bool rowsFollowTheEnumeration() {
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].preset != allExportPresets[i]) return false;
    return true;
}
// Row lookup indexes by position, so a row out of order would silently give another preset's
// settings; this stops the build instead.
static_assert(rowsFollowTheEnumeration(), "one row per preset, in the enumeration's order");

}  // namespace

// The table has static storage, so references to rows and the string views in them stay valid for
// the whole run.
const std::array<ExportPresetRow, allExportPresets.size()>& exportPresetRows() { return rows; }

// A value outside the enumeration makes at() throw std::out_of_range.
const ExportPresetRow& exportPresetRow(ExportPreset preset) { return rows.at(static_cast<std::size_t>(preset)); }

std::string_view rawValue(ExportPreset preset) { return exportPresetRow(preset).id; }

std::optional<ExportPreset> exportPresetFromRawValue(std::string_view raw) {
    for (const ExportPresetRow& row : rows)
        if (row.id == raw) return row.preset;
    return std::nullopt;
}

double frameSizeBitRateFactor(int width, int height) {
    // Slightly below the true pixel ratio of 0.444…: a 20 Mbit/s row gives 8.8 at this size.
    if (width == 1280 && height == 720) return 0.44;
    if (width == 1920 && height == 1080) return 1.0;
    if (width == 3840 && height == 2160) return 4.0;
    // The cast comes first so that the product is computed in double and cannot overflow int.
    // 960×540 gives 0.25; a portrait 1080×1920 also lands here and gives 1.
    return static_cast<double>(width) * height / (1920.0 * 1080.0);
}

}  // namespace Platform::Media
