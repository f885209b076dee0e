/*
 * Works out the size a video track is shown at, widening by the pixel aspect before a quarter turn
 * swaps the sides.
 */
#include "Platform/Media/AssetInfo.h"

#include <cmath>

namespace Platform::Media {
namespace {

bool isQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

int VideoTrackInfo::squarePixelWidth() const {
    if (pixelAspectNumerator <= 0 || pixelAspectDenominator <= 0) return width;
    // Width 1440 at aspect 4:3 gives 1920.
    return static_cast<int>(std::lround(static_cast<double>(width) * pixelAspectNumerator / pixelAspectDenominator));
}

int VideoTrackInfo::displayWidth() const { return isQuarterTurn(rotation) ? height : squarePixelWidth(); }

int VideoTrackInfo::displayHeight() const { return isQuarterTurn(rotation) ? squarePixelWidth() : height; }

}  // namespace Platform::Media
