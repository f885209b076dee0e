#pragma once
// TurnedLayers: a title's parts drawn once unturned — its background box, its soft shadow's coverage, its layer of
// outline and text — put on a picture turned about an anchor by resampling them (bilinear, premultiplied), so a title
// whose turn changes every frame is not drawn anew for every frame. The shadow keeps its offset in picture pixels
// whatever the turn, as a drawn one does (`TextCanvas::endLayerWithShadow`): its coverage turns with the text and is
// then moved. The pixels differ from drawing turned only by the resampling.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Text/TextBlock.h"

namespace Platform::Text {

struct TurnedLayers;
struct CroppedWords;

/// 8-bit pixels drawn unturned and kept to be resampled: premultiplied BGRA, or coverage. A transparent border is
/// kept around them, so samples past their edges read as nothing without a test per sample. Coverage is kept as the
/// four bytes a sample reads — each word holds its own byte and those right of it, below it and below right — so a
/// sample fetches one word, not two pairs.
class UnturnedPixels {
public:
    UnturnedPixels() = default;
    using Words = std::vector<std::uint32_t>;
    // One transparent pixel before the first column and row, two after the last: a sample at any place clamped into
    // [0, width + 1] × [0, height + 1] reads its four pixels inside the words.
    static constexpr int before = 1;
    static constexpr int border = 3;

    /// Copies `width` × `height` premultiplied BGRA pixels (rows `bytesPerRow` apart, row 0 at the top) whose
    /// lower-left corner lies at `lowerLeft` in picture pixels (y up), cropped to those that are not 0. Empty when
    /// there are none.
    static UnturnedPixels ofColour(const std::uint8_t* pixels, int width, int height, std::ptrdiff_t bytesPerRow,
                                   TextPoint lowerLeft);
    /// The same for 8-bit coverage.
    static UnturnedPixels ofCoverage(const std::uint8_t* coverage, int width, int height, std::ptrdiff_t bytesPerRow,
                                     TextPoint lowerLeft);

    bool isEmpty() const { return words_.empty(); }
    bool isCoverage() const { return coverage_; }
    std::size_t byteCount() const { return words_.size() * sizeof(std::uint32_t) + tiles_.size(); }
    /// Where the pixels lie, unturned (the border left out).
    TextRect bounds() const { return {lowerLeft_.x, lowerLeft_.y, double(width_), double(height_)}; }

private:
    friend WrittenPixels paintTurned(const TurnedLayers&, std::uint8_t*, int, int, std::ptrdiff_t, TextPoint);
    UnturnedPixels(CroppedWords&& kept, bool coverage);
    void markTiles();
    Words words_;  // coverage: the four bytes around each place, its own in the low byte
    bool coverage_ = false;
    // Which squares of words hold any that is not 0 (Internal::TurnedSource), covering a word past the last on each
    // axis.
    std::vector<std::uint8_t> tiles_;
    int tilesPerRow_ = 0;
    int width_ = 0;
    int height_ = 0;
    TextPoint lowerLeft_;
};

/// What to put on a picture: each part optional, painted in this order, each over the ones before it. The box and the
/// layer are colour pixels, the shadow coverage; a part of the other kind is left out.
struct TurnedLayers {
    const UnturnedPixels* box = nullptr;
    /// Coverage painted in `shadowColour`, moved by `shadowOffset` (picture pixels, y up) after it is turned.
    const UnturnedPixels* shadow = nullptr;
    TextColor shadowColour{0, 0, 0, 1};
    TextPoint shadowOffset;
    const UnturnedPixels* layer = nullptr;
    /// The parts' point (0, 0) is put on `anchor`, and they are turned about it by `radians` counter-clockwise.
    double radians = 0;
    TextPoint anchor;
};

/// The picture rectangle (y up) holding every pixel the turned parts can touch; empty when there are none.
TextRect turnedReach(const TurnedLayers& layers);

/// Writes every pixel of `width` × `height` premultiplied BGRA memory (rows `bytesPerRow` = 4 × width apart, row 0 at
/// the top) holding the picture's pixels from `windowOrigin` (its lower-left corner) on: the turned parts where they
/// reach, transparent elsewhere. Says where the turned parts reached (every pixel outside is 0), so the picture need
/// not be searched for them.
WrittenPixels paintTurned(const TurnedLayers& layers, std::uint8_t* pixels, int width, int height,
                          std::ptrdiff_t bytesPerRow, TextPoint windowOrigin);

}  // namespace Platform::Text
