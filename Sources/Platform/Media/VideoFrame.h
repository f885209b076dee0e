#pragma once
// VideoFrame: one decoded or to-be-encoded picture: pixel format, size, up to four planes (pointer and
// bytes per row), its presentation time and duration, and its colour description.
//
// A frame shares its pixel memory: copies are cheap and see the same pixels, which stay alive as long as
// any copy does. Pixels of a decoded frame are read-only; `allocate` makes a frame with memory of its own
// that its creator may fill through `mutableData` before handing it on.

#include <array>
#include <cstdint>
#include <memory>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/PixelFormat.h"

namespace Platform::Media {

class VideoFrame {
public:
    struct Plane {
        const std::uint8_t* data = nullptr;
        int stride = 0;  ///< bytes from one row to the next
    };
    /// Every plane a format has (planeCount), the rest empty.
    using Planes = std::array<Plane, 4>;

    /// An empty frame (no pixels).
    VideoFrame() = default;
    /// A frame over pixels owned by `storage`.
    VideoFrame(PixelFormat format, int width, int height, const Planes& planes, std::shared_ptr<const void> storage);

    /// A frame with zeroed memory of its own; rows start on 64-byte boundaries.
    static VideoFrame allocate(PixelFormat format, int width, int height);

    bool isEmpty() const { return !storage_; }
    /// True when another frame object (a copy, or a frame over part of these pixels) keeps these pixels too.
    bool sharesPixels() const { return storage_.use_count() > 1; }
    /// How many owners keep these pixels alive (this frame among them); 0 for an empty frame.
    long pixelOwnerCount() const { return storage_.use_count(); }
    /// What identifies the pixel memory: frames with the same one share their pixels; null for an empty frame.
    const void* pixelStorage() const { return storage_.get(); }
    PixelFormat format() const { return format_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const Plane& plane(int index) const { return planes_.at(static_cast<std::size_t>(index)); }
    /// Writable pixels of plane `index`: only for a frame made by `allocate` and not yet shared.
    std::uint8_t* mutableData(int index) { return const_cast<std::uint8_t*>(plane(index).data); }

    Core::MediaTime time;      ///< presentation time within its asset; invalid when not known
    Core::MediaTime duration;  ///< invalid when not known
    ColorDescription color;
    /// How wide a pixel is shown for each unit of its height (the sample aspect ratio): 1 for square pixels,
    /// 4/3 for HDV's 1440 × 1080 shown at 1920 × 1080. The picture is shown `width() × pixelAspect` wide.
    double pixelAspect = 1.0;
    /// For the RGB formats: true when the colour is already multiplied by alpha (what a compositor renders), false
    /// for straight colour, which alpha has yet to weigh (what files hold and decoders give). Moot where alpha is
    /// opaque; Y'CbCr with an alpha plane is always straight.
    bool premultipliedAlpha = false;

private:
    PixelFormat format_ = PixelFormat::rgba8;
    int width_ = 0;
    int height_ = 0;
    Planes planes_{};
    std::shared_ptr<const void> storage_;
};

}  // namespace Platform::Media
