#pragma once
// TransitionRenderer: draws one frame of a transition from the outgoing image A and the incoming image B at
// a progress between 0 and 1 (clamped; 0 shows A, 1 shows B).
//
//   crossDissolve        "CIDissolveTransition" of A to B at the progress.
//   dipToBlack/White     A before the midpoint, B from it, through "CIExposureAdjust" by ±10 stops at the
//                        midpoint, falling linearly to 0 stops at either end.
//   wipe                 B revealed over A through a soft-edged linear-gradient mask swept across the union of
//                        the two extents by an exposure ramp.
//   push                 A moved out and B moved in by the progress times the union's width (or height).
//   slide                B moved in over A, which stays in place.
// Wipes, pushes and slides cover the union of A's and B's extents and are cropped to it.
//
// Rendering never fails: a filter that is missing from the registry or gives no output falls back (A before
// the midpoint and B from it for dissolves and wipes, the unchanged image for dips, a white mask for wipes).
// The renderer keeps no state besides the process-wide white image; it may be used from any thread, and it
// only builds a recipe — pixels are computed when the returned image is rendered.

#include "EffectsEngine/TransitionType.h"
#include "Platform/Imaging/Image.h"

namespace Platform::Imaging {
class FilterRegistry;
}

namespace EffectsEngine {

class TransitionRenderer {
public:
    using Image = Platform::Imaging::Image;

    /// Applies filters from the shared registry.
    TransitionRenderer();
    /// Applies filters from `registry`, which must outlive the renderer (tests of the fallbacks).
    explicit TransitionRenderer(const Platform::Imaging::FilterRegistry& registry);

    /// The frame at `progress` of a `type` transition from `from` (outgoing) to `to` (incoming).
    Image render(const Image& from, const Image& to, const TransitionType& type, double progress) const;

private:
    const Platform::Imaging::FilterRegistry* registry_;
};

}  // namespace EffectsEngine
