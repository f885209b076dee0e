#pragma once
// The inner loop of paintLayerOverShadow (LayerOverShadow.h), on as many pixels at a time as the machine's vectors
// hold: every pixel of a title's shadow goes through it.

#include <cstdint>

namespace Platform::Text::Internal {

/// For each of `count` pixels: `colour` painted through `mask[i]` over `out[i]` (over a transparent pixel when
/// `overPicture` is false), then `layer[i]` painted over that, into `out[i]`; pixels are premultiplied 8-bit BGRA
/// in little-endian 32-bit words, with Cairo's 8-bit arithmetic.
void paintSpanOverShadow(std::uint32_t* out, const std::uint32_t* layer, const std::uint8_t* mask, int count,
                         std::uint32_t colour, bool overPicture);

}  // namespace Platform::Text::Internal
