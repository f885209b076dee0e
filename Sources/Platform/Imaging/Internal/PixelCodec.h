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

}  // namespace Platform::Imaging::Internal
