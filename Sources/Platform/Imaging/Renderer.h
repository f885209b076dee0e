#pragma once
// Renderer: computes an image's pixels into a buffer.
//
// A render evaluates the recipe once for the requested pixel rectangle: it plans the graph (which parts
// each step needs), materialises only the steps that read neighbouring pixels (blurs, resampling), and
// streams everything else (pixel sources, point filters, composites, generators) row span by row span
// in parallel, fusing consecutive point filters into one pass. Output is converted from the working
// space to the buffer's colour space and format on the way out.
//
// A renderer keeps no state between renders and may render from several threads at once; its thread
// limit applies to each render separately.

#include <memory>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging {

struct RendererOptions {
    /// Threads one render may use; 0 means all available.
    int maxThreads = 0;
};

class Renderer {
public:
    explicit Renderer(RendererOptions options = {});
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    /// Draws the pixels of `bounds` (image space) into `destination`, whose size must equal the size of
    /// `bounds` (std::invalid_argument otherwise): buffer row 0 receives image row bounds.maxY() − 1. Pixels outside
    /// the image's extent come out transparent. Numbers are converted to `space`; `unmanaged` copies working values.
    void render(const Image& image, const PixelBufferView& destination, const PixelRect& bounds,
                ColorSpace space) const;

    /// The same into a new buffer of `format` sized like `bounds`.
    PixelBuffer render(const Image& image, const PixelRect& bounds, PixelFormat format, ColorSpace space) const;

private:
    struct Implementation;
    std::unique_ptr<Implementation> implementation_;
};

/// One-off render with all threads.
void renderToBuffer(const Image& image, const PixelBufferView& destination, const PixelRect& bounds, ColorSpace space);

}  // namespace Platform::Imaging
