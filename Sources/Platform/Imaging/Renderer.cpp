/*
 * Renders an image by planning its graph for the requested bounds, then evaluating and encoding it
 * span by span in parallel bands of rows. All of this runs inside the renderer's task arena, which
 * caps the threads taking part. The evaluator at the plan's root decides whether spans travel as
 * planes or as interleaved pixels, and each span is converted to the destination's format as soon
 * as it is computed.
 */
#include "Platform/Imaging/Renderer.h"

#include <stdexcept>

#include <tbb/task_arena.h>

#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/Internal/PixelCodec.h"

namespace Platform::Imaging {

using namespace Internal;

struct Renderer::Implementation {
    tbb::task_arena arena;
    explicit Implementation(int maxThreads) : arena(maxThreads > 0 ? maxThreads : tbb::task_arena::automatic) {}
};

Renderer::Renderer(RendererOptions options) : implementation_(std::make_unique<Implementation>(options.maxThreads)) {}

Renderer::~Renderer() = default;

namespace {

void renderWith(const Evaluator& root, const PixelBufferView& destination, const PixelRect& bounds, ColorSpace space) {
    const int pixelBytes = bytesPerPixel(destination.format);
    // Asked once, since the answer holds for the whole render and selects the encoder for every
    // span.
    const bool planar = root.rendersPlanes();
    // Small bands keep the threads busy; each band reuses one set of scratch spans.
    parallelRows(bounds.y, bounds.maxY(), 2, [&](int y0, int y1) {
        SpanScratch& scratch = SpanScratch::ofThisThread();
        SpanScratch::Lease span(scratch);
        for (int y = y0; y < y1; ++y) {
            // Image y runs up while buffer rows run down: for bounds with y = 10 and height 4, y =
            // 13 lands in row 0 and y = 10 in row 3.
            std::uint8_t* row = destination.row(bounds.maxY() - 1 - y);
            forEachSpan(bounds.x, bounds.maxX(), [&](int x, int width) {
                std::uint8_t* at = row + std::ptrdiff_t(x - bounds.x) * pixelBytes;
                if (planar) {
                    root.renderPlanes(x, y, width, span.data(), scratch);
                    // The encoder needs working memory of its own while span still holds the
                    // planes it reads, hence a second lease.
                    SpanScratch::Lease pixels(scratch);
                    encodePlanarPixels(span.data(), spanPlaneStride, width, destination.format, destination.alphaMode,
                                       space, at, pixels.data());
                    // Leaves only this span's lambda; the loop goes on with the next span.
                    return;
                }
                root.renderSpan(x, y, width, span.data(), scratch);
                encodePixels(span.data(), width, destination.format, destination.alphaMode, space, at);
            });
        }
    });
}

}  // namespace

void Renderer::render(const Image& image, const PixelBufferView& destination, const PixelRect& bounds,
                      ColorSpace space) const {
    if (destination.width != bounds.width || destination.height != bounds.height) {
        throw std::invalid_argument("render destination size differs from the bounds");
    }
    if (bounds.isEmpty()) return;
    implementation_->arena.execute([&] {
        // An image without a node still writes its pixels, so old contents of the destination do
        // not show through.
        if (!image.node()) {
            renderWith(TransparentEvaluator(), destination, bounds, space);
            return;
        }
        // The plan owns the root evaluator and so has to live until renderWith returns.
        const RenderPlan plan(*image.node(), bounds);
        renderWith(plan.root(), destination, bounds, space);
    });
}

PixelBuffer Renderer::render(const Image& image, const PixelRect& bounds, PixelFormat format, ColorSpace space) const {
    // Negative bounds give a buffer clamped to zero, which then fails the size check in the other
    // overload and throws.
    PixelBuffer buffer(bounds.width, bounds.height, format);
    render(image, buffer.view(), bounds, space);
    return buffer;
}

void renderToBuffer(const Image& image, const PixelBufferView& destination, const PixelRect& bounds, ColorSpace space) {
    static const Renderer renderer;
    renderer.render(image, destination, bounds, space);
}

}  // namespace Platform::Imaging
