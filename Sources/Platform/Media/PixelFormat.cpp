/*
 * Answers questions about a pixel layout purely from the enum value, without any state.
 * isPlanarYCbCr is derived from planeCount, while the others each keep their own list of formats.
 * A new format therefore has to be considered in every function: where it is not listed, it counts
 * as having three planes, 8 bits and full-size chroma.
 */
#include "Platform/Media/PixelFormat.h"

namespace Platform::Media {

int planeCount(PixelFormat format) {
    switch (format) {
    case PixelFormat::nv12:
        return 2;
    case PixelFormat::rgba8:
    case PixelFormat::bgra8:
    case PixelFormat::rgba64:
    case PixelFormat::rgbaHalf:
        return 1;
    case PixelFormat::yuva444p10:
    case PixelFormat::yuva444p12:
    case PixelFormat::yuva444p16:
    case PixelFormat::yuva420p:
        return 4;
    // The planar Y'CbCr formats without alpha, at all their depths.
    default:
        return 3;
    }
}

bool isRgb(PixelFormat format) {
    return format == PixelFormat::rgba8 || format == PixelFormat::bgra8 || format == PixelFormat::rgba64 ||
           format == PixelFormat::rgbaHalf;
}

// The size of the meaningful value, not of its storage: a 10-bit sample still occupies a 16-bit
// word.
int bitsPerComponent(PixelFormat format) {
    switch (format) {
    case PixelFormat::yuv420p10:
    case PixelFormat::yuv422p10:
    case PixelFormat::yuv444p10:
    case PixelFormat::yuva444p10:
        return 10;
    case PixelFormat::yuv444p12:
    case PixelFormat::yuva444p12:
        return 12;
    case PixelFormat::yuva444p16:
    case PixelFormat::rgba64:
    case PixelFormat::rgbaHalf:
        return 16;
    default:
        return 8;
    }
}

// Three or four planes qualify. nv12 has two, so it is excluded although it is Y'CbCr.
bool isPlanarYCbCr(PixelFormat format) { return planeCount(format) >= 3; }

// False for the RGB formats, whose alpha is interleaved with the colour and has no plane of its
// own.
bool hasAlphaPlane(PixelFormat format) {
    return format == PixelFormat::yuva444p10 || format == PixelFormat::yuva444p12 ||
           format == PixelFormat::yuva444p16 || format == PixelFormat::yuva420p;
}

bool hasHalfWidthChroma(PixelFormat format) {
    switch (format) {
    case PixelFormat::yuv420p:
    case PixelFormat::yuv422p:
    case PixelFormat::yuv420p10:
    case PixelFormat::yuv422p10:
    case PixelFormat::yuva420p:
    case PixelFormat::nv12:
        return true;
    default:
        return false;
    }
}

// Together with hasHalfWidthChroma this gives the chroma size: for a 1920 by 1080 picture, yuv420p
// has 960 by 540, yuv422p 960 by 1080 and yuv444p the full size.
bool hasHalfHeightChroma(PixelFormat format) {
    return format == PixelFormat::yuv420p || format == PixelFormat::yuv420p10 || format == PixelFormat::yuva420p ||
           format == PixelFormat::nv12;
}

std::string_view pixelFormatName(PixelFormat format) {
    switch (format) {
    case PixelFormat::yuv420p:
        return "yuv420p";
    case PixelFormat::yuv422p:
        return "yuv422p";
    case PixelFormat::yuv444p:
        return "yuv444p";
    case PixelFormat::yuv420p10:
        return "yuv420p10";
    case PixelFormat::yuv422p10:
        return "yuv422p10";
    case PixelFormat::yuv444p10:
        return "yuv444p10";
    case PixelFormat::yuv444p12:
        return "yuv444p12";
    case PixelFormat::yuva444p10:
        return "yuva444p10";
    case PixelFormat::yuva444p12:
        return "yuva444p12";
    case PixelFormat::yuva444p16:
        return "yuva444p16";
    case PixelFormat::yuva420p:
        return "yuva420p";
    case PixelFormat::nv12:
        return "nv12";
    case PixelFormat::rgba8:
        return "rgba8";
    case PixelFormat::bgra8:
        return "bgra8";
    case PixelFormat::rgba64:
        return "rgba64";
    case PixelFormat::rgbaHalf:
        return "rgbaHalf";
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn about
    // an enumerator left out above.
    return "unknown";
}

}  // namespace Platform::Media
