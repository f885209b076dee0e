/*
 * Builds a frame by folding the instruction's layers, lowest first, into one image. Each layer
 * passes through conforming, its own effects and grade, those of its enclosing stacks and then its
 * opacity; a layer in a transition is instead drawn together with its partner, and the joined
 * picture takes one place in the stack. A step that yields no picture is left out, and a filter
 * that yields no output falls back to a plainer result, so one failing part does not lose the
 * whole frame. The effect renderer is a member because it keeps built effects from one frame to
 * the next.
 */
#include "RenderEngine/FrameComposer.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "Platform/Imaging/CaptionPicture.h"
#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "RenderEngine/ColorSpaceMapping.h"

namespace RenderEngine {

using CoreMediaPlus::BlendMode;
using CoreMediaPlus::Rational;
using Platform::Imaging::Image;
namespace FilterName = Platform::Imaging::FilterName;
namespace InputKey = Platform::Imaging::InputKey;

namespace {

// An empty name stands for plain source-over, which needs no filter lookup in blend.
std::string_view blendFilterName(BlendMode mode) {
    switch (mode) {
    case BlendMode::normal:
        return {};
    case BlendMode::add:
        return FilterName::additionCompositing;
    case BlendMode::multiply:
        return FilterName::multiplyCompositing;
    case BlendMode::screen:
        return FilterName::screenBlendMode;
    case BlendMode::overlay:
        return FilterName::overlayBlendMode;
    case BlendMode::softLight:
        return FilterName::softLightBlendMode;
    case BlendMode::hardLight:
        return FilterName::hardLightBlendMode;
    case BlendMode::difference:
        return FilterName::differenceBlendMode;
    }
    return {};
}

}  // namespace

Image FrameComposer::conformedImage(const Platform::Media::VideoFrame& frame, int renderWidth, int renderHeight) {
    const Image source = imageOfFrame(frame);
    // Pixels that are not square are shown wider or narrower than they are stored: the picture is fitted by
    // its shown width.
    const double pixelAspect = frame.pixelAspect > 0 && std::isfinite(frame.pixelAspect) ? frame.pixelAspect : 1.0;
    // Pixels stored 1440 × 1080 with a pixel aspect of 4/3 are shown 1920 wide: in a 1920 × 1080
    // render the scale is 1, the picture is stretched 4/3 across and no bars appear.
    const double shownWidth = frame.width() * pixelAspect;
    // Has to come before the divisions below, which need a width and height above zero.
    if (frame.width() <= 0 || frame.height() <= 0 || renderWidth <= 0 || renderHeight <= 0) return source;
    // A frame that already fits exactly is passed on without resampling.
    if (frame.width() == renderWidth && frame.height() == renderHeight && pixelAspect == 1.0) return source;
    // The smaller ratio lets the whole picture fit. Square pixels of 1440 × 1080 in 1920 × 1080
    // give min(1.33, 1) = 1, so dx is 240 and dy is 0: a bar on each side.
    const double scale = std::min(double(renderWidth) / shownWidth, double(renderHeight) / frame.height());
    const double placedWidth = shownWidth * scale;
    const double placedHeight = frame.height() * scale;
    const double dx = (renderWidth - placedWidth) / 2;
    const double dy = (renderHeight - placedHeight) / 2;
    // The edge pixels are repeated outwards before resampling and the result cropped to the placed rectangle,
    // so the picture's edges do not fade into the bars: an opaque frame stays opaque up to its edges, and
    // hides the layers under it entirely.
    return source.clampedToExtent()
        .transformed({scale * pixelAspect, 0, 0, scale, dx, dy})
        .cropped({dx, dy, placedWidth, placedHeight});
}

Image FrameComposer::blend(BlendMode mode, const Image& picture, const Image& background) {
    const std::string_view filter = blendFilterName(mode);
    if (!filter.empty()) {
        const Platform::Imaging::FilterInputs inputs{{std::string(InputKey::image), picture},
                                                     {std::string(InputKey::backgroundImage), background}};
        if (auto output = Platform::Imaging::FilterRegistry::shared().outputImage(filter, inputs)) return *output;
    }
    return picture.compositedOver(background);
}

Image FrameComposer::withOpacity(const Image& picture, double opacity) {
    // Written as a negation so that an opacity that is not a number also leaves the picture
    // unchanged.
    if (!(opacity < 1.0)) return picture;
    // Only the alpha row of the matrix is given: the new alpha is the old one times the opacity,
    // with nothing taken from the colour channels.
    const Platform::Imaging::FilterInputs inputs{
        {std::string(InputKey::image), picture},
        {std::string(InputKey::aVector), Platform::Imaging::Vector(0, 0, 0, opacity)}};
    return Platform::Imaging::FilterRegistry::shared().outputImage(FilterName::colorMatrix, inputs).value_or(picture);
}

std::optional<Image> FrameComposer::layerPicture(const LayerInstruction& layer,
                                                 const Platform::Media::VideoCompositionRequest& request,
                                                 const Rational& time) {
    const Platform::Media::VideoFrame* frame = request.sourceFrame(layer.trackID);
    if (!frame || !isComposable(*frame)) {
        // Without an offline name the layer draws nothing. With one, even an empty one, a caption
        // of the render size takes the picture's place; it gets the layer's opacity but no effects
        // or grades.
        if (!layer.offlineName) return std::nullopt;
        const std::string caption =
            layer.offlineName->empty() ? "Media Offline" : "Media Offline: " + *layer.offlineName;
        return withOpacity(Platform::Imaging::captionPicture(caption, request.renderWidth, request.renderHeight),
                           layer.opacity);
    }
    Image picture = conformedImage(*frame, request.renderWidth, request.renderHeight);
    if (layer.effectStack) {
        // One snapshot per layer and frame: the frame sees one consistent state of the live stack.
        const auto stack = layer.effectStack->snapshot();
        picture = effects_.apply(*stack, picture, time - layer.clipStart);
    }
    if (layer.grade) picture = layer.grade->process(picture);
    // Each enclosing stack works on the result of the one before it, so the order of the list
    // changes the picture. Its effects run on its own clock: with a clipStart of 10 s, composition
    // time 12 s is its 2 s.
    for (const PlacedEffectStack& enclosing : layer.enclosingEffects) {
        if (enclosing.stack)
            picture = effects_.apply(*enclosing.stack->snapshot(), picture, time - enclosing.clipStart);
        if (enclosing.grade) picture = enclosing.grade->process(picture);
    }
    // Opacity comes last, so effects and grades see the picture at its full alpha.
    return withOpacity(picture, layer.opacity);
}

std::optional<Image> FrameComposer::transitionPicture(const TransitionInfo& transition,
                                                      const CompositorInstruction& instruction,
                                                      const Platform::Media::VideoCompositionRequest& request,
                                                      const Rational& time) {
    std::optional<Image> outgoing;
    std::optional<Image> incoming;
    // The first layer on each track that yields a picture is used. When both track ids are the
    // same, the second such layer becomes the incoming one, since outgoing is then already set.
    for (const LayerInstruction& layer : instruction.layerInstructions()) {
        if (layer.trackID == transition.fromTrackID && !outgoing) outgoing = layerPicture(layer, request, time);
        else if (layer.trackID == transition.toTrackID && !incoming) incoming = layerPicture(layer, request, time);
    }
    // With both missing this returns nothing, and compose skips the transition.
    if (!outgoing || !incoming) return outgoing ? outgoing : incoming;
    return transitions_.render(*outgoing, *incoming, transition.type, transition.progress(time));
}

std::optional<Image> FrameComposer::compose(const CompositorInstruction& instruction,
                                            const Platform::Media::VideoCompositionRequest& request,
                                            const Rational& time) {
    std::optional<Image> accumulated;
    // Transitions are told apart by address, so both layers of one transition must get the same
    // pointer from transitionFor.
    std::set<const TransitionInfo*> drawnTransitions;
    for (const LayerInstruction& layer : instruction.layerInstructions()) {
        std::optional<Image> picture;
        if (const TransitionInfo* transition = instruction.transitionFor(layer.trackID)) {
            if (!drawnTransitions.insert(transition).second) continue;  // its second layer: drawn already
            picture = transitionPicture(*transition, instruction, request, time);
        } else {
            picture = layerPicture(layer, request, time);
        }
        if (!picture) continue;
        // The lowest picture has nothing under it, so its blend mode is not used. A transition is
        // blended with the mode of whichever of its two layers comes first in the stack.
        accumulated = accumulated ? blend(layer.blendMode, *picture, *accumulated) : *picture;
    }
    return accumulated;
}

}  // namespace RenderEngine
