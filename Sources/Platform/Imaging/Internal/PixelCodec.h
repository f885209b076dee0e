#pragma once
// Reading pixel-buffer rows into working-space spans, and writing spans back out.

#include <cstdint>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging::Internal {

/// Converts `width` pixels starting at `row` (in `format`, `alphaMode`, colour `space`) to
/// premultiplied working RGBA floats.
void decodePixels(const std::uint8_t* row, int width, PixelFormat format, AlphaMode alphaMode, ColorSpace space,
                  float* out);

/// Converts `width` premultiplied working RGBA floats to `format` / `alphaMode` / `space` at `row`.
void encodePixels(const float* in, int width, PixelFormat format, AlphaMode alphaMode, ColorSpace space,
                  std::uint8_t* row);

/// The same from four planes `planeStride` floats apart (red, green, blue, alpha): opaque 8-bit sRGB pixels straight
/// from the planes, the rest joined into `pixels` (room for `width` RGBA pixels) and encoded as above from the first
/// pixel the planes' loop left, so the bytes are those of the RGBA pixels.
void encodePlanarPixels(const float* planes, int planeStride, int width, PixelFormat format, AlphaMode alphaMode,
                        ColorSpace space, std::uint8_t* row, float* pixels);

}  // namespace Platform::Imaging::Internal
