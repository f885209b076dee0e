#pragma once
// RemoveBackgroundBackdrop: what "Remove Background" puts behind the subject — the blurred frame, a
// solid colour, transparency or a still picture that fills the frame (scaled to cover it, centred,
// cropped). A picture path that is empty or cannot be read as a local image file falls back to the
// blurred frame.
//
// Keeps the last picture it loaded: it is replaced only when a different path loads successfully. Not
// thread-safe; its owner serialises calls.

#include "EffectsEngine/RemoveBackgroundSettings.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"

#include <optional>
#include <string>

namespace EffectsEngine {

class RemoveBackgroundBackdrop {
public:
    using Image = Platform::Imaging::Image;
    using Rect = Platform::Imaging::Rect;

    /// The background for `frame` (whose extent is `extent`) under `settings`.
    Image make(const Image& frame, const RemoveBackgroundSettings& settings, const Rect& extent);

    /// The picture at `path` scaled to fill `extent`; nothing when it cannot be loaded.
    std::optional<Image> loadImage(const std::string& path, const Rect& extent);

private:
    struct Cached {
        std::string path;
        Image image;
    };
    std::optional<Cached> imageCache_;
};

}  // namespace EffectsEngine
