/*
 * Picks what lies behind the subject by mode and fits it to the frame's extent. make() sends a
 * picture path through loadImage(), which decodes the file only when the path differs from the
 * kept one but works out the fit on each call, so a new frame size needs no new decode. A picture
 * that cannot be used leaves the switch and ends at the blurred frame, the same result as an
 * unlisted mode.
 */
#include "EffectsEngine/RemoveBackgroundBackdrop.h"

#include "EffectsEngine/RemoveBackgroundMatte.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Vision/ImageFile.h"

#include <algorithm>
#include <cstring>

namespace EffectsEngine {

namespace Imaging = Platform::Imaging;

namespace {

constexpr double minimumBlur = 0.01;

std::optional<Imaging::Image> decodePicture(const std::string& path) {
    auto picture = Platform::Vision::readImageFile(path);
    if (!picture) return std::nullopt;
    Imaging::PixelBuffer pixels(picture->width, picture->height, Imaging::PixelFormat::rgba8,
                                Imaging::AlphaMode::straight);
    const std::size_t rowBytes = std::size_t(picture->width) * 4;
    // Copied row by row because the buffer's rows may be longer than width × 4 bytes, while the
    // decoded rows are tightly packed.
    for (int y = 0; y < picture->height; ++y)
        std::memcpy(pixels.data() + y * pixels.bytesPerRow(), picture->pixels.data() + std::size_t(y) * rowBytes,
                    rowBytes);
    return Imaging::Image::fromPixels(std::move(pixels), Imaging::ColorSpace::sRGB);
}

}  // namespace

std::optional<Imaging::Image> RemoveBackgroundBackdrop::loadImage(const std::string& path, const Rect& extent) {
    if (path.empty()) return std::nullopt;
    if (!imageCache_ || imageCache_->path != path) {
        auto loaded = decodePicture(path);
        // A failed load returns before the cache is touched, so the earlier picture stays usable
        // under its own path.
        if (!loaded) return std::nullopt;
        imageCache_ = Cached{path, std::move(*loaded)};
    }
    const Image& image = imageCache_->image;
    const Rect source = image.extent();
    // Written as negations so that a NaN size is refused too; the sizes are divisors below.
    if (!(source.width > 0) || !(source.height > 0)) return std::nullopt;

    // The larger ratio covers the frame in both directions. A 1000×500 picture on a 1920×1080
    // frame gives max(1.92, 2.16) = 2.16, so it becomes 2160×1080 and loses 120 at each side.
    const double k = std::max(extent.width / source.width, extent.height / source.height);
    // The picture moves to the origin before scaling, so its own offset is not scaled; centring
    // comes last, in frame units.
    const auto fill = Imaging::AffineTransform::translation(-source.minX(), -source.minY())
                          .concatenating(Imaging::AffineTransform::scale(k, k))
                          .concatenating(Imaging::AffineTransform::translation(
                              extent.minX() + (extent.width - k * source.width) / 2,
                              extent.minY() + (extent.height - k * source.height) / 2));
    // Edge pixels repeated outwards first, so resampling leaves no half-transparent rim at the frame's edges.
    return image.clampedToExtent().transformed(fill).cropped(extent);
}

Imaging::Image RemoveBackgroundBackdrop::make(const Image& frame, const RemoveBackgroundSettings& settings,
                                              const Rect& extent) {
    switch (settings.mode) {
    case RemoveBackgroundSettings::image:
        if (auto picture = loadImage(settings.imagePath, extent)) {
            return settings.blur > minimumBlur ? RemoveBackgroundMatte::blurred(*picture, settings.blur, extent)
                                               : *picture;
        }
        break;  // an unusable picture: the blurred frame, as in the default mode
    case RemoveBackgroundSettings::transparent:
        return Image::constantColor(Imaging::Color::clear()).cropped(extent);
    case RemoveBackgroundSettings::solidColor:
        return Image::constantColor(settings.color).cropped(extent);
    default:
        break;
    }
    return settings.blur > minimumBlur ? RemoveBackgroundMatte::blurred(frame, settings.blur, extent) : frame;
}

}  // namespace EffectsEngine
