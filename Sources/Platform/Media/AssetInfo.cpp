#include "Platform/Media/AssetInfo.h"

#include <cmath>

namespace Platform::Media {
namespace {

int aspectAdjustedWidth(const VideoTrackInfo& track) {
    if (track.pixelAspectNumerator <= 0 || track.pixelAspectDenominator <= 0) return track.width;
    return static_cast<int>(
        std::lround(static_cast<double>(track.width) * track.pixelAspectNumerator / track.pixelAspectDenominator));
}

bool isQuarterTurn(int rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

int VideoTrackInfo::displayWidth() const { return isQuarterTurn(rotation) ? height : aspectAdjustedWidth(*this); }

int VideoTrackInfo::displayHeight() const { return isQuarterTurn(rotation) ? aspectAdjustedWidth(*this) : height; }

}  // namespace Platform::Media
