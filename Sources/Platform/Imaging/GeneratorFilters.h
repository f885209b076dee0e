#pragma once
// Generators: images made from parameters alone, with infinite extent.
//
// constantColorGenerator  "CIConstantColorGenerator"  inputColor (default black): the colour everywhere.
// linearGradient  "CILinearGradient"  inputPoint0 (0, 0), inputPoint1 (200, 200), inputColor0 (white),
//   inputColor1 (black): at a pixel centre p, t = clamp(((p − P0)·(P1 − P0)) / |P1 − P0|², 0, 1) and the
//   colour is W0 + (W1 − W0)·t, with W0, W1 the two colours in the working space (linear,
//   premultiplied). When the two points coincide, t = 0 everywhere (the image is W0).

#include "Platform/Imaging/Color.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

class FilterRegistry;

Image linearGradient(Point point0, Point point1, const Color& color0, const Color& color1);

void registerGeneratorFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
