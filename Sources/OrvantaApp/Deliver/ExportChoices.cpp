/*
 * Turns the deliver page's enum choices into what an export carries, and picker text back into
 * choices. Format and resolution go through `mapToExportPreset`, and label, container and bit rate
 * are read from that preset's row, so the row stays their one source. Picture size and frame rate
 * bypass the preset and travel in the export settings instead. The functions keep no state between
 * calls, so their order does not matter.
 */
#include "OrvantaApp/Deliver/ExportChoices.h"

#include <algorithm>
#include <cmath>

#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/Mixer/MixerLevels.h"

namespace OrvantaApp {

using Platform::Media::ExportPreset;

namespace {

// Compares the text with the same `label` overloads that produce the picker text, so a reworded
// label still finds its choice. The match is exact: "29.97" gives `fps2997`, while "29.97 fps"
// gives nothing.
template <class Choice, std::size_t N>
std::optional<Choice> fromLabel(const std::array<Choice, N>& all, std::string_view text) {
    for (const auto choice : all)
        if (label(choice) == text) return choice;
    return std::nullopt;
}

std::pair<int, int> frameSize(ExportResolution resolution) {
    switch (resolution) {
    case ExportResolution::r720p:
        return {1280, 720};
    case ExportResolution::r1080p:
        return {1920, 1080};
    case ExportResolution::r4k:
        return {3840, 2160};
    }
    // The switch has no default case, so a compiler can warn when a new enumerator is left out.
    // This return only serves a value outside the enum.
    return {1920, 1080};
}

double secondsOf(const CoreMediaPlus::Rational& duration) {
    if (duration.denominator() == 0) return 0.0;
    // Both parts become doubles before the division, since 1/2 s divided as integers would be 0.
    return static_cast<double>(duration.numerator()) / static_cast<double>(duration.denominator());
}

}  // namespace

std::string_view label(ExportFormat format) {
    // The label depends on the codec alone here; 1080p merely fills the argument needed to reach a
    // row.
    return Platform::Media::exportPresetRow(mapToExportPreset(format, ExportResolution::r1080p)).label;
}

std::string_view label(ExportResolution resolution) {
    switch (resolution) {
    case ExportResolution::r720p:
        return "720p";
    case ExportResolution::r1080p:
        return "1080p";
    case ExportResolution::r4k:
        return "4K UHD";
    }
    return "1080p";
}

std::string_view label(ExportFrameRate rate) {
    switch (rate) {
    case ExportFrameRate::fps24:
        return "24";
    case ExportFrameRate::fps25:
        return "25";
    case ExportFrameRate::fps2997:
        return "29.97";
    case ExportFrameRate::fps30:
        return "30";
    case ExportFrameRate::fps60:
        return "60";
    }
    return "24";
}

std::optional<ExportFormat> exportFormatFrom(std::string_view text) { return fromLabel(allExportFormats, text); }
std::optional<ExportResolution> exportResolutionFrom(std::string_view text) {
    return fromLabel(allExportResolutions, text);
}
std::optional<ExportFrameRate> exportFrameRateFrom(std::string_view text) {
    return fromLabel(allExportFrameRates, text);
}

ExportPreset mapToExportPreset(ExportFormat format, ExportResolution resolution) {
    const bool uhd = resolution == ExportResolution::r4k;
    switch (format) {
    case ExportFormat::h264:
        // 720p shares the 1080p preset. Its smaller picture comes from `exportSettings`, which
        // still carries 1280 by 720.
        return uhd ? ExportPreset::h264_4k : ExportPreset::h264_1080p;
    case ExportFormat::h265:
        return uhd ? ExportPreset::h265_4k : ExportPreset::h265_1080p;
    case ExportFormat::prores422:
        // The ProRes codecs have one preset each, so from here on the resolution has no influence
        // on the result.
        return ExportPreset::prores422;
    case ExportFormat::prores4444:
        return ExportPreset::prores4444;
    case ExportFormat::proresProxy:
        return ExportPreset::proresProxy;
    }
    return ExportPreset::h264_1080p;
}

namespace {

CoreMediaPlus::Rational framesPerSecond(ExportFrameRate rate) {
    switch (rate) {
    case ExportFrameRate::fps24:
        return {24, 1};
    case ExportFrameRate::fps25:
        return {25, 1};
    case ExportFrameRate::fps2997:
        return {30000, 1001};
    case ExportFrameRate::fps30:
        return {30, 1};
    case ExportFrameRate::fps60:
        return {60, 1};
    }
    return {24, 1};
}

}  // namespace

std::optional<ExportFrameRate> exportFrameRateOf(const CoreMediaPlus::Rational& rate) {
    if (!rate.isValid()) return std::nullopt;
    // Rates are compared as fractions, not rounded decimals: 30000/1001 finds `fps2997`, but
    // 2997/100 is a slightly different value and finds nothing.
    for (const auto choice : allExportFrameRates)
        if (framesPerSecond(choice) == rate) return choice;
    return std::nullopt;
}

OrvantaAPI::ExportAPI::Settings exportSettings(ExportResolution resolution, ExportFrameRate rate) {
    const auto [width, height] = frameSize(resolution);
    return {.width = width, .height = height, .frameRate = framesPerSecond(rate)};
}

std::string_view containerExtension(ExportFormat format) {
    const auto container =
        Platform::Media::exportPresetRow(mapToExportPreset(format, ExportResolution::r1080p)).container;
    return container == Platform::Media::ContainerFormat::quickTime ? ".mov" : ".mp4";
}

// Only a dot inside the last path component counts. In "/a/clip.mp4" the slash is at 2 and the dot
// at 7, so the name is cut at the dot. In "/a.b/clip" the dot at 2 lies before the slash at 4, so
// the extension is appended.
QString withContainerExtension(const QString& path, ExportFormat format) {
    const auto extension = QString::fromUtf8(containerExtension(format).data());
    const qsizetype slash = path.lastIndexOf('/');
    const qsizetype dot = path.lastIndexOf('.');
    // A dot that starts the name (".mp4", a hidden file) is part of the name, not an extension.
    const bool hasExtension = dot > slash + 1;
    return (hasExtension ? path.left(dot) : path) + extension;
}

QString estimatedSize(const CoreMediaPlus::Rational& duration, ExportFormat format, ExportResolution resolution) {
    if (duration.denominator() == 0) return "--";
    const double seconds = secondsOf(duration);
    if (!(seconds > 0.0)) return "--";
    const auto [width, height] = frameSize(resolution);
    const double rate = Platform::Media::exportPresetRow(mapToExportPreset(format, resolution)).megabitsPerSecond;
    const double factor = Platform::Media::frameSizeBitRateFactor(width, height);
    // The factor 0.125 turns megabits into megabytes. If rate times factor were 40, 60 s would
    // give "300 MB", and 300 s would give 1500 MB, shown as "1.5 GB". Exactly 1024 still reads as
    // MB.
    const double megabytes = seconds * (rate * factor) * 0.125;
    if (megabytes > 1024.0) return MixerLevels::fixed(megabytes * (1.0 / 1024.0), 1) + " GB";
    return MixerLevels::fixed(megabytes, 0) + " MB";
}

QString formatDuration(const CoreMediaPlus::Rational& duration, const CoreMediaPlus::Rational& frameRate) {
    // Lengths beyond what a timecode can show are held at its largest whole hour count.
    const CoreMediaPlus::Rational longest(3600000000LL, 1);
    // Validity is tested before the comparison, so an invalid length becomes zero without being
    // compared with the limit.
    const CoreMediaPlus::Rational bounded =
        duration.isValid() ? std::min(duration, longest) : CoreMediaPlus::Rational::zero();
    // Frames counted exactly: 241/24 s is 10 s and 1 frame, which a product of doubles can read as 0 frames.
    return QString::fromStdString(TimeMapping::timecode(bounded, TimeMapping::usableFrameRate(frameRate)));
}

}  // namespace OrvantaApp
