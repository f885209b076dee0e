/*
 * Wraps planar Y'CbCr memory as images, draws images into such planes, and copies codes from one
 * plane layout to another. Reading only builds a source node that is handed the planes and their
 * owner. Drawing checks the destination, plans the image for the bounds, then renders and encodes
 * span by span, rows in parallel. Conversion works on the stored codes alone, without an image.
 * Drawing and conversion share one layout check, which must pass before a sample is written.
 */
#include "Platform/Imaging/YCbCr.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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
    // Tested before the depth, so a picture without pixels gives an empty image whatever its
    // bitDepth says.
    if (planes.width <= 0 || planes.height <= 0) return {};
    if (planes.bitDepth < 8 || planes.bitDepth > 16) throw std::invalid_argument("Y'CbCr samples have 8 to 16 bits");
    // YCbCr420View has no fields for depth, chroma shape or alpha, so only planes that match its
    // fixed layout may take this path.
    if (planes.bitDepth == 8 && planes.halfWidthChroma && planes.halfHeightChroma && !planes.alpha) {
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
    // The row offset is in bytes, so it is added before the cast; the column counts samples after
    // it. With 16-bit words, column 3 lies 6 bytes into the row.
    return reinterpret_cast<Sample*>(view.planes[plane] + std::ptrdiff_t(row) * view.bytesPerRow[plane]) + column;
}

// Sample must match destination.bitDepth, and bounds must have the destination's size: rows and
// columns are worked out from bounds without a further check.
template <typename Sample>
void renderYCbCrWith(const Evaluator& root, const MutableYCbCrView& destination, const PixelRect& bounds,
                     ColorSpace space, const YCbCrEncoding& encoding) {
    const FloatYCbCrEncoder encoder(encoding, destination.bitDepth, space);
    const int rowsPerChromaRow = destination.halfHeightChroma ? 2 : 1;
    // Rounded up so that an odd last row still gets chroma: 5 rows at 4:2:0 give (5 + 2 - 1) / 2 =
    // 3 chroma rows, the last standing for row 4 alone.
    const int chromaRows = (bounds.height + rowsPerChromaRow - 1) / rowsPerChromaRow;
    const bool pairs = destination.halfWidthChroma;
    // With an alpha plane the chroma is 4:4:4 (checked by the caller): no block mixes two pixels' straight colours.
    const bool withAlpha = destination.alpha != nullptr;
    // Planes from a root that renders them (decoded video stacked), RGBA pixels otherwise.
    const bool planar = root.rendersPlanes();
    // The root decides how the span is laid out, so the render call and the encoder call that
    // reads the span must be chosen together.
    const auto renderRow = [&](int x, int y, int width, float* span, SpanScratch& scratch, RgbPlanes& out,
                               float* alpha) {
        if (planar) {
            root.renderPlanes(x, y, width, span, scratch);
            encoder.toPlanesFromPlanarSpan(span, width, out, alpha);
        } else {
            root.renderSpan(x, y, width, span, scratch);
            encoder.toPlanes(span, width, out, alpha);
        }
    };
    // The unit of work is a chroma row with its one or two luma rows, so no chroma sample is
    // shared between two workers.
    parallelRows(0, chromaRows, 1, [&](int chroma0, int chroma1) {
        // Fetched inside the worker, so that each one uses the scratch of the thread it runs on.
        SpanScratch& scratch = SpanScratch::ofThisThread();
        SpanScratch::Lease span(scratch);
        RgbPlanes top, bottom;
        alignas(64) float coverage[SpanScratch::maxSpanWidth];
        for (int chromaRow = chroma0; chromaRow < chroma1; ++chromaRow) {
            const int upperRow = rowsPerChromaRow * chromaRow;
            const bool hasLowerRow = rowsPerChromaRow == 2 && upperRow + 1 < bounds.height;
            forEachSpan(bounds.x, bounds.maxX(), [&](int x, int width) {
                const int column = x - bounds.x;
                // Image y grows upwards while plane rows run from the top, hence the flip: for
                // bounds from y = 0 with height 4, row 0 reads y = 3 and the row below it y = 2.
                renderRow(x, bounds.maxY() - 1 - upperRow, width, span.data(), scratch, top,
                          withAlpha ? coverage : nullptr);
                // Luma has to be encoded before the lower row is added into top, which then no
                // longer holds this row alone.
                encoder.encodeLuma(top, width, sampleAt<Sample>(destination, 0, upperRow, column));
                if (withAlpha)
                    encoder.encodeAlpha(
                        coverage, width,
                        reinterpret_cast<Sample*>(destination.alpha +
                                                  std::ptrdiff_t(upperRow) * destination.alphaBytesPerRow) +
                            column);
                if (hasLowerRow) {
                    // No coverage is asked for, since a lower row exists only with half-height
                    // chroma, which checkAlphaLayout refuses beside alpha. The span buffer can be
                    // reused because the upper row has already been converted into top.
                    renderRow(x, bounds.maxY() - 2 - upperRow, width, span.data(), scratch, bottom, nullptr);
                    encoder.encodeLuma(bottom, width, sampleAt<Sample>(destination, 0, upperRow + 1, column));
                    top.add(bottom, width);
                }
                // Spans start at even columns (their width is even but for the last), so pairs never straddle two.
                const int chromaColumn = pairs ? column / 2 : column;
                // The count passed after pairs is the number of rows summed in top: 2, or 1 for
                // 4:2:2, 4:4:4 and the last row of an odd height.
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

namespace {

// Here x counts samples and bytesPerRow counts bytes. Deeper samples come back as the whole 16-bit
// word, not masked to bitDepth.
int sampleOf(const std::uint8_t* plane, std::ptrdiff_t bytesPerRow, int bitDepth, int x, int y) {
    const std::uint8_t* row = plane + std::ptrdiff_t(y) * bytesPerRow;
    return bitDepth == 8 ? row[x] : reinterpret_cast<const std::uint16_t*>(row)[x];
}

// The cast narrows without a check, so value must already fit the depth; rescaled clamps what the
// luma and chroma passes store.
void storeSample(const MutableYCbCrView& view, int plane, int x, int y, int value) {
    std::uint8_t* row = view.planes[plane] + std::ptrdiff_t(y) * view.bytesPerRow[plane];
    if (view.bitDepth == 8) row[x] = static_cast<std::uint8_t>(value);
    else reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(value);
}

// A code of `from` bits at `to` bits, rounded: a whole-step shift, as limited-range codes scale.
int rescaled(std::int64_t sumOfCodes, int count, int from, int to) {
    const int maxCode = (1 << to) - 1;
    // Mean and scaling are one floating-point step, so the result is rounded only once; count must
    // not be zero. Code 235 at 8 bits becomes 235 * 1024 / 256 = 940 at 10.
    const double value = double(sumOfCodes) / count * double(1 << to) / double(1 << from);
    // Scaling down can round past the top: 1023 at 10 bits is 255.75 at 8, which rounds to 256 and
    // is clamped to 255.
    return std::clamp(int(std::nearbyint(value)), 0, maxCode);
}

// Refuses an alpha plane beside subsampled chroma, whose blocks would mix straight colours of unlike coverage.
void checkAlphaLayout(const MutableYCbCrView& destination) {
    if (destination.alpha && (destination.halfWidthChroma || destination.halfHeightChroma))
        throw std::invalid_argument("An alpha plane goes with 4:4:4 Y'CbCr only");
}

}  // namespace

// The checks come first, so a refused call leaves the destination untouched. Luma, chroma and
// alpha then follow as separate passes, because chroma has its own row count.
void convertYCbCrLayout(const YCbCrPlanesView& source, const MutableYCbCrView& destination) {
    if (source.width != destination.width || source.height != destination.height)
        throw std::invalid_argument("Y'CbCr layouts convert at one size");
    // Straight colour copied without its alpha would show what the alpha hides.
    if (source.alpha && !destination.alpha)
        throw std::invalid_argument("Y'CbCr with alpha converts only to a layout with alpha");
    if (destination.bitDepth != 8 && destination.bitDepth != 10)
        throw std::invalid_argument("Y'CbCr samples have 8 or 10 bits");
    checkAlphaLayout(destination);
    const int width = source.width, height = source.height;
    const int sourceStepX = source.halfWidthChroma ? 2 : 1, sourceStepY = source.halfHeightChroma ? 2 : 1;
    const int stepX = destination.halfWidthChroma ? 2 : 1, stepY = destination.halfHeightChroma ? 2 : 1;
    const int chromaWidth = (width + stepX - 1) / stepX, chromaHeight = (height + stepY - 1) / stepY;
    parallelRows(0, height, 8, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < width; ++x)
                storeSample(destination, 0, x, y,
                            rescaled(sampleOf(source.planes[0], source.bytesPerRow[0], source.bitDepth, x, y), 1,
                                     source.bitDepth, destination.bitDepth));
    });
    parallelRows(0, chromaHeight, 8, [&](int cy0, int cy1) {
        for (int cy = cy0; cy < cy1; ++cy)
            for (int cx = 0; cx < chromaWidth; ++cx)
                for (int plane = 1; plane < 3; ++plane) {
                    // The source's chroma at every pixel of this sample's block, inside the picture.
                    std::int64_t sum = 0;
                    // Counts pixels, not source samples. A full block from 4:2:0 to 4:2:0 adds the
                    // same code four times and divides by four, which returns that code.
                    int count = 0;
                    // Blocks are cut at the picture's edge: at width 5 and half width, the third
                    // block covers x = 4 only. Since the chroma size is rounded up, each block
                    // keeps at least one pixel and count is never zero.
                    for (int y = cy * stepY; y < std::min(height, (cy + 1) * stepY); ++y)
                        for (int x = cx * stepX; x < std::min(width, (cx + 1) * stepX); ++x, ++count)
                            sum += sampleOf(source.planes[plane], source.bytesPerRow[plane], source.bitDepth,
                                            x / sourceStepX, y / sourceStepY);
                    storeSample(destination, plane, cx, cy,
                                rescaled(sum, count, source.bitDepth, destination.bitDepth));
                }
    });
    if (!destination.alpha) return;
    const int opaque = (1 << destination.bitDepth) - 1;
    if (source.alpha) {
        // Coverage spans every code of each depth: 4095 at 12 bits is 1023 at 10, not a whole-step shift. Rounded in
        // integers; no quotient lies halfway between two codes, since sourceOpaque is odd.
        const std::int64_t sourceOpaque = (std::int64_t(1) << source.bitDepth) - 1;
        parallelRows(0, height, 8, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                for (int x = 0; x < width; ++x) {
                    const std::int64_t code = sampleOf(source.alpha, source.alphaBytesPerRow, source.bitDepth, x, y);
                    // Adding half the divisor rounds to nearest: 2048 at 12 bits gives (2 * 2048 *
                    // 1023 + 4095) / 8190 = 512 at 10. The minimum catches words that hold more
                    // than sourceOpaque.
                    const int value =
                        int(std::min<std::int64_t>((2 * code * opaque + sourceOpaque) / (2 * sourceOpaque), opaque));
                    std::uint8_t* row = destination.alpha + std::ptrdiff_t(y) * destination.alphaBytesPerRow;
                    if (destination.bitDepth == 8) row[x] = static_cast<std::uint8_t>(value);
                    else reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(value);
                }
        });
        return;
    }
    // The source has no alpha: every pixel is opaque.
    parallelRows(0, height, 8, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* row = destination.alpha + std::ptrdiff_t(y) * destination.alphaBytesPerRow;
            if (destination.bitDepth == 8) std::fill_n(row, width, static_cast<std::uint8_t>(opaque));
            else std::fill_n(reinterpret_cast<std::uint16_t*>(row), width, static_cast<std::uint16_t>(opaque));
        }
    });
}

void renderYCbCr(const Image& image, const MutableYCbCrView& destination, const PixelRect& bounds, ColorSpace space,
                 const YCbCrEncoding& encoding) {
    // Rows and columns are derived from bounds, so a larger bounds would write outside the planes.
    if (destination.width != bounds.width || destination.height != bounds.height) {
        throw std::invalid_argument("render destination size differs from the bounds");
    }
    if (destination.bitDepth != 8 && destination.bitDepth != 10) {
        throw std::invalid_argument("Y'CbCr samples have 8 or 10 bits");
    }
    checkAlphaLayout(destination);
    // Comes after the checks, so a wrong depth or layout throws even when there is nothing to
    // draw.
    if (bounds.isEmpty()) return;
    // An image without a node still has to overwrite the planes, so a transparent root goes
    // through the same encoding.
    if (!image.node()) {
        renderYCbCrFrom(TransparentEvaluator(), destination, bounds, space, encoding);
        return;
    }
    const RenderPlan plan(*image.node(), bounds);
    renderYCbCrFrom(plan.root(), destination, bounds, space, encoding);
}

void renderYCbCr420(const Image& image, const MutableYCbCr420View& destination, const PixelRect& bounds,
                    ColorSpace space, const YCbCrEncoding& encoding) {
    // The view's defaults already mean 8 bits, chroma halved both ways and no alpha, so only
    // planes, strides and size need copying.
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
