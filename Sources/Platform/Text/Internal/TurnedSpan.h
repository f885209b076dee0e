#pragma once
// The inner loop of paintTurned (TurnedLayers.h), on as many pixels at a time as the machine's vectors hold: every
// pixel a turned title reaches goes through it.

#include <cstdint>

namespace Platform::Text::Internal {

/// One unturned part sampled along a span: its words (premultiplied BGRA, or coverage as the four bytes a sample at the
/// word reads: its own low, then right of it, below it, below right; null when the part is absent), `stride` words a
/// row; the span's first pixel samples it at (u, v) in words (column, row from the
/// top, each word's centre at a whole number), each next pixel (du, dv) further on. Places are clamped into
/// [0, maxU] × [0, maxV], where the words hold a transparent border. `tiles` tells which squares of `tileSide` ×
/// `tileSide` words hold any that is not 0 (`tilesPerRow` a row): pixels whose samples read only empty squares are
/// not sampled.
struct TurnedSource {
    static constexpr int tileShift = 3;
    static constexpr int tileSide = 1 << tileShift;
    const std::uint32_t* words = nullptr;
    int stride = 0;
    const std::uint8_t* tiles = nullptr;
    int tilesPerRow = 0;
    float maxU = 0;
    float maxV = 0;
    double u = 0;
    double v = 0;
    double du = 0;
    double dv = 0;
};

/// For each of `count` pixels: `box` sampled, `shadowColour` (premultiplied B, G, R, A from 0 to 255) painted over it
/// through `shadow`'s sampled coverage, `layer` sampled and painted over that; into `out` as premultiplied BGRA words.
void paintTurnedSpan(std::uint32_t* out, int count, const TurnedSource& box, const TurnedSource& shadow,
                     const float shadowColour[4], const TurnedSource& layer);

}  // namespace Platform::Text::Internal
