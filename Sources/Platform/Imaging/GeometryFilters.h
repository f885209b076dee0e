#pragma once
// Geometry filters, the registered forms of the Image operations of the same meaning.
//
// affineTransform  "CIAffineTransform"  inputTransform (identity): Image::transformed.
// crop             "CICrop"             inputRectangle (x, y, width, height; default: no crop):
//                                       Image::cropped.
// affineClamp      "CIAffineClamp"      inputTransform (identity): the image clamped to its extent
//                                       (Image::clampedToExtent), then transformed.

namespace Platform::Imaging {

class FilterRegistry;

void registerGeometryFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
