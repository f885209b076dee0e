#include "Platform/Imaging/YCbCr.h"

#include <stdexcept>

#include "Platform/Imaging/Internal/FloatYCbCrCodec.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/Internal/SourceNodes.h"

namespace Platform::Imaging {

using namespace Internal;

Image imageFromYCbCr420(const YCbCr420View& planes, const YCbCrEncoding& encoding, ColorSpace space,
                        std::shared_ptr<const void> owner) {
    if (planes.width <= 0 || planes.height <= 0) return {};
    return Image(std::make_shared<YCbCrSourceNode>(planes, encoding, space, std::move(owner)));
}

Image imageFromYCbCr(const YCbCrPlanesView& planes, const YCbCrEncoding& encoding, ColorSpace space,
                     std::shared_ptr<const void> owner) {
    if (planes.width <= 0 || planes.height <= 0) return {};
    if (planes.bitDepth < 8 || planes.bitDepth > 16) throw std::invalid_argument("Y'CbCr samples have 8 to 16 bits");
    if (planes.bitDepth == 8 && planes.halfWidthChroma && planes.halfHeightChroma) {
        const YCbCr420View view{{planes.planes[0], planes.planes[1], planes.planes[2]},
                                {planes.bytesPerRow[0], planes.bytesPerRow[1], planes.bytesPerRow[2]},
                                planes.width,
                                planes.height};
        return imageFromYCbCr420(view, encoding, space, std::move(owner));
    }
    return Image(std::make_shared<PlanarYCbCrSourceNode>(planes, encoding, space, std::move(owner)));
}

namespace {

// Sample `column` of `row` in a plane of bytes or of 16-bit words.
template <typename Sample>
Sample* sampleAt(const MutableYCbCrView& view, int plane, int row, int column) {
    return reinterpret_cast<Sample*>(view.planes[plane] + std::ptrdiff_t(row) * view.bytesPerRow[plane]) + column;
}

template <typename Sample>
void renderYCbCrWith(const Evaluator& root, const MutableYCbCrView& destination, const PixelRect& bounds,
                     ColorSpace space, const YCbCrEncoding& encoding) {
    const FloatYCbCrEncoder encoder(encoding, destination.bitDepth, space);
    const int rowsPerChromaRow = destination.halfHeightChroma ? 2 : 1;
    const int chromaRows = (bounds.height + rowsPerChromaRow - 1) / rowsPerChromaRow;
    const bool pairs = destination.halfWidthChroma;
    parallelRows(0, chromaRows, 1, [&](int chroma0, int chroma1) {
        SpanScratch& scratch = SpanScratch::ofThisThread();
        SpanScratch::Lease span(scratch);
        RgbPlanes top, bottom;
        for (int chromaRow = chroma0; chromaRow < chroma1; ++chromaRow) {
            const int upperRow = rowsPerChromaRow * chromaRow;
            const bool hasLowerRow = rowsPerChromaRow == 2 && upperRow + 1 < bounds.height;
            forEachSpan(bounds.x, bounds.maxX(), [&](int x, int width) {
                const int column = x - bounds.x;
                root.renderSpan(x, bounds.maxY() - 1 - upperRow, width, span.data(), scratch);
                encoder.toPlanes(span.data(), width, top);
                encoder.encodeLuma(top, width, sampleAt<Sample>(destination, 0, upperRow, column));
                if (hasLowerRow) {
                    root.renderSpan(x, bounds.maxY() - 2 - upperRow, width, span.data(), scratch);
                    encoder.toPlanes(span.data(), width, bottom);
                    encoder.encodeLuma(bottom, width, sampleAt<Sample>(destination, 0, upperRow + 1, column));
                    top.add(bottom, width);
                }
                // Spans start at even columns (their width is even but for the last), so pairs never straddle two.
                const int chromaColumn = pairs ? column / 2 : column;
                encoder.encodeChroma(top, width, pairs, hasLowerRow ? 2 : 1,
                                     sampleAt<Sample>(destination, 1, chromaRow, chromaColumn),
                                     sampleAt<Sample>(destination, 2, chromaRow, chromaColumn));
            });
        }
    });
}

void renderYCbCrFrom(const Evaluator& root, const MutableYCbCrView& destination, const PixelRect& bounds,
                     ColorSpace space, const YCbCrEncoding& encoding) {
    if (destination.bitDepth == 8) renderYCbCrWith<std::uint8_t>(root, destination, bounds, space, encoding);
    else renderYCbCrWith<std::uint16_t>(root, destination, bounds, space, encoding);
}

}  // namespace

void renderYCbCr(const Image& image, const MutableYCbCrView& destination, const PixelRect& bounds, ColorSpace space,
                 const YCbCrEncoding& encoding) {
    if (destination.width != bounds.width || destination.height != bounds.height) {
        throw std::invalid_argument("render destination size differs from the bounds");
    }
    if (destination.bitDepth != 8 && destination.bitDepth != 10) {
        throw std::invalid_argument("Y'CbCr samples have 8 or 10 bits");
    }
    if (bounds.isEmpty()) return;
    if (!image.node()) {
        renderYCbCrFrom(TransparentEvaluator(), destination, bounds, space, encoding);
        return;
    }
    const RenderPlan plan(*image.node(), bounds);
    renderYCbCrFrom(plan.root(), destination, bounds, space, encoding);
}

void renderYCbCr420(const Image& image, const MutableYCbCr420View& destination, const PixelRect& bounds,
                    ColorSpace space, const YCbCrEncoding& encoding) {
    MutableYCbCrView view;
    for (int i = 0; i < 3; ++i) {
        view.planes[i] = destination.planes[i];
        view.bytesPerRow[i] = destination.bytesPerRow[i];
    }
    view.width = destination.width;
    view.height = destination.height;
    renderYCbCr(image, view, bounds, space, encoding);
}

}  // namespace Platform::Imaging
