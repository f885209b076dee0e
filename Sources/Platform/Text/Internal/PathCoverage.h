#pragma once
// The coverage of glyph outlines, filled or stroked with round joins, made by FreeType's stroker and its exact-area
// anti-aliasing rasteriser (as glyphs are drawn at any size). Cairo's own stroke of a title's outlines (thousands of
// short curve pieces, each with its round join, through a sampling scan converter) was most of a title's drawing;
// this takes a fraction of it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <cairo.h>

namespace Platform::Text::Internal {

/// Adds to `mask` (`width` × `height` coverage bytes, rows `bytesPerRow` apart; what is there already stays, as under
/// a painted layer) the coverage of `path` — closed contours in device pixels, y down, mask pixel (0, 0) at device
/// (`left`, `top`) — stroked with a line `lineWidth` pixels wide, half inside and half outside, joins rounded. Open
/// contours are taken as closed (glyph outlines always are). False, with `mask` unchanged, when FreeType cannot
/// stroke it (a path of more points than its outlines hold): then the caller strokes it another way.
bool addStrokeCoverage(const cairo_path_t& path, double lineWidth, std::uint8_t* mask, int width, int height,
                       std::ptrdiff_t bytesPerRow, int left, int top);

/// Closed contours stroked once, in the path's own coordinates, to be drawn at any scale, turn and place: a title
/// whose size or turn changes every frame is not stroked anew for each frame.
struct StrokedOutlines;

/// `path` (closed contours) stroked with round joins by a line `lineWidth` wide; null when FreeType cannot stroke it.
std::shared_ptr<const StrokedOutlines> strokeOutlines(const cairo_path_t& path, double lineWidth);

/// As addStrokeCoverage, for `stroked` taken into device pixels by `toDevice`. Its line is as wide as the stroke
/// scaled: the coverage of the path scaled and stroked by a line scaled alike, up to anti-aliasing.
bool addStrokedCoverage(const StrokedOutlines& stroked, const cairo_matrix_t& toDevice, std::uint8_t* mask, int width,
                        int height, std::ptrdiff_t bytesPerRow, int left, int top);

/// The same for `path` filled (nonzero winding).
bool addFillCoverage(const cairo_path_t& path, std::uint8_t* mask, int width, int height, std::ptrdiff_t bytesPerRow,
                     int left, int top);

}  // namespace Platform::Text::Internal
