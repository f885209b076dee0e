#include "Platform/Imaging/PaintedBounds.h"

#include <cstdint>
#include <cstring>

namespace Platform::Imaging {

namespace {

// Eight bytes at once: a drawing is mostly zeros, and a row of them is passed over at memory speed.
bool allZero(const std::uint8_t* begin, const std::uint8_t* end) {
    std::uint64_t any = 0;
    for (; begin + 8 <= end; begin += 8) {
        std::uint64_t word;
        std::memcpy(&word, begin, 8);
        any |= word;
    }
    for (; begin < end; ++begin) any |= *begin;
    return any == 0;
}

// The first byte of [begin, end) that is not zero, or end.
const std::uint8_t* firstNonZero(const std::uint8_t* begin, const std::uint8_t* end) {
    for (; begin + 32 <= end; begin += 32)
        if (!allZero(begin, begin + 32)) break;
    while (begin < end && *begin == 0) ++begin;
    return begin;
}

// One past the last byte of [begin, end) that is not zero, or begin.
const std::uint8_t* lastNonZeroEnd(const std::uint8_t* begin, const std::uint8_t* end) {
    for (; end - begin >= 32; end -= 32)
        if (!allZero(end - 32, end)) break;
    while (end > begin && end[-1] == 0) --end;
    return end;
}

}  // namespace

PixelRect paintedBounds(const ConstPixelBufferView& pixels) {
    if (pixels.width <= 0 || pixels.height <= 0) return {};
    const std::ptrdiff_t pixelBytes = bytesPerPixel(pixels.format);
    const std::ptrdiff_t rowBytes = pixelBytes * pixels.width;
    const auto rowIsClear = [&](int row) { return allZero(pixels.row(row), pixels.row(row) + rowBytes); };

    int top = 0;
    while (top < pixels.height && rowIsClear(top)) ++top;
    if (top == pixels.height) return {};
    int bottom = pixels.height - 1;
    while (rowIsClear(bottom)) --bottom;

    // Columns, in pixels: each further row is searched only outside what the rows before it already cover.
    const std::uint8_t* first = pixels.row(top);
    int left = int((firstNonZero(first, first + rowBytes) - first) / pixelBytes);
    int right = int((lastNonZeroEnd(first, first + rowBytes) - first + pixelBytes - 1) / pixelBytes);
    for (int row = top + 1; row <= bottom; ++row) {
        const std::uint8_t* bytes = pixels.row(row);
        left = int((firstNonZero(bytes, bytes + left * pixelBytes) - bytes) / pixelBytes);
        const std::uint8_t* end = lastNonZeroEnd(bytes + right * pixelBytes, bytes + rowBytes);
        right = int((end - bytes + pixelBytes - 1) / pixelBytes);
    }
    return {left, pixels.height - 1 - bottom, right - left, bottom - top + 1};
}

}  // namespace Platform::Imaging
