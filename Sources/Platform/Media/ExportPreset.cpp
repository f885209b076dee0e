#include "Platform/Media/ExportPreset.h"

namespace Platform::Media {

std::string_view rawValue(ExportPreset preset) {
    switch (preset) {
    case ExportPreset::h264_1080p:
        return "h264_1080p";
    case ExportPreset::h264_4k:
        return "h264_4k";
    case ExportPreset::h265_1080p:
        return "h265_1080p";
    case ExportPreset::h265_4k:
        return "h265_4k";
    case ExportPreset::prores422:
        return "prores422";
    case ExportPreset::prores4444:
        return "prores4444";
    case ExportPreset::proresProxy:
        return "proresProxy";
    }
    return {};
}

std::optional<ExportPreset> exportPresetFromRawValue(std::string_view raw) {
    for (const ExportPreset preset : allExportPresets)
        if (rawValue(preset) == raw) return preset;
    return std::nullopt;
}

ExportFormat exportFormat(ExportPreset preset) {
    constexpr int hdWidth = 1920, hdHeight = 1080, uhdWidth = 3840, uhdHeight = 2160;
    switch (preset) {
    case ExportPreset::h264_1080p:
        return {ContainerFormat::mp4, VideoCodec::h264, "high", hdWidth, hdHeight, AudioCodec::aac};
    case ExportPreset::h264_4k:
        return {ContainerFormat::mp4, VideoCodec::h264, "high", uhdWidth, uhdHeight, AudioCodec::aac};
    case ExportPreset::h265_1080p:
        return {ContainerFormat::mp4, VideoCodec::hevc, "main", hdWidth, hdHeight, AudioCodec::aac};
    case ExportPreset::h265_4k:
        return {ContainerFormat::mp4, VideoCodec::hevc, "main", uhdWidth, uhdHeight, AudioCodec::aac};
    case ExportPreset::prores422:
        return {ContainerFormat::quickTime, VideoCodec::prores, "standard", hdWidth, hdHeight, AudioCodec::pcm16};
    case ExportPreset::prores4444:
        return {ContainerFormat::quickTime, VideoCodec::prores, "4444", hdWidth, hdHeight, AudioCodec::pcm16};
    case ExportPreset::proresProxy:
        return {ContainerFormat::quickTime, VideoCodec::prores, "proxy", hdWidth, hdHeight, AudioCodec::pcm16};
    }
    return {};
}

double nominalVideoMegabitsPerSecond(ExportPreset preset) {
    switch (preset) {
    case ExportPreset::h264_1080p:
    case ExportPreset::h264_4k:
        return 20;
    case ExportPreset::h265_1080p:
    case ExportPreset::h265_4k:
        return 15;
    case ExportPreset::prores422:
        return 147;
    case ExportPreset::prores4444:
        return 330;
    case ExportPreset::proresProxy:
        return 36;
    }
    return 0;
}

double frameSizeBitRateFactor(int width, int height) {
    if (width == 1280 && height == 720) return 0.44;
    if (width == 1920 && height == 1080) return 1.0;
    if (width == 3840 && height == 2160) return 4.0;
    return static_cast<double>(width) * height / (1920.0 * 1080.0);
}

}  // namespace Platform::Media
