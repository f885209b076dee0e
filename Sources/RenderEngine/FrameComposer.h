#pragma once
// FrameComposer: the picture of one frame from a `CompositorInstruction` and the request's source
// frames, as an image recipe in render space (origin bottom left, render size).
//
// Each layer's source frame is conformed to the render size (scaled to fit by its shown shape, centred), run through
// the clip's active effects at the clip's own time (composition time − clip start), its alpha scaled by the layer's
// opacity, and blended over the layers below with the layer's blend mode. A transition joins its outgoing and incoming
// layers into one picture at its place in the stack; when one of the two has no frame the other is shown alone (a cut).
//
// Thread-safe: the effect cache is locked only while it is looked up.

#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/EffectStackRenderer.h"
#include "EffectsEngine/TransitionRenderer.h"
#include "Platform/Imaging/Image.h"
#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngine {

class FrameComposer {
public:
    /// The stacked layers; nothing when no layer has a source frame.
    std::optional<Platform::Imaging::Image> compose(const CompositorInstruction& instruction,
                                                    const Platform::Media::VideoCompositionRequest& request,
                                                    const CoreMediaPlus::Rational& time);

    /// A frame as an image in render space, scaled to fit the render size by its shown shape (its pixel aspect
    /// ratio applied) and centred.
    static Platform::Imaging::Image conformedImage(const Platform::Media::VideoFrame& frame, int renderWidth,
                                                   int renderHeight);
    /// `picture` blended over `background` with `mode`; source-over when the blend filter gives nothing.
    static Platform::Imaging::Image blend(CoreMediaPlus::BlendMode mode, const Platform::Imaging::Image& picture,
                                          const Platform::Imaging::Image& background);
    /// `picture` with its alpha scaled by `opacity` when that is below 1.
    static Platform::Imaging::Image withOpacity(const Platform::Imaging::Image& picture, double opacity);

    /// Built-in effect instances whose filter effect is kept.
    std::size_t cachedEffectCount() const { return effects_.cachedEffectCount(); }

private:
    std::optional<Platform::Imaging::Image> layerPicture(const LayerInstruction& layer,
                                                         const Platform::Media::VideoCompositionRequest& request,
                                                         const CoreMediaPlus::Rational& time);
    std::optional<Platform::Imaging::Image> transitionPicture(const TransitionInfo& transition,
                                                              const CompositorInstruction& instruction,
                                                              const Platform::Media::VideoCompositionRequest& request,
                                                              const CoreMediaPlus::Rational& time);

    EffectsEngine::EffectStackRenderer effects_;
    EffectsEngine::TransitionRenderer transitions_;
};

}  // namespace RenderEngine
