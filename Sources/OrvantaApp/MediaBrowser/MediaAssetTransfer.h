#pragma once
// The media drag payload: what the media browser puts on a drag of one imported asset and what the
// timeline's lanes (and any other drop target of the application) read back, and the one way files
// dropped from outside become the list of media files to import.
//
// The payload is a JSON object {"assetID": "<UUID, upper case>", "durationSeconds": <number>,
// "hasVideo": <bool>, "hasAudio": <bool>} under the MIME format `mediaAssetTransferMimeType`. Readers
// need all four members with those types (unknown members are ignored); anything else is no payload.
#include <QByteArray>
#include <QString>

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "MediaManager/ImportedAsset.h"
#include "Platform/Core/Uuid.h"

class QMimeData;

namespace OrvantaApp {

/// The format of the payload in a drag's mime data: the content type "com.orvanta.mediaAssetTransfer".
inline constexpr const char* mediaAssetTransferMimeType = "com.orvanta.mediaAssetTransfer";

struct MediaAssetTransfer {
    Platform::Core::Uuid assetID;
    double durationSeconds = 0;
    bool hasVideo = false;
    bool hasAudio = false;

    /// The payload of an imported asset: its id, its duration in seconds (0 when unknown), and whether
    /// it has video and audio parameters.
    static MediaAssetTransfer of(const MediaManager::ImportedAsset& asset);

    QByteArray toJson() const;
    /// None for anything that is not a complete payload.
    static std::optional<MediaAssetTransfer> fromJson(const QByteArray& json);

    /// Puts the payload on `mime` under its format.
    void writeTo(QMimeData& mime) const;
    /// The payload a drag carries, if any (undecodable data counts as none).
    static std::optional<MediaAssetTransfer> readFrom(const QMimeData& mime);
};

/// The 21 lower-case extensions of the media files the editor takes from a drop: movies (mov, mp4, m4v,
/// mkv, avi, mxf, ts), audio (wav, mp3, aac, m4a, aiff, flac) and stills (png, jpg, jpeg, tiff, tif, bmp,
/// heic, exr).
const std::vector<std::string_view>& supportedMediaExtensions();
/// Whether the last extension of the path, in lower case, is one of them (clip.MOV yes, a.mov.zip and a
/// name without extension no). Only the name is tested.
bool hasSupportedMediaExtension(const std::filesystem::path& path);

/// The local files of a drop whose name has a supported extension, in drop order, duplicates kept; items
/// that are not local file URLs are left out. Never fails: an empty list is a normal result.
std::vector<std::filesystem::path> extractFileURLs(const QMimeData& mime);
/// Whether a drag carries local file URLs at all (a drop target accepts such a drag, whatever the files).
bool carriesFileURLs(const QMimeData& mime);

}  // namespace OrvantaApp
