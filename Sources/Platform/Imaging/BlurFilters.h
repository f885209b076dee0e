#pragma once
// Neighbourhood filters: Gaussian blur and luminance sharpening.
//
// gaussianBlur  "CIGaussianBlur"  inputRadius (default 10)
//   A Gaussian of standard deviation σ = radius, applied to premultiplied RGBA, with transparent pixels
//   outside the input's extent. The kernel reaches n = round(4σ) pixels either way (at least 1); the
//   output extent is the input's grown by n on every side, so edges fade out (clamp the input to its
//   extent first, and crop afterwards, for a blur without dark borders). Radius ≤ 0 returns the input.
//   Below σ = 3 the sampled kernel exp(−k²/2σ²), normalised over −n…n, is convolved directly (rows, then
//   columns); from σ = 3 a fourth-order recursive (Deriche) filter runs forward and backward along
//   rows, then columns: cost independent of the radius, results within 3·10⁻⁴ of the sampled kernel's
//   (under a tenth of an 8-bit level).
//
// sharpenLuminance  "CISharpenLuminance"  inputSharpness (default 0.4), inputRadius (default 1.69)
//   Unsharp masking of luminance only: Y = L(straight colour) (BT.709), Yb = Y blurred as above with
//   σ = radius (edge pixels repeated), then every colour component gains sharpness·(Y − Yb), i.e.
//   c ← c + sharpness·(Y − Yb) on straight colour; alpha is kept. Extent: the input's.
//   Sharpness 0 or radius ≤ 0 returns the input.

#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

class FilterRegistry;

/// The largest blur radius (standard deviation, in pixels) the filters use; larger ones are taken as this.
/// Far beyond any picture's needs (the blur then reaches 2,000 pixels), and it keeps the reach, the
/// regions grown by it and the work per pixel bounded whatever number a caller passes.
inline constexpr double maxBlurRadius = 500;

Image gaussianBlur(const Image& image, double radius);
Image sharpenLuminance(const Image& image, double sharpness, double radius);

/// How far (in pixels) the blur of standard deviation `sigma` reaches: round(4σ), at least 1, at most
/// that of `maxBlurRadius`.
int gaussianReach(double sigma);

void registerBlurFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
