/*
 * Carries an asset through drag and drop as a small JSON object and picks usable media files out
 * of dropped URLs. writeTo() and readFrom() go through toJson() and fromJson(), which must agree
 * on the four keys. Data that does not fit gives an empty result.
 */
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"

#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <nlohmann/json.hpp>

#include "Platform/Core/Json.h"

namespace OrvantaApp {

MediaAssetTransfer MediaAssetTransfer::of(const MediaManager::ImportedAsset& asset) {
    const double seconds = asset.duration.seconds();
    return {asset.id, std::isfinite(seconds) ? seconds : 0, asset.videoParams.has_value(),
            asset.audioParams.has_value()};
}

QByteArray MediaAssetTransfer::toJson() const {
    nlohmann::ordered_json object;
    object["assetID"] = assetID.string();
    // Checked again because the field can be set without of(). JSON has no NaN or infinity, and
    // fromJson() accepts only a number here.
    object["durationSeconds"] = std::isfinite(durationSeconds) ? durationSeconds : 0.0;
    object["hasVideo"] = hasVideo;
    object["hasAudio"] = hasAudio;
    return QByteArray::fromStdString(object.dump());
}

// All four keys are required and extra ones are ignored; an exception from parsing or from a
// missing key ends in the catch below.
std::optional<MediaAssetTransfer> MediaAssetTransfer::fromJson(const QByteArray& json) {
    try {
        const auto object =
            Platform::Core::Json::parse(std::string_view(json.constData(), static_cast<std::size_t>(json.size())));
        if (!object.is_object()) return std::nullopt;
        const auto& id = object.at("assetID");
        const auto& seconds = object.at("durationSeconds");
        const auto& video = object.at("hasVideo");
        const auto& audio = object.at("hasAudio");
        // Types are checked before conversion, so a 1 in place of true is refused.
        if (!id.is_string() || !seconds.is_number() || !video.is_boolean() || !audio.is_boolean()) return std::nullopt;
        const auto uuid = Platform::Core::Uuid::parse(id.get<std::string>());
        if (!uuid) return std::nullopt;
        return MediaAssetTransfer{*uuid, seconds.get<double>(), video.get<bool>(), audio.get<bool>()};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void MediaAssetTransfer::writeTo(QMimeData& mime) const { mime.setData(mediaAssetTransferMimeType, toJson()); }

std::optional<MediaAssetTransfer> MediaAssetTransfer::readFrom(const QMimeData& mime) {
    if (!mime.hasFormat(mediaAssetTransferMimeType)) return std::nullopt;
    return fromJson(mime.data(mediaAssetTransferMimeType));
}

// Entries are lower case without the dot, the form hasSupportedMediaExtension() compares with.
const std::vector<std::string_view>& supportedMediaExtensions() {
    static const std::vector<std::string_view> extensions{"mov", "mp4",  "m4v",  "mkv", "avi",  "mxf",  "ts",
                                                          "wav", "mp3",  "aac",  "m4a", "aiff", "flac", "png",
                                                          "jpg", "jpeg", "tiff", "tif", "bmp",  "heic", "exr"};
    return extensions;
}

bool hasSupportedMediaExtension(const std::filesystem::path& path) {
    auto extension = path.filename().extension().string();
    // "Clip.MOV" gives ".MOV" and then "mov", while "clip" and "clip." stop here with nothing
    // after the dot.
    if (extension.size() < 2) return false;
    extension.erase(0, 1);
    // std::tolower is undefined for negative values, hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto& all = supportedMediaExtensions();
    return std::find(all.begin(), all.end(), extension) != all.end();
}

// Keeps the order of the drop and judges by name alone; whether a file exists is not tested.
std::vector<std::filesystem::path> extractFileURLs(const QMimeData& mime) {
    std::vector<std::filesystem::path> files;
    for (const auto& url : mime.urls()) {
        if (!url.isLocalFile()) continue;
        std::filesystem::path path(url.toLocalFile().toStdString());
        if (hasSupportedMediaExtension(path)) files.push_back(std::move(path));
    }
    return files;
}

// Ignores extensions, so extractFileURLs() may still return an empty list after this says true.
bool carriesFileURLs(const QMimeData& mime) {
    const auto urls = mime.urls();
    return std::any_of(urls.begin(), urls.end(), [](const QUrl& url) { return url.isLocalFile(); });
}

}  // namespace OrvantaApp
