#pragma once
// Pixel memory that images are made from and rendered into.
//
// Rows are stored from the top of the picture down (row 0 is the top row), `bytesPerRow` apart; image
// space has y up, so row 0 of a buffer showing pixel rectangle R holds y = R.maxY() − 1.
// Formats:
// - `bgra8`, `rgba8`: four 8-bit components in that memory order.
// - `r8`: one 8-bit component; read as the colour (v, 0, 0, 1) and written from the red component.
// - `rgbaHalf`: four IEEE half floats (R, G, B, A), as 64-bit RGBA half-float frames.
// - `rgbaFloat`: four 32-bit floats (R, G, B, A).
// - `rgba16`: four 16-bit words (R, G, B, A) in the machine's byte order, 0 … 65535, as deep RGB sources decode.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform::Core {
class KeptBlockPool;
}

namespace Platform::Imaging {

enum class PixelFormat { bgra8, rgba8, r8, rgbaHalf, rgbaFloat, rgba16 };
enum class AlphaMode { premultiplied, straight };

int bytesPerPixel(PixelFormat format);

/// A view of pixel memory owned elsewhere.
struct PixelBufferView {
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    PixelFormat format = PixelFormat::bgra8;
    AlphaMode alphaMode = AlphaMode::premultiplied;

    std::uint8_t* row(int y) const { return data + y * bytesPerRow; }
};

struct ConstPixelBufferView {
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t bytesPerRow = 0;
    PixelFormat format = PixelFormat::bgra8;
    AlphaMode alphaMode = AlphaMode::premultiplied;

    ConstPixelBufferView() = default;
    ConstPixelBufferView(const std::uint8_t* bytes, int w, int h, std::ptrdiff_t stride, PixelFormat pixelFormat,
                         AlphaMode alpha = AlphaMode::premultiplied)
        : data(bytes), width(w), height(h), bytesPerRow(stride), format(pixelFormat), alphaMode(alpha) {}
    ConstPixelBufferView(const PixelBufferView& v)  // NOLINT(google-explicit-constructor): a view narrows to const
        : data(v.data),
          width(v.width),
          height(v.height),
          bytesPerRow(v.bytesPerRow),
          format(v.format),
          alphaMode(v.alphaMode) {}

    const std::uint8_t* row(int y) const { return data + y * bytesPerRow; }
};

/// Frees a buffer's memory, or gives it back to the pool it came from.
struct PixelMemoryRelease {
    Core::KeptBlockPool* pool = nullptr;
    std::size_t bytes = 0;
    void operator()(std::uint8_t* p) const;
};

/// Owned pixel memory with tightly packed rows (64-byte aligned). Move-only.
class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(int width, int height, PixelFormat format, AlphaMode alphaMode = AlphaMode::premultiplied);
    /// The same from `pool`'s kept memory, which goes back to it with the buffer: pictures made anew every frame
    /// (a title growing or turning) then reuse pages already touched rather than fault fresh ones in. The pool
    /// outlives every buffer taken from it.
    PixelBuffer(int width, int height, PixelFormat format, AlphaMode alphaMode, Core::KeptBlockPool& pool);

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    AlphaMode alphaMode() const { return alphaMode_; }
    std::ptrdiff_t bytesPerRow() const { return bytesPerRow_; }
    std::uint8_t* data() { return bytes_.get(); }
    const std::uint8_t* data() const { return bytes_.get(); }
    std::size_t byteCount() const { return std::size_t(bytesPerRow_) * std::size_t(height_); }

    PixelBufferView view();
    ConstPixelBufferView view() const;

private:
    std::unique_ptr<std::uint8_t[], PixelMemoryRelease> bytes_;
    int width_ = 0;
    int height_ = 0;
    std::ptrdiff_t bytesPerRow_ = 0;
    PixelFormat format_ = PixelFormat::bgra8;
    AlphaMode alphaMode_ = AlphaMode::premultiplied;
};

}  // namespace Platform::Imaging
