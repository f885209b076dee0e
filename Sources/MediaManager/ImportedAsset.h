#pragma once
// MediaManager::ImportedAsset: a media file the editor imported and probed. Not InterchangeKit::ImportedAsset (an
// asset record read from an FCPXML file), which becomes a media-bin item of a project; a load then finds and
// probes its file into one of these (OrvantaAPI/Persistence/ProjectRestore.h).
//
// One imported media file as the rest of the editor sees it: a fresh
// identity, the file as given, a display name, the exact duration and the parameters of its video and
// audio. Made by AssetImporter; immutable once made; not persisted.

#include <filesystem>
#include <optional>
#include <string>

#include "CoreMediaPlus/AudioParams.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/VideoParams.h"
#include "Platform/Core/Uuid.h"

namespace MediaManager {

struct ImportedAsset {
    Platform::Core::Uuid id;
    std::filesystem::path url;  ///< exactly as given to the importer
    std::string name;           ///< see displayName
    /// value/timescale of the media duration, reduced; `Rational::invalid()` when the duration is unknown.
    CoreMediaPlus::Rational duration;
    std::optional<CoreMediaPlus::VideoParams> videoParams;  ///< absent without a video track
    std::optional<CoreMediaPlus::AudioParams> audioParams;  ///< absent without an audio track
    /// A single picture: it shows for as long as its clip lasts; `duration` is then the length a clip of
    /// it gets when placed without one (`stillImageDuration`).
    bool isStillImage = false;
    /// The rate to edit the video at: its exact frames per second, or for video whose frames do not come evenly
    /// (a phone in low light) the common rate it was shot at, never its average; absent for stills, sound-only
    /// files and video whose rate is not known.
    std::optional<CoreMediaPlus::Rational> frameRate = std::nullopt;
    /// The size the video is shown at: `videoParams`' stored size with the pixel aspect ratio applied, then
    /// turned by the track's rotation (1440 × 1080 HDV shows at 1920 × 1080, a portrait phone recording stored
    /// at 1920 × 1080 at 1080 × 1920); 0 × 0 without video. What fitting, the project's format and the media
    /// browser go by.
    int displayWidth = 0;
    int displayHeight = 0;

    friend bool operator==(const ImportedAsset&, const ImportedAsset&) = default;
};

/// The length a still picture is placed with, 5 s; trimming gives it any other.
inline constexpr CoreMediaPlus::Rational stillImageDuration{5, 1};

/// The last component of `url` without its last extension: clip.mov gives "clip", take.final.mov gives
/// "take.final", a name without extension (or only a leading dot) is kept whole.
std::string displayName(const std::filesystem::path& url);

}  // namespace MediaManager
