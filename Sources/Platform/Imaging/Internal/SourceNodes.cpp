#include "Platform/Imaging/Internal/SourceNodes.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Internal/CompositeKernels.h"
#include "Platform/Imaging/Internal/FloatYCbCrCodec.h"
#include "Platform/Imaging/Internal/PixelCodec.h"
#include "Platform/Imaging/Internal/PixelVector.h"
#include "Platform/Imaging/Internal/PointOps.h"
#include "Platform/Imaging/Internal/YCbCrCodec.h"

namespace Platform::Imaging::Internal {

namespace {

// Span x … x + width − 1 of row y of a picture of `pictureWidth` × `pictureHeight` placed at the origin:
// transparent outside it; inside, `decode(row, x0, count, out)` fills `count` pixels from column x0 of the
// picture's row `row` counted from the top (pictures store their top row first).
template <typename Decode>
void sourceSpan(int x, int y, int width, int pictureWidth, int pictureHeight, float* out, Decode&& decode) {
    const int x0 = std::max(x, 0);
    const int x1 = std::min(x + width, pictureWidth);
    if (y < 0 || y >= pictureHeight || x1 <= x0) {
        std::fill(out, out + std::size_t(width) * 4, 0.0f);
        return;
    }
    std::fill(out, out + std::size_t(x0 - x) * 4, 0.0f);
    decode(pictureHeight - 1 - y, x0, x1 - x0, out + std::size_t(x0 - x) * 4);
    std::fill(out + std::size_t(x1 - x) * 4, out + std::size_t(width) * 4, 0.0f);
}

// sourceSpan into the four planes of a planar span: `decode(row, x0, count, planes)` fills `count` pixels, `planes`
// pointing at the first one's red.
template <typename Decode>
void sourcePlanes(int x, int y, int width, int pictureWidth, int pictureHeight, float* out, Decode&& decode) {
    const int x0 = std::max(x, 0);
    const int x1 = std::min(x + width, pictureWidth);
    const bool outside = y < 0 || y >= pictureHeight || x1 <= x0;
    for (int c = 0; c < 4; ++c) {
        float* plane = out + c * spanPlaneStride;
        if (outside) {
            std::fill(plane, plane + width, 0.0f);
            continue;
        }
        std::fill(plane, plane + (x0 - x), 0.0f);
        std::fill(plane + (x1 - x), plane + width, 0.0f);
    }
    if (!outside) decode(pictureHeight - 1 - y, x0, x1 - x0, out + (x0 - x));
}

// Row `row` (from the top) of a 4:2:0 picture: its luma and the chroma rows it shares with its neighbour.
struct YCbCr420Rows {
    const std::uint8_t* luma;
    const std::uint8_t* cb;
    const std::uint8_t* cr;
};
YCbCr420Rows rowsOf(const YCbCr420View& planes, int row) {
    return {planes.planes[0] + std::ptrdiff_t(row) * planes.bytesPerRow[0],
            planes.planes[1] + std::ptrdiff_t(row / 2) * planes.bytesPerRow[1],
            planes.planes[2] + std::ptrdiff_t(row / 2) * planes.bytesPerRow[2]};
}

// The first position from `from` on, before `count`, whose bit in `bits` is `set`; `count` if none.
int nextMarked(const std::uint64_t* bits, int from, int count, bool set) {
    while (from < count) {
        const std::uint64_t word = set ? bits[from / 64] : ~bits[from / 64];
        const std::uint64_t ahead = word >> (from % 64);
        if (ahead != 0) return std::min(count, from + std::countr_zero(ahead));
        from = (from / 64 + 1) * 64;
    }
    return count;
}

// Adds the runs of the 4-byte pixels x0 … x1 − 1 of `row` (column x0 first, at most a span) that are not all zero
// bytes: a zero pixel decodes to four zeros whatever its format, alpha mode and colour space say.
void addNonZeroPixelRuns(const std::uint8_t* row, int x0, int x1, PaintedRuns& runs) {
    std::uint64_t bits[SpanScratch::maxSpanWidth / 64];
    const int count = x1 - x0;
    markNonZeroPixels(row, count, bits);
    for (int i = nextMarked(bits, 0, count, true); i < count;) {
        const int end = nextMarked(bits, i, count, false);
        runs.add(x0 + i, x0 + end);
        i = nextMarked(bits, end, count, true);
    }
}

class PixelSourceEvaluator final : public Evaluator {
public:
    PixelSourceEvaluator(const ConstPixelBufferView& pixels, ColorSpace space) : pixels_(pixels), space_(space) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        sourceSpan(x, y, width, pixels_.width, pixels_.height, out, [&](int row, int x0, int count, float* to) {
            const std::uint8_t* bytes = pixels_.row(row) + std::ptrdiff_t(x0) * bytesPerPixel(pixels_.format);
            decodePixels(bytes, count, pixels_.format, pixels_.alphaMode, space_, to);
        });
    }

    // An 8-bit picture (a title's drawing) paints only where its bytes are not zero; others where they lie.
    void paintedRuns(int x, int y, int width, PaintedRuns& runs) const override {
        const int x0 = std::max(x, 0), x1 = std::min(x + width, pixels_.width);
        if (y < 0 || y >= pixels_.height || x1 <= x0) return;
        if (pixels_.format != PixelFormat::bgra8 && pixels_.format != PixelFormat::rgba8) {
            runs.add(x0, x1);
            return;
        }
        addNonZeroPixelRuns(pixels_.row(pixels_.height - 1 - y) + std::ptrdiff_t(x0) * 4, x0, x1, runs);
    }

private:
    ConstPixelBufferView pixels_;
    ColorSpace space_;
};

class YCbCrSourceEvaluator final : public Evaluator {
public:
    YCbCrSourceEvaluator(const YCbCr420View& planes, const YCbCrEncoding& encoding, ColorSpace space)
        : planes_(planes), decoder_(encoding), space_(space) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        sourceSpan(x, y, width, planes_.width, planes_.height, out, [&](int row, int x0, int count, float* to) {
            const auto [luma, cb, cr] = rowsOf(planes_, row);
            if (space_ == ColorSpace::sRGB) {
                // Video's usual case: straight to working values, the curve computed instead of read per sample.
                decoder_.decodeRowToLinearSrgb(luma, cb, cr, x0, count, to);
                return;
            }
            alignas(64) std::uint8_t bytes[SpanScratch::maxSpanWidth * 4];
            decoder_.decodeRow(luma, cb, cr, x0, count, bytes);
            decodePixels(bytes, count, PixelFormat::rgba8, AlphaMode::premultiplied, space_, to);
        });
    }

    bool rendersPlanes() const override { return space_ == ColorSpace::sRGB; }

    void renderPlanes(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        if (!rendersPlanes()) {
            Evaluator::renderPlanes(x, y, width, out, scratch);
            return;
        }
        sourcePlanes(x, y, width, planes_.width, planes_.height, out, [&](int row, int x0, int count, float* to) {
            const auto [luma, cb, cr] = rowsOf(planes_, row);
            const int done =
                decoder_.decodeLeadingPixelsToLinearSrgbPlanes(luma, cb, cr, x0, count, to, spanPlaneStride, nullptr);
            if (done == count) return;
            // An odd start or a tail shorter than a vector: decoded as pixels, then split.
            SpanScratch::Lease rest(scratch);
            decoder_.decodeRowToLinearSrgb(luma, cb, cr, x0 + done, count - done, rest.data());
            splitIntoPlanes(rest.data(), count - done, to + done);
        });
    }

private:
    YCbCr420View planes_;
    YCbCrDecoder decoder_;
    ColorSpace space_;
};

// Decoded sRGB video through a layer's opacity program or a lone colour step: opaque pixels take the opacity (and the
// colour step before it), or the step, as they are decoded; those the decoder leaves (a vector tail, a colour step
// overflowing before an opacity) go through the program.
class YCbCrSourceWithStepEvaluator final : public Evaluator {
public:
    YCbCrSourceWithStepEvaluator(const YCbCr420View& planes, const YCbCrEncoding& encoding, PointProgram program)
        : planes_(planes), decoder_(encoding), program_(std::move(program)) {
        if (const AffineColorOp* alone = program_.affineAlone()) {
            // The step's rows as the program's premultiplied loop converts them: its bias joins the alpha column
            // (+0), which turns a bias of −0 into +0.
            setRows(*alone, 0.0f);
            step_.affineAlone = true;
        } else {
            step_.opacity = program_.opacity();
            // The step's rows as the point program's planar loop converts them.
            if (const AffineColorOp* affine = program_.affineBeforeOpacity()) setRows(*affine, -0.0f);
        }
    }
    YCbCrSourceWithStepEvaluator(const YCbCrSourceWithStepEvaluator&) = delete;
    YCbCrSourceWithStepEvaluator& operator=(const YCbCrSourceWithStepEvaluator&) = delete;

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        sourceSpan(x, y, width, planes_.width, planes_.height, out, [&](int row, int x0, int count, float* to) {
            const auto [luma, cb, cr] = rowsOf(planes_, row);
            const int stepped = decoder_.decodeRowToLinearSrgb(luma, cb, cr, x0, count, to, step_);
            program_.run(to + std::size_t(stepped) * 4, count - stepped);
        });
    }

    bool rendersPlanes() const override { return true; }

    void renderPlanes(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        sourcePlanes(x, y, width, planes_.width, planes_.height, out, [&](int row, int x0, int count, float* to) {
            const auto [luma, cb, cr] = rowsOf(planes_, row);
            const int stepped =
                decoder_.decodeLeadingPixelsToLinearSrgbPlanes(luma, cb, cr, x0, count, to, spanPlaneStride, &step_);
            if (stepped == count) return;
            // The rest as renderSpan takes it (each pixel gets the program's numbers either way), then split.
            SpanScratch::Lease rest(scratch);
            const int restStepped =
                decoder_.decodeRowToLinearSrgb(luma, cb, cr, x0 + stepped, count - stepped, rest.data(), step_);
            program_.run(rest.data() + std::size_t(restStepped) * 4, count - stepped - restStepped);
            splitIntoPlanes(rest.data(), count - stepped, to + stepped);
        });
    }

private:
    // `biasZero` is added to each bias: −0 leaves it as it is.
    void setRows(const AffineColorOp& affine, float biasZero) {
        for (std::size_t k = 0; k < 3; ++k) {
            for (std::size_t j = 0; j < 3; ++j) affineRows_[4 * k + j] = float(affine.m[k][j]);
            affineRows_[4 * k + 3] = float(affine.bias[k]) + biasZero;
        }
        step_.affineRows = affineRows_;
    }

    YCbCr420View planes_;
    YCbCrDecoder decoder_;
    PointProgram program_;
    float affineRows_[12] = {};
    DecodedLayerStep step_;
};

class PlanarYCbCrSourceEvaluator final : public Evaluator {
public:
    PlanarYCbCrSourceEvaluator(const YCbCrPlanesView& planes, const YCbCrEncoding& encoding, ColorSpace space)
        : planes_(planes), decoder_(encoding, planes.bitDepth, space) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch&) const override {
        sourceSpan(x, y, width, planes_.width, planes_.height, out, [&](int row, int x0, int count, float* to) {
            const int chromaRow = planes_.halfHeightChroma ? row / 2 : row;
            const std::uint8_t* luma = planes_.planes[0] + std::ptrdiff_t(row) * planes_.bytesPerRow[0];
            const std::uint8_t* cb = planes_.planes[1] + std::ptrdiff_t(chromaRow) * planes_.bytesPerRow[1];
            const std::uint8_t* cr = planes_.planes[2] + std::ptrdiff_t(chromaRow) * planes_.bytesPerRow[2];
            decoder_.decodeRow(luma, cb, cr, planes_.halfWidthChroma, x0, count, to);
            if (planes_.alpha)
                decoder_.weighByAlpha(planes_.alpha + std::ptrdiff_t(row) * planes_.alphaBytesPerRow, x0, count, to);
        });
    }

private:
    YCbCrPlanesView planes_;
    FloatYCbCrDecoder decoder_;
};

class ConstantColorEvaluator final : public Evaluator {
public:
    explicit ConstantColorEvaluator(WorkingColor color) : color_(color) {}

    void renderSpan(int, int, int width, float* out, SpanScratch&) const override {
        // A pixel a store (under a title, the clear colour giving it the frame's extent fills its runs).
        const PixelVector pixel{color_.r, color_.g, color_.b, color_.a};
        for (int i = 0; i < width; ++i) storePixel(out + std::size_t(i) * 4, pixel);
    }

    void paintedRuns(int x, int, int width, PaintedRuns& runs) const override {
        if (color_.r != 0.0f || color_.g != 0.0f || color_.b != 0.0f || color_.a != 0.0f) runs.add(x, x + width);
    }

private:
    WorkingColor color_;
};

}  // namespace

std::unique_ptr<Evaluator> PixelSourceNode::makeEvaluator(const PixelRect&, RenderPlan&) const {
    return std::make_unique<PixelSourceEvaluator>(pixels_, space_);
}

std::unique_ptr<Evaluator> YCbCrSourceNode::makeEvaluator(const PixelRect&, RenderPlan&) const {
    return std::make_unique<YCbCrSourceEvaluator>(planes_, encoding_, space_);
}

std::unique_ptr<Evaluator> YCbCrSourceNode::makeEvaluatorWithStep(const PointProgram& program) const {
    if (space_ != ColorSpace::sRGB || !(program.opacity() > 0 || program.affineAlone())) return nullptr;
    return std::make_unique<YCbCrSourceWithStepEvaluator>(planes_, encoding_, program);
}

std::unique_ptr<Evaluator> PlanarYCbCrSourceNode::makeEvaluator(const PixelRect&, RenderPlan&) const {
    return std::make_unique<PlanarYCbCrSourceEvaluator>(planes_, encoding_, space_);
}

PixelRect ConstantColorNode::opaqueRegion() const { return color_.a >= 1.0f ? unboundedPixels() : PixelRect{}; }

PixelRect ConstantColorNode::paintedRegion() const {
    return color_.r == 0.0f && color_.g == 0.0f && color_.b == 0.0f && color_.a == 0.0f ? PixelRect{}
                                                                                        : unboundedPixels();
}

std::unique_ptr<Evaluator> ConstantColorNode::makeEvaluator(const PixelRect&, RenderPlan&) const {
    return std::make_unique<ConstantColorEvaluator>(color_);
}

const std::shared_ptr<const ImageNode>& EmptyNode::shared() {
    static const std::shared_ptr<const ImageNode> node = std::make_shared<EmptyNode>();
    return node;
}

std::shared_ptr<const ImageNode> nodeOrEmpty(const Image& image) {
    return image.node() ? image.node() : EmptyNode::shared();
}

}  // namespace Platform::Imaging::Internal
