/*
 * Keeps drawn pixels as cropped, bordered words and resamples them into a picture's memory by
 * taking each picture row back through the turn. The two factories crop by croppedWords, coverage
 * is then gathered into quads, and the constructor marks the tiles that hold ink. For painting,
 * placedParts settles which parts are used and where they land; paintTurned finds the columns they
 * can reach in a row, clears the others and hands the span to Internal::paintTurnedSpan.
 * turnedReach works forwards instead, from the parts' bounds alone.
 */
#include "Platform/Text/TurnedLayers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "Platform/Text/Internal/TurnedSpan.h"

namespace Platform::Text {

// The words of the pixels that are not 0, cropped to them (a drawing's memory reaches well past its ink).
struct CroppedWords {
    UnturnedPixels::Words words;
    int width = 0;
    int height = 0;
    TextPoint lowerLeft;
};

namespace {

// Two passes: the first finds the box of the places where `word` is not 0, the second copies that
// box behind a zeroed border. Null memory, a size below 1 or nothing but zeros leaves `words`
// empty.
template <typename Word>
CroppedWords croppedWords(const std::uint8_t* bytes, int width, int height, std::ptrdiff_t bytesPerRow,
                          TextPoint lowerLeft, Word&& word) {
    CroppedWords kept;
    if (!bytes || width < 1 || height < 1) return kept;
    int minX = width, maxX = -1, minY = height, maxY = -1;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = bytes + y * bytesPerRow;
        for (int x = 0; x < width; ++x)
            if (word(row, x)) minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = y;
    }
    if (maxX < 0) return kept;
    kept.width = maxX - minX + 1;
    kept.height = maxY - minY + 1;
    // Rows count downwards but y upwards, so empty rows below the ink lift the corner: with height
    // 10 and maxY 6, three rows are cut off below and y grows by 3.
    kept.lowerLeft = {lowerLeft.x + minX, lowerLeft.y + (height - 1 - maxY)};
    const int stride = kept.width + UnturnedPixels::border;
    // The zeros are the border: a 5 × 2 crop takes 8 × 5 words, its first pixel at column 1 of row
    // 1.
    kept.words.assign(std::size_t(stride) * std::size_t(kept.height + UnturnedPixels::border), 0);
    for (int y = 0; y < kept.height; ++y) {
        const std::uint8_t* row = bytes + (minY + y) * bytesPerRow;
        std::uint32_t* to =
            kept.words.data() + std::size_t(y + UnturnedPixels::before) * std::size_t(stride) + UnturnedPixels::before;
        for (int x = 0; x < kept.width; ++x) to[x] = word(row, minX + x);
    }
    return kept;
}

// Each word of bordered coverage (its byte low) given the bytes right of it, below it and below right in its next
// three bytes, in place: a word is read before the ones after it take theirs, and keeps its own byte.
void gatherQuads(CroppedWords& kept) {
    const std::size_t stride = std::size_t(kept.width + UnturnedPixels::border);
    const std::size_t rows = std::size_t(kept.height + UnturnedPixels::border);
    std::uint32_t* words = kept.words.data();
    for (std::size_t y = 0; y < rows; ++y) {
        std::uint32_t* row = words + y * stride;
        const std::uint32_t* below = y + 1 < rows ? row + stride : nullptr;
        // Border words are gathered too: the one left of the ink takes the ink's first byte, which
        // a sample between the two has to blend in. Bytes 10 and 20 above 30 and 40 make
        // 0x281E140A in the first of those words.
        for (std::size_t x = 0; x < stride; ++x) {
            const bool right = x + 1 < stride;
            const std::uint32_t r = right ? row[x + 1] & 255 : 0;
            const std::uint32_t b = below ? below[x] & 255 : 0;
            const std::uint32_t br = below && right ? below[x + 1] & 255 : 0;
            row[x] = (row[x] & 255) | r << 8 | b << 16 | br << 24;
        }
    }
}

}  // namespace

UnturnedPixels UnturnedPixels::ofColour(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow,
                                        TextPoint lowerLeft) {
    return UnturnedPixels(croppedWords(pixels, width, height, bytesPerRow, lowerLeft,
                                       [](const std::uint8_t* row, int x) {
                                           // Copied bytewise, as a row need not be aligned for
                                           // 32-bit reads. A pixel is kept as ink when any of its
                                           // four bytes is not 0.
                                           std::uint32_t word;
                                           std::memcpy(&word, row + 4 * x, 4);
                                           return word;
                                       }),
                          false);
}

UnturnedPixels UnturnedPixels::ofCoverage(const std::uint8_t* coverage, int width, int height,
                                          std::ptrdiff_t bytesPerRow, TextPoint lowerLeft) {
    CroppedWords kept = croppedWords(coverage, width, height, bytesPerRow, lowerLeft,
                                     [](const std::uint8_t* row, int x) { return std::uint32_t(row[x]); });
    // Has to come before the constructor marks the tiles, so that border words that gained a
    // neighbour's byte count as ink.
    gatherQuads(kept);
    return UnturnedPixels(std::move(kept), true);
}

UnturnedPixels::UnturnedPixels(CroppedWords&& kept, bool coverage)
    : words_(std::move(kept.words)),
      coverage_(coverage),
      width_(kept.width),
      height_(kept.height),
      lowerLeft_(kept.lowerLeft) {
    markTiles();
}

void UnturnedPixels::markTiles() {
    if (words_.empty()) return;
    constexpr int shift = Internal::TurnedSource::tileShift;
    const int stride = width_ + border, rows = height_ + border;
    // The extra tile matters when the stride is an exact multiple of the tile size: a word just
    // past the row's end still falls in a tile of that row.
    tilesPerRow_ = (stride >> shift) + 1;
    tiles_.assign(std::size_t(tilesPerRow_) * std::size_t((rows >> shift) + 1), 0);
    for (int y = 0; y < rows; ++y) {
        const std::uint32_t* row = words_.data() + std::size_t(y) * std::size_t(stride);
        std::uint8_t* tiles = tiles_.data() + std::size_t(y >> shift) * std::size_t(tilesPerRow_);
        for (int x = 0; x < stride; ++x)
            if (row[x]) tiles[x >> shift] = 1;
    }
}

namespace {

struct Turn {
    double cos = 1;
    double sin = 0;
};

// The parts present, each with where its point (0, 0) lands.
struct PlacedPart {
    const UnturnedPixels* pixels;
    TextPoint origin;
};

// The array's order is the painting order, and paintTurned relies on its indices: 0 box, 1 shadow,
// 2 layer. A part that is null, empty or of the wrong kind gets null `pixels`, which callers skip.
std::array<PlacedPart, 3> placedParts(const TurnedLayers& layers) {
    const TextPoint shadowed{layers.anchor.x + layers.shadowOffset.x, layers.anchor.y + layers.shadowOffset.y};
    const auto present = [](const UnturnedPixels* p, bool coverage) {
        return p && !p->isEmpty() && p->isCoverage() == coverage ? p : nullptr;
    };
    return {PlacedPart{present(layers.box, false), layers.anchor}, PlacedPart{present(layers.shadow, true), shadowed},
            PlacedPart{present(layers.layer, false), layers.anchor}};
}

// The turned rectangle's bounding box, a pixel wider on every side (a sample reaches a pixel past the pixels).
TextRect turnedBounds(const TextRect& r, const Turn& turn, TextPoint origin) {
    // The reversed infinities let the first corner set all four limits. A 10 × 4 rectangle at (0,
    // 0), turned a quarter about (0, 0), spans x -4 to 0 and y 0 to 10, giving {-5, -1, 6, 12}.
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const double x : {r.x, r.x + r.width})
        for (const double y : {r.y, r.y + r.height}) {
            const double tx = origin.x + turn.cos * x - turn.sin * y;
            const double ty = origin.y + turn.sin * x + turn.cos * y;
            x0 = std::min(x0, tx), x1 = std::max(x1, tx), y0 = std::min(y0, ty), y1 = std::max(y1, ty);
        }
    return {x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2};
}

// The pixels i (from 0 to `count`) where a sample place start + i × step lies in [0, max]: [first, last).
void narrowTo(double start, double step, double max, int count, int& first, int& last) {
    // With hardly any step the place is constant along the row: all of it is in range or none. An
    // emptied range stays empty in later calls, which only raise `first` or lower `last`.
    if (std::abs(step) < 1e-9) {
        if (!(start >= 0 && start <= max)) first = last = 0;
        return;
    }
    // A negative step meets `max` first, hence the swap. A small step can give quotients no int
    // holds, so they are clamped before the casts.
    double a = (0 - start) / step, b = (max - start) / step;
    if (a > b) std::swap(a, b);
    // A pixel more each way: the span's ends are computed in doubles, the samples in floats.
    a = std::clamp(std::floor(a) - 1, 0.0, double(count));
    b = std::clamp(std::ceil(b) + 2, 0.0, double(count));
    first = std::max(first, int(a));
    last = std::min(last, int(b));
}

}  // namespace

TextRect turnedReach(const TurnedLayers& layers) {
    const Turn turn{std::cos(layers.radians), std::sin(layers.radians)};
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const PlacedPart& part : placedParts(layers)) {
        if (!part.pixels) continue;
        const TextRect r = turnedBounds(part.pixels->bounds(), turn, part.origin);
        x0 = std::min(x0, r.x), y0 = std::min(y0, r.y);
        x1 = std::max(x1, r.x + r.width), y1 = std::max(y1, r.y + r.height);
    }
    // With no part present the limits are still reversed infinities, so the empty rectangle is
    // returned.
    if (!(x1 > x0 && y1 > y0)) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

WrittenPixels paintTurned(const TurnedLayers& layers, std::uint8_t* pixels, int width, int height,
                          std::ptrdiff_t bytesPerRow, TextPoint windowOrigin) {
    int left = width, right = 0, top = height, bottom = 0;
    const Turn turn{std::cos(layers.radians), std::sin(layers.radians)};
    const auto parts = placedParts(layers);
    // Premultiplied, 0 to 255, as the shadow's colour is painted.
    const double alpha = std::clamp(layers.shadowColour.alpha, 0.0, 1.0);
    const auto premultiplied = [&](double c) { return float(std::clamp(c, 0.0, 1.0) * alpha * 255); };
    // In BGRA order: pure red at alpha 0.5 gives {0, 0, 127.5, 127.5}.
    const float shadowColour[4] = {premultiplied(layers.shadowColour.blue), premultiplied(layers.shadowColour.green),
                                   premultiplied(layers.shadowColour.red), float(alpha * 255)};
    for (int row = 0; row < height; ++row) {
        // Sample places of this row's first pixel centre, in each part's words.
        const double y = windowOrigin.y + height - row - 0.5;
        std::array<Internal::TurnedSource, 3> sources{};
        int first = width, last = 0;
        for (std::size_t k = 0; k < parts.size(); ++k) {
            const UnturnedPixels* p = parts[k].pixels;
            if (!p) continue;
            const double dx = windowOrigin.x + 0.5 - parts[k].origin.x, dy = y - parts[k].origin.y;
            // The picture's point taken back through the turn into the part's own, unturned.
            const double qx = turn.cos * dx + turn.sin * dy, qy = -turn.sin * dx + turn.cos * dy;
            Internal::TurnedSource& s = sources[k];
            s.words = p->words_.data();
            s.stride = p->width_ + UnturnedPixels::border;
            s.tiles = p->tiles_.data();
            s.tilesPerRow = p->tilesPerRow_;
            s.maxU = float(p->width_ + 1);
            s.maxV = float(p->height_ + 1);
            // Whole numbers are word centres, border included: the leftmost pixel's centre, qx =
            // lowerLeft.x + 0.5, gives u = 1. v counts downwards, and the top row's centre gives v
            // = 1.
            s.u = qx - p->lowerLeft_.x + UnturnedPixels::before - 0.5;
            s.v = p->lowerLeft_.y + p->height_ + UnturnedPixels::before - 0.5 - qy;
            // One picture pixel to the right moves qx by cos and qy by -sin; v runs against qy, so
            // its step is +sin.
            s.du = turn.cos;
            s.dv = turn.sin;
            int partFirst = 0, partLast = width;
            narrowTo(s.u, s.du, s.maxU, width, partFirst, partLast);
            narrowTo(s.v, s.dv, s.maxV, width, partFirst, partLast);
            if (partFirst < partLast) first = std::min(first, partFirst), last = std::max(last, partLast);
        }
        std::uint8_t* out = pixels + row * bytesPerRow;
        // A row that no part reaches is cleared and does not widen the returned box.
        if (first >= last) {
            std::memset(out, 0, std::size_t(width) * 4);
            continue;
        }
        std::memset(out, 0, std::size_t(first) * 4);
        std::memset(out + 4 * std::size_t(last), 0, std::size_t(width - last) * 4);
        // Samples outside a part's reach read its transparent border: the span needs no part's own bounds.
        for (auto& s : sources)
            if (s.words) s.u += first * s.du, s.v += first * s.dv;
        Internal::paintTurnedSpan(reinterpret_cast<std::uint32_t*>(out) + first, last - first, sources[0], sources[1],
                                  shadowColour, sources[2]);
        // One box serves all rows, so it takes the widest columns; rows come in ascending order,
        // so the last one painted sets `bottom`.
        left = std::min(left, first), right = std::max(right, last);
        top = std::min(top, row), bottom = row + 1;
    }
    if (right <= left || bottom <= top) return {};
    return {left, top, right - left, bottom - top};
}

}  // namespace Platform::Text
