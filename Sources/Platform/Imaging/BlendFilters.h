#pragma once
// Platform::Imaging::BlendMode: the imaging layer's blend modes, one filter each. The timeline's own
// CoreMediaPlus::BlendMode (stored in clips and projects) has the same eight cases and is mapped case for case by
// the compositor (RenderEngine/FrameComposer.cpp) and the colour nodes (EffectsEngine/ColorNode.cpp).
//
// Compositing filters: blend modes, dissolve and blend with a mask.
//
// Blend modes follow W3C Compositing and Blending Level 1, computed in the working space (linear,
// premultiplied). S is the source (the filter's "inputImage", the upper layer) and D the backdrop
// ("inputBackgroundImage"); αs, αd their alphas; Cs = s/αs and Cd = d/αd their straight colours (0 where
// alpha is 0). Each separable mode B(Cd, Cs) is composited with source-over:
//
//     colour = s·(1 − αd) + d·(1 − αs) + αs·αd·B(Cd, Cs)        alpha = αs + αd·(1 − αs)
//
//   normal      "CISourceOverCompositing"  B = Cs
//   multiply    "CIMultiplyCompositing"    B = Cd·Cs
//   screen      "CIScreenBlendMode"        B = Cd + Cs − Cd·Cs
//   overlay     "CIOverlayBlendMode"       B = hardLight(Cs, Cd)   (the arguments swapped)
//   hardLight   "CIHardLightBlendMode"     B = Cs ≤ 0.5 ? Cd·2Cs : screen(Cd, 2Cs − 1)
//   softLight   "CISoftLightBlendMode"     B = Cs ≤ 0.5 ? Cd − (1 − 2Cs)·Cd·(1 − Cd)
//                                                       : Cd + (2Cs − 1)·(E(Cd) − Cd),
//                                          E(x) = x ≤ 0.25 ? ((16x − 12)x + 4)x : √x   (√ of max(x, 0))
//   difference  "CIDifferenceBlendMode"    B = |Cd − Cs|
//   add         "CIAdditionCompositing"    not a separable mode: colour = s + d, alpha = min(αs + αd, 1)
//
// The result's extent is the union of both extents. A blend filter without both images gives no output.
//
// dissolve     "CIDissolveTransition"   inputImage A, inputTargetImage B, inputTime t (default 0, limited
//              to [0, 1]):  out = A·(1 − t) + B·t on premultiplied values; extent the union.
// blendWithMask "CIBlendWithMask"       inputImage F, inputBackgroundImage G (default transparent),
//              inputMaskImage M:  m = clamp(L(M's straight colour), 0, 1) (BT.709 luminance; 0 where
//              the mask is transparent), out = G + (F − G)·m. Extent: the union of F's and G's extents.
//              Without F or M it gives no output.

#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {

class FilterRegistry;

enum class BlendMode { normal, add, multiply, screen, overlay, softLight, hardLight, difference };

/// `source` blended over `backdrop` with `mode`.
Image blend(const Image& source, const Image& backdrop, BlendMode mode);
Image dissolve(const Image& from, const Image& to, double time);
Image blendWithMask(const Image& foreground, const Image& background, const Image& mask);

/// The separable blend function B(Cd, Cs) of a mode (normal, multiply, screen, overlay, softLight,
/// hardLight, difference) on straight colour; for tests and for scopes that need the formula itself.
float separableBlend(BlendMode mode, float backdrop, float source);

void registerBlendFilters(FilterRegistry& registry);

}  // namespace Platform::Imaging
