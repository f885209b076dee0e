#include "Platform/Imaging/YCbCr.h"

#include <stdexcept>

#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/Internal/PixelCodec.h"
#include "Platform/Imaging/Internal/SourceNodes.h"
#include "Platform/Imaging/Internal/YCbCrCodec.h"

namespace Platform::Imaging {

using namespace Internal;

Image imageFromYCbCr420(const YCbCr420View& planes, const YCbCrEncoding& encoding, ColorSpace space,
                        std::shared_ptr<const void> owner) {
    if (planes.width <= 0 || planes.height <= 0) return {};
    return Image(std::make_shared<YCbCrSourceNode>(planes, encoding, space, std::move(owner)));
}

namespace {

void renderYCbCrWith(const Evaluator& root, const MutableYCbCr420View& destination, const PixelRect& bounds,
                     ColorSpace space, const YCbCrEncoding& encoding) {
    const YCbCrEncoder encoder(encoding);
    const int rowPairs = (bounds.height + 1) / 2;
    parallelRows(0, rowPairs, 1, [&](int pair0, int pair1) {
        SpanScratch scratch;
        SpanScratch::Lease span(scratch);
        alignas(64) std::uint8_t top[SpanScratch::maxSpanWidth * 4];
        alignas(64) std::uint8_t bottom[SpanScratch::maxSpanWidth * 4];
        for (int pair = pair0; pair < pair1; ++pair) {
            const int upperRow = 2 * pair;
            const bool hasLowerRow = upperRow + 1 < bounds.height;
            std::uint8_t* upperLuma = destination.planes[0] + std::ptrdiff_t(upperRow) * destination.bytesPerRow[0];
            std::uint8_t* lowerLuma = upperLuma + destination.bytesPerRow[0];
            std::uint8_t* cb = destination.planes[1] + std::ptrdiff_t(pair) * destination.bytesPerRow[1];
            std::uint8_t* cr = destination.planes[2] + std::ptrdiff_t(pair) * destination.bytesPerRow[2];
            forEachSpan(bounds.x, bounds.maxX(), [&](int x, int width) {
                const int column = x - bounds.x;
                root.renderSpan(x, bounds.maxY() - 1 - upperRow, width, span.data(), scratch);
                encodePixels(span.data(), width, PixelFormat::rgba8, AlphaMode::premultiplied, space, top);
                encoder.encodeLuma(top, width, upperLuma + column);
                const std::uint8_t* lower = top;
                if (hasLowerRow) {
                    root.renderSpan(x, bounds.maxY() - 2 - upperRow, width, span.data(), scratch);
                    encodePixels(span.data(), width, PixelFormat::rgba8, AlphaMode::premultiplied, space, bottom);
                    encoder.encodeLuma(bottom, width, lowerLuma + column);
                    lower = bottom;
                }
                // Spans start at even columns (their width is even but for the last), so blocks never straddle two.
                encoder.encodeChroma(top, lower, width, cb + column / 2, cr + column / 2);
            });
        }
    });
}

}  // namespace

void renderYCbCr420(const Image& image, const MutableYCbCr420View& destination, const PixelRect& bounds,
                    ColorSpace space, const YCbCrEncoding& encoding) {
    if (destination.width != bounds.width || destination.height != bounds.height) {
        throw std::invalid_argument("render destination size differs from the bounds");
    }
    if (bounds.isEmpty()) return;
    if (!image.node()) {
        renderYCbCrWith(TransparentEvaluator(), destination, bounds, space, encoding);
        return;
    }
    const RenderPlan plan(*image.node(), bounds);
    renderYCbCrWith(plan.root(), destination, bounds, space, encoding);
}

}  // namespace Platform::Imaging
