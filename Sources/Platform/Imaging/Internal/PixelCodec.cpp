/*
 * Converts rows between stored pixel formats and premultiplied working RGBA floats. decodePixels
 * and encodePixels fetch the codec of the colour space and branch on the format: four-channel
 * bytes use tables and vector kernels, with a scalar loop for what those leave, while the wider
 * formats share a template that is handed a lambda to read or write components. In a managed space
 * the colour curve belongs to straight colour, so alpha is divided out before the curve and
 * multiplied back after it. encodePlanarPixels interleaves what its kernel leaves and passes that
 * to encodePixels.
 */
#include "Platform/Imaging/Internal/PixelCodec.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Platform/Imaging/Internal/ByteCodecKernels.h"
#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/Half.h"
#include "Platform/Imaging/Internal/PixelVector.h"

namespace Platform::Imaging::Internal {

namespace {

std::uint8_t toByte(float v) {
    // The negated test also catches NaN, which `v <= 0` would let through to the cast below, where
    // converting it to an integer is undefined.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    // The cast truncates, so the added half makes it round: 0.5 becomes 127.5 + 0.5 = 128.
    return std::uint8_t(v * 255.0f + 0.5f);
}

// The same rules as toByte on a 16-bit scale: NaN and negatives give 0, and 0.5 becomes 32767.5 +
// 0.5 = 32768.
std::uint16_t toWord(float v) {
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 65535;
    return std::uint16_t(v * 65535.0f + 0.5f);
}

using TableIndices = std::int32_t __attribute__((vector_size(16)));

/// ColorCodec::encodeByte's table index of each component: NaN and negatives → 0, above 1 → 1.
TableIndices encodeByteIndices(PixelVector v) {
    const PixelVector zero{0.0f, 0.0f, 0.0f, 0.0f}, one{1.0f, 1.0f, 1.0f, 1.0f};
    // A comparison with NaN is false, so this picks zero for it; written as `v < zero ? zero : v`
    // it would carry NaN into the integer conversion.
    v = v > zero ? v : zero;
    v = v < one ? v : one;
    // Indices run from 0 to 65535: a component of 1 gives 65535.5, which truncates to 65535.
    return __builtin_convertvector(v * 65535.0f + 0.5f, TableIndices);
}

// Byte offsets of the components within a pixel. Alpha stays at offset 3 in both orders, which the
// alpha mask in decodeOpaqueBytes depends on.
ByteOrder byteOrder(PixelFormat format) {
    return format == PixelFormat::bgra8 ? ByteOrder{2, 1, 0, 3} : ByteOrder{0, 1, 2, 3};
}

static_assert(std::endian::native == std::endian::little, "a pixel's alpha is the high byte of its word");

// The leading opaque pixels of `width` through the 256-entry table: three table reads a pixel, four pixels' alpha
// checked at once and each pixel written whole.
int decodeOpaqueBytes(const std::uint8_t* row, int width, ByteOrder o, const float* table, float* out) {
    constexpr std::uint64_t alphaBytes = 0xFF000000FF000000u;  // alpha is the last byte in either order
    int i = 0;
    for (; i + 4 <= width; i += 4) {
        std::uint64_t words[2];
        // Copied rather than read through a cast pointer, since a byte row need not be aligned for
        // 64-bit words.
        std::memcpy(words, row + std::size_t(i) * 4, sizeof words);
        // The AND keeps 0xFF in both alpha bytes only when all four alphas are 255. A single 254
        // clears a bit and ends this loop; the one below then picks up any opaque pixels standing
        // before it.
        if ((words[0] & words[1] & alphaBytes) != alphaBytes) break;
        for (int k = i; k < i + 4; ++k) {
            const std::uint8_t* p = row + std::size_t(k) * 4;
            storePixel(out + std::size_t(k) * 4, PixelVector{table[p[o.r]], table[p[o.g]], table[p[o.b]], 1.0f});
        }
    }
    for (; i < width; ++i) {
        const std::uint8_t* p = row + std::size_t(i) * 4;
        if (p[o.a] != 255) break;
        storePixel(out + std::size_t(i) * 4, PixelVector{table[p[o.r]], table[p[o.g]], table[p[o.b]], 1.0f});
    }
    // The index of the first pixel that is not opaque, or `width`; 0 is a normal result that
    // leaves `out` untouched.
    return i;
}

void decodeBytes(const std::uint8_t* row, int width, ByteOrder o, AlphaMode alphaMode, const ColorCodec& codec,
                 float* out) {
    const float* table = codec.decodeByte().data();
    const bool managed = codec.space() != ColorSpace::unmanaged;
    const bool straight = alphaMode == AlphaMode::straight;
    int start = 0;
    const float* premultiplied = nullptr;  // taken when the first translucent pixel needs it
    // A table read has to be the final colour here. Converting primaries works on r, g and b
    // together, so such spaces go through the scalar loop, as unmanaged ones do.
    if (managed && !codec.convertsPrimaries()) {
        // Runs of opaque pixels (the usual case for video) a pixel at a time, the others a vector at a time (see
        // decodeBytesThroughTables), then the tail.
        while (start < width) {
            start +=
                decodeOpaqueBytes(row + std::size_t(start) * 4, width - start, o, table, out + std::size_t(start) * 4);
            if (start == width) break;
            int done = decodeBytesThroughTables(row + std::size_t(start) * 4, width - start, o, straight, table,
                                                premultiplied, out + std::size_t(start) * 4);
            // Straight input never needs the per-alpha table, because its bytes index the plain
            // one whatever the alpha. With fewer than 16 pixels left the scalar loop finishes the
            // row and fetches the table itself if needed.
            if (done == 0 && !premultiplied && !straight && width - start >= 16) {
                // The widest vector's worth left, and a translucent pixel in the first: the per-alpha table is needed.
                premultiplied = codec.premultipliedDecode();
                done = decodeBytesThroughTables(row + std::size_t(start) * 4, width - start, o, straight, table,
                                                premultiplied, out + std::size_t(start) * 4);
            }
            // No progress by either kernel: leave the rest to the scalar loop, as another turn
            // from the same `start` would repeat forever.
            if (done == 0) break;
            start += done;
        }
    }
    for (int i = start; i < width; ++i) {
        const std::uint8_t* p = row + std::size_t(i) * 4;
        float* q = out + std::size_t(i) * 4;
        const std::uint8_t a8 = p[o.a];
        const float a = float(a8) * (1.0f / 255.0f);
        // Unmanaged bytes get no curve, only scaling and, for straight input, the multiplication
        // by alpha: byte 255 at alpha 128 becomes about 0.502.
        if (!managed) {
            const float scale = alphaMode == AlphaMode::straight ? a : 1.0f;
            q[0] = float(p[o.r]) * (1.0f / 255.0f) * scale;
            q[1] = float(p[o.g]) * (1.0f / 255.0f) * scale;
            q[2] = float(p[o.b]) * (1.0f / 255.0f) * scale;
            q[3] = a;
            continue;
        }
        float r, g, b;
        // At alpha 255 premultiplied and straight bytes are the same, so both use the plain table.
        // Straight pixels of alpha 0 come here too and are zeroed by the multiplication below.
        if (a8 == 255 || straight) {
            r = table[p[o.r]];
            g = table[p[o.g]];
            b = table[p[o.b]];
        } else if (a8 == 0) {
            r = g = b = 0;
        } else {
            // Premultiplied bytes hold the encoded straight colour times alpha; the table has each one decoded.
            if (!premultiplied) premultiplied = codec.premultipliedDecode();
            // One row of 256 entries per alpha. Byte 64 at alpha 128 reads entry 128 · 256 + 64 =
            // 32832, the decoded value of 64 / 128; it is straight colour and still has to be
            // multiplied by alpha.
            const float* decoded = premultiplied + std::size_t(a8) * 256;
            r = decoded[p[o.r]];
            g = decoded[p[o.g]];
            b = decoded[p[o.b]];
        }
        // Must come before the multiplication by alpha and after the curve, as the primaries
        // conversion takes decoded straight colour.
        if (codec.convertsPrimaries()) codec.toWorkingPrimaries(r, g, b);
        q[0] = r * a;
        q[1] = g * a;
        q[2] = b * a;
        q[3] = a;
    }
}

// `read(i, c)` returns component c of pixel i as a float, in the order red, green, blue, alpha.
// Nothing is clamped here, so half and float input may leave 0…1.
template <typename ReadComponent>
void decodeFloats(int width, AlphaMode alphaMode, const ColorCodec& codec, float* out, ReadComponent read) {
    const bool managed = codec.space() != ColorSpace::unmanaged;
    for (int i = 0; i < width; ++i) {
        float r = read(i, 0), g = read(i, 1), b = read(i, 2);
        const float a = read(i, 3);
        float* q = out + std::size_t(i) * 4;
        if (!managed) {
            const float scale = alphaMode == AlphaMode::straight ? a : 1.0f;
            q[0] = r * scale;
            q[1] = g * scale;
            q[2] = b * scale;
            q[3] = a;
            continue;
        }
        if (alphaMode == AlphaMode::premultiplied) {
            // Premultiplied 0.25 at alpha 0.5 is straight 0.5, and that is what the curve must
            // see. Zero, negative or NaN alpha has no usable straight colour, so black stands in
            // and the division is avoided.
            if (a > 0.0f) {
                r /= a;
                g /= a;
                b /= a;
            } else {
                r = g = b = 0;
            }
        }
        codec.decodeColor(r, g, b);
        q[0] = r * a;
        q[1] = g * a;
        q[2] = b * a;
        q[3] = a;
    }
}

// Straight encoded colour of a premultiplied working pixel.
void encodedStraight(const float* p, const ColorCodec& codec, float& r, float& g, float& b) {
    const float a = p[3];
    // False for NaN as well as for zero and negative alpha, so the division runs only with a
    // positive one.
    if (a > 0.0f) {
        r = p[0] / a;
        g = p[1] / a;
        b = p[2] / a;
    } else {
        r = g = b = 0;
    }
    codec.encodeColor(r, g, b);
}

// Each pixel takes the first route that fits: the sRGB vector kernel, the table for opaque pixels,
// plain scaling for unmanaged colour, direct byte encoding when the result is not scaled by alpha,
// and last the premultiplied route.
void encodeBytes(const float* in, int width, ByteOrder o, AlphaMode alphaMode, const ColorCodec& codec,
                 std::uint8_t* row) {
    const bool managed = codec.space() != ColorSpace::unmanaged;
    const bool straight = alphaMode == AlphaMode::straight;
    const std::uint8_t* table = codec.encodeByteTable();
    const bool opaqueFastPath = managed && !codec.convertsPrimaries();
    // sRGB, the usual output space: opaque pixels a vector at a time, the curve computed.
    const bool vectorCurve = codec.space() == ColorSpace::sRGB;
    int vectorsFrom = 0;  // the first pixel the vector loop may take
    for (int i = 0; i < width; ++i) {
        // `vectorsFrom` holds the kernel back after it stops, so a translucent stretch does not
        // pay for a failed attempt at each pixel: stopping at pixel 40 means the next try is at 56
        // at the earliest.
        if (vectorCurve && i >= vectorsFrom) {
            i += encodeOpaqueSrgbBytes(in + std::size_t(i) * 4, width - i, o, row + std::size_t(i) * 4);
            // The kernel moved `i` past the loop's own check, so the end must be tested again
            // before a pixel is read.
            if (i == width) return;
            // A pixel that is not opaque, or the tail: the next few go through the loop below.
            vectorsFrom = i + 16;
        }
        const float* p = in + std::size_t(i) * 4;
        std::uint8_t* q = row + std::size_t(i) * 4;
        const float a = p[3];
        if (opaqueFastPath && a >= 1.0f) {
            // Opaque: the table gives the byte directly. The indices are ColorCodec::encodeByte's, worked
            // out for all components at once without branches.
            const TableIndices index = encodeByteIndices(loadPixel(p));
            q[o.r] = table[index[0]];
            q[o.g] = table[index[1]];
            q[o.b] = table[index[2]];
            q[o.a] = 255;
            continue;
        }
        q[o.a] = toByte(a);
        if (!managed) {
            // Back to straight colour for output that wants it; without positive alpha the scale
            // is 0, which avoids dividing by zero.
            const float scale = straight ? (a > 0.0f ? 1.0f / a : 0.0f) : 1.0f;
            q[o.r] = toByte(p[0] * scale);
            q[o.g] = toByte(p[1] * scale);
            q[o.b] = toByte(p[2] * scale);
            continue;
        }
        // No alpha is multiplied in after the curve on this route, so encodeByte can give the
        // final byte.
        if (a >= 1.0f || (straight && a > 0.0f)) {
            float r = p[0], g = p[1], b = p[2];
            // At alpha exactly 1 premultiplied colour is already straight and the division is
            // skipped.
            if (a > 1.0f || straight) {
                r /= a;
                g /= a;
                b /= a;
            }
            if (codec.convertsPrimaries()) codec.fromWorkingPrimaries(r, g, b);
            q[o.r] = codec.encodeByte(r);
            q[o.g] = codec.encodeByte(g);
            q[o.b] = codec.encodeByte(b);
            continue;
        }
        // Translucent premultiplied output, and straight output without positive alpha, which ends
        // as black. The encoded colour stays a float until alpha is applied, so it is rounded
        // once: 0.8 at alpha 0.5 gives 0.4 and byte 102.
        float r, g, b;
        encodedStraight(p, codec, r, g, b);
        const float scale = std::clamp(a, 0.0f, 1.0f);
        q[o.r] = toByte(r * scale);
        q[o.g] = toByte(g * scale);
        q[o.b] = toByte(b * scale);
    }
}

// `write(i, r, g, b, a)` stores one finished pixel. Values are not limited to 0…1 here; integer
// formats clamp in toByte or toWord, while half and float formats can keep what lies outside.
template <typename WriteComponent>
void encodeFloats(const float* in, int width, AlphaMode alphaMode, const ColorCodec& codec, WriteComponent write) {
    const bool managed = codec.space() != ColorSpace::unmanaged;
    const bool straight = alphaMode == AlphaMode::straight;
    for (int i = 0; i < width; ++i) {
        const float* p = in + std::size_t(i) * 4;
        const float a = p[3];
        float r, g, b;
        if (!managed) {
            const float scale = straight ? (a > 0.0f ? 1.0f / a : 0.0f) : 1.0f;
            r = p[0] * scale;
            g = p[1] * scale;
            b = p[2] * scale;
        } else {
            encodedStraight(p, codec, r, g, b);
            // Stored premultiplied colour is the encoded value times alpha, the form decodeFloats
            // undoes by dividing before the curve; encoding the already multiplied colour would
            // give other numbers.
            if (!straight) {
                r *= a;
                g *= a;
                b *= a;
            }
        }
        write(i, r, g, b, a);
    }
}

}  // namespace

// `row` must hold `width` whole pixels and `out` four floats for each of them.
void decodePixels(const std::uint8_t* row, int width, PixelFormat format, AlphaMode alphaMode, ColorSpace space,
                  float* out) {
    const ColorCodec& codec = ColorCodec::of(space);
    switch (format) {
    case PixelFormat::bgra8:
    case PixelFormat::rgba8:
        decodeBytes(row, width, byteOrder(format), alphaMode, codec, out);
        return;
    case PixelFormat::r8:
        // The byte becomes red without a colour curve, and alpha is 1, so neither `space` nor
        // `alphaMode` affects the result.
        for (int i = 0; i < width; ++i) {
            float* q = out + std::size_t(i) * 4;
            q[0] = float(row[i]) * (1.0f / 255.0f);
            q[1] = 0;
            q[2] = 0;
            q[3] = 1;
        }
        return;
    case PixelFormat::rgba16:
        // Components are copied out byte by byte, so the row needs no 16-bit alignment. Component
        // 1 of pixel 3 lies at byte (3 · 4 + 1) · 2 = 26.
        decodeFloats(width, alphaMode, codec, out, [row](int i, int c) {
            std::uint16_t code;
            std::memcpy(&code, row + (std::size_t(i) * 4 + std::size_t(c)) * 2, 2);
            return float(code) * (1.0f / 65535.0f);
        });
        return;
    case PixelFormat::rgbaHalf:
        decodeFloats(width, alphaMode, codec, out, [row](int i, int c) {
            std::uint16_t h;
            std::memcpy(&h, row + (std::size_t(i) * 4 + std::size_t(c)) * 2, 2);
            return halfToFloat(h);
        });
        return;
    case PixelFormat::rgbaFloat:
        decodeFloats(width, alphaMode, codec, out, [row](int i, int c) {
            float f;
            std::memcpy(&f, row + (std::size_t(i) * 4 + std::size_t(c)) * 4, 4);
            return f;
        });
        return;
    }
}

void encodePixels(const float* in, int width, PixelFormat format, AlphaMode alphaMode, ColorSpace space,
                  std::uint8_t* row) {
    const ColorCodec& codec = ColorCodec::of(space);
    switch (format) {
    case PixelFormat::bgra8:
    case PixelFormat::rgba8:
        encodeBytes(in, width, byteOrder(format), alphaMode, codec, row);
        return;
    case PixelFormat::r8:
        // Only red is stored. Premultiplied mode is fixed whatever the caller passed, so red keeps
        // its alpha factor, there being no alpha channel to hold it.
        encodeFloats(in, width, AlphaMode::premultiplied, codec,
                     [row](int i, float r, float, float, float) { row[i] = toByte(r); });
        return;
    case PixelFormat::rgba16:
        encodeFloats(in, width, alphaMode, codec, [row](int i, float r, float g, float b, float a) {
            const std::uint16_t codes[4] = {toWord(r), toWord(g), toWord(b), toWord(a)};
            std::memcpy(row + std::size_t(i) * 8, codes, 8);
        });
        return;
    case PixelFormat::rgbaHalf:
        encodeFloats(in, width, alphaMode, codec, [row](int i, float r, float g, float b, float a) {
            const std::uint16_t h[4] = {floatToHalf(r), floatToHalf(g), floatToHalf(b), floatToHalf(a)};
            std::memcpy(row + std::size_t(i) * 8, h, 8);
        });
        return;
    case PixelFormat::rgbaFloat:
        encodeFloats(in, width, alphaMode, codec, [row](int i, float r, float g, float b, float a) {
            const float f[4] = {r, g, b, a};
            std::memcpy(row + std::size_t(i) * 16, f, 16);
        });
        return;
    }
}

// `pixels` is the caller's working space, with room for up to 4 · `width` floats; it is
// overwritten with the pixels the planar kernel did not take.
void encodePlanarPixels(const float* planes, int planeStride, int width, PixelFormat format, AlphaMode alphaMode,
                        ColorSpace space, std::uint8_t* row, float* pixels) {
    const bool bytes = format == PixelFormat::bgra8 || format == PixelFormat::rgba8;
    // The kernel takes leading opaque pixels straight from the planes and returns how many it
    // wrote. It needs no alpha mode, since at alpha 1 straight and premultiplied are the same.
    // Other formats and spaces start at 0 and are interleaved whole.
    const int done = bytes && space == ColorSpace::sRGB
                         ? encodeOpaqueSrgbBytesFromPlanes(planes, width, planeStride, byteOrder(format), row)
                         : 0;
    const int rest = width - done;
    // With a stride of 256 and 32 pixels done, the first remaining pixel's green comes from
    // planes[256 + 32] and goes to pixels[1].
    for (int i = 0; i < rest; ++i)
        for (int c = 0; c < 4; ++c) pixels[4 * i + c] = planes[c * planeStride + done + i];
    // The output starts after the finished pixels, 32 · 4 = 128 bytes in for that example. The
    // rest may still contain opaque pixels, which encodeBytes offers to its own vector kernel.
    encodePixels(pixels, rest, format, alphaMode, space, row + std::ptrdiff_t(done) * bytesPerPixel(format));
}

}  // namespace Platform::Imaging::Internal
