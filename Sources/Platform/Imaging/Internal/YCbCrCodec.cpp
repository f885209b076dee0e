/*
 * Turns rows of 8-bit 4:2:0 Y'CbCr into R'G'B'A bytes or linear floats. The constructor reduces an
 * encoding to integer matrix coefficients, which the decoding methods then only read and pass to
 * the SIMD kernels. Where a kernel wants one chroma sample per pixel, the row is cut into spans
 * whose chroma is first widened into stack buffers. The float path runs the fastest kernel first
 * and hands what it leaves to slower ones, ending with a table lookup, so each stage starts at the
 * pixel count the previous one returned.
 */
#include "Platform/Imaging/Internal/YCbCrCodec.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {
namespace {

// Must stay 16: the kernels add 1 << 15 and shift right by 16 to get back to whole codes.
constexpr int fractionBits = 16;
constexpr int spanWidth = SpanScratch::maxSpanWidth;

std::int32_t fixed(double value) { return static_cast<std::int32_t>(std::lround(value * (1 << fractionBits))); }

// Code-value scales of the range: luma and chroma excursions in 8-bit steps.
double lumaScale(const YCbCrEncoding& e) { return e.fullRange ? 255.0 : 219.0; }
double chromaScale(const YCbCrEncoding& e) { return e.fullRange ? 255.0 : 224.0; }

}  // namespace

YCbCrDecoder::YCbCrDecoder(const YCbCrEncoding& e) {
    const double kr = e.redWeight, kb = e.blueWeight, kg = 1.0 - kr - kb;
    const double chromaGain = 255.0 / chromaScale(e);
    // Limited range: 255 / 219 becomes 76309, so luma 235 gives (235 − 16) × 76309 = 16711671,
    // which rounds to code 255 after the shift.
    k_.luma = fixed(255.0 / lumaScale(e));
    k_.lumaZero = e.fullRange ? 0 : 16;
    // With a red weight of 0.299 and full range this is 1.402, stored as 91881.
    k_.redFromCr = fixed(2 * (1 - kr) * chromaGain);
    k_.blueFromCb = fixed(2 * (1 - kb) * chromaGain);
    // Green comes from solving Y' = kr R' + kg G' + kb B' for G', hence the negative signs and the
    // division by kg, which must not be zero.
    k_.greenFromCr = fixed(-2 * (1 - kr) * kr / kg * chromaGain);
    k_.greenFromCb = fixed(-2 * (1 - kb) * kb / kg * chromaGain);
}

template <typename DecodeSpan>
void YCbCrDecoder::forEachSpan(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x,
                               int width, DecodeSpan&& decodeSpan) const {
    // Each chroma sample repeated over its two columns, a span at a time.
    alignas(64) std::uint8_t cbPixels[spanWidth], crPixels[spanWidth];
    for (int start = 0; start < width; start += spanWidth) {
        const int count = std::min(spanWidth, width - start);
        const int first = x + start;
        // Parity is that of the picture column, not of the offset in the span, and is tested again
        // for every span.
        if (first % 2 == 0) {
            repeatEachSample(cb + first / 2, count, cbPixels);
            repeatEachSample(cr + first / 2, count, crPixels);
        } else {
            // The first pixel is the right half of its sample's pair.
            cbPixels[0] = cb[first / 2];
            crPixels[0] = cr[first / 2];
            // From column 5, pixel 5 takes sample 2 and pixels 6 and 7 take sample 3. A span of
            // one pixel leaves a count of 0 here.
            repeatEachSample(cb + first / 2 + 1, count - 1, cbPixels + 1);
            repeatEachSample(cr + first / 2 + 1, count - 1, crPixels + 1);
        }
        // `start` counts from x, so callers use it to index their output, while the luma pointer
        // is already advanced to the span.
        decodeSpan(start, count, luma + x + start, cbPixels, crPixels);
    }
}

void YCbCrDecoder::decodeRow(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x, int width,
                             std::uint8_t* rgba) const {
    forEachSpan(luma, cb, cr, x, width,
                [&](int start, int count, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v) {
                    decodeYCbCrPixels(k_, y, u, v, count, rgba + 4 * start);
                });
}

void YCbCrDecoder::decodeRowToLinearSrgb(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                         int x, int width, float* rgba) const {
    decodeRowToLinearSrgbWith(luma, cb, cr, x, width, rgba, nullptr);
}

int YCbCrDecoder::decodeRowToLinearSrgb(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr, int x,
                                        int width, float* rgba, const DecodedLayerStep& step) const {
    return decodeRowToLinearSrgbWith(luma, cb, cr, x, width, rgba, &step);
}

// Pixels that took the step always form one unbroken run from the start of the row, and its length
// is returned; without a step that is 0.
int YCbCrDecoder::decodeRowToLinearSrgbWith(const std::uint8_t* luma, const std::uint8_t* cb, const std::uint8_t* cr,
                                            int x, int width, float* rgba, const DecodedLayerStep* step) const {
    const std::array<float, 256>& curve = ColorCodec::of(ColorSpace::sRGB).decodeByte();
    int stepped = 0;  // leading pixels that took the step
    int done = 0;
    // From an even first pixel, whole vectors spread each chroma sample over its pair in registers.
    if (x % 2 == 0) {
        if (step)
            done = stepped = decodeYCbCrPairsToLinearSrgb(k_, luma + x, cb + x / 2, cr + x / 2, width, rgba, step);
        // The stepping kernel can stop early at a vector whose result is not finite; this call
        // decodes from there without the step.
        done += decodeYCbCrPairsToLinearSrgb(k_, luma + x + done, cb + (x + done) / 2, cr + (x + done) / 2,
                                             width - done, rgba + 4 * done, nullptr);
    }
    // The rest (all of a row from an odd pixel, else the tail shorter than a vector) with a sample per pixel.
    forEachSpan(luma, cb, cr, x + done, width - done,
                [&](int start, int count, const std::uint8_t* y, const std::uint8_t* u, const std::uint8_t* v) {
                    float* out = rgba + 4 * (done + start);
                    int decoded = 0;
                    // Step only while no earlier pixel went without it. Once a plain decode has
                    // moved past `stepped`, the two counts differ and later spans stay plain.
                    if (step && done + start == stepped) {
                        decoded = decodeYCbCrToLinearSrgb(k_, y, u, v, count, out, *step);
                        stepped += decoded;
                    }
                    decoded += decodeYCbCrToLinearSrgb(k_, y + decoded, u + decoded, v + decoded, count - decoded,
                                                       out + 4 * decoded);
                    // The tail shorter than a vector: bytes, then the curve's table.
                    alignas(64) std::uint8_t bytes[4 * spanWidth];
                    decodeYCbCrPixels(k_, y + decoded, u + decoded, v + decoded, count - decoded, bytes);
                    for (int i = 0; i < count - decoded; ++i) {
                        float* q = out + 4 * (decoded + i);
                        for (int c = 0; c < 3; ++c) q[c] = curve[bytes[4 * i + c]];
                        q[3] = 1.0f;
                    }
                });
    return stepped;
}

int YCbCrDecoder::decodeLeadingPixelsToLinearSrgbPlanes(const std::uint8_t* luma, const std::uint8_t* cb,
                                                        const std::uint8_t* cr, int x, int width, float* planes,
                                                        int planeStride, const DecodedLayerStep* step) const {
    // The pair kernel reads one chroma sample for two pixels starting at an even column, so an odd
    // start leaves the whole row to the caller.
    if (x % 2 != 0) return 0;
    return decodeYCbCrPairsToLinearSrgbPlanes(k_, luma + x, cb + x / 2, cr + x / 2, width, planes, planeStride, step);
}

}  // namespace Platform::Imaging::Internal
