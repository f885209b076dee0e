/*
 * Picks the cheapest route from a decoded frame to its luma histogram, converting pixels only for
 * RGB layouts that cannot be counted as they are.
 */
#include "AIFeatures/FrameLumaHistogram.h"

namespace AIFeatures {

using Platform::Media::PixelFormat;

LumaHistogram frameLumaHistogram(const Platform::Media::VideoFrame& frame, Platform::Media::FrameConverter& converter) {
    // The null base selects the result of 256 zeros; passing a pointer with zero dimensions would
    // divide 0 by 0.
    if (frame.isEmpty()) return computeLumaHistogram(nullptr, 0, 0, 0);
    const PixelFormat format = frame.format();
    // Tested ahead of the general RGB case so that BGRA frames are counted in place, without a
    // conversion.
    if (format == PixelFormat::bgra8)
        return computeLumaHistogram(frame.plane(0).data, frame.width(), frame.height(), frame.plane(0).stride);
    if (Platform::Media::isRgb(format)) {
        // Converted at the frame's own size, so no scaling alters the counts.
        const auto bgra = converter.convert(frame, PixelFormat::bgra8, frame.width(), frame.height());
        return computeLumaHistogram(bgra.plane(0).data, bgra.width(), bgra.height(), bgra.plane(0).stride);
    }
    return computeLumaPlaneHistogram(frame.plane(0).data, frame.width(), frame.height(), frame.plane(0).stride,
                                     Platform::Media::bitsPerComponent(format),
                                     frame.color.range == Platform::Media::ColorRange::full);
}

}  // namespace AIFeatures
