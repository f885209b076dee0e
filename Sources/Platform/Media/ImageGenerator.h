#pragma once
// ImageGenerator: still images of a movie's video at exact times (the frame whose presentation interval
// holds the time, as VideoDecoder finds it), as RGBA no larger than a maximum size with the aspect ratio
// kept, turned upright by the track's rotation when asked. The file is opened at the first request and
// kept open for the generator's life, so a run of requests decodes on where it can.
// One generator serves one thread at a time.

#include <filesystem>
#include <memory>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/AssetInfo.h"
#include "Platform/Media/Image.h"

namespace Platform::Media {

struct ImageGeneratorOptions {
    int maximumWidth = 0;   ///< 0: no bound on the width
    int maximumHeight = 0;  ///< 0: no bound on the height
    bool appliesRotation = false;
    int videoTrack = 0;
};

class ImageGenerator {
public:
    ImageGenerator(std::filesystem::path path, const ImageGeneratorOptions& options = {});
    ~ImageGenerator();
    ImageGenerator(const ImageGenerator&) = delete;
    ImageGenerator& operator=(const ImageGenerator&) = delete;

    /// The picture shown at `time`. Throws MediaError as VideoDecoder does.
    Image imageAt(const Core::MediaTime& time);

    struct Size {
        int width;
        int height;
        friend bool operator==(const Size&, const Size&) = default;
    };
    /// The size images of `track` come out at: the display size (pixel aspect applied, rotated when
    /// asked) scaled down to fit the maximum, never up, each side rounded and at least 1.
    static Size outputSize(const VideoTrackInfo& track, const ImageGeneratorOptions& options);

private:
    struct State;
    std::filesystem::path path_;
    ImageGeneratorOptions options_;
    std::unique_ptr<State> state_;
};

}  // namespace Platform::Media
