/*
 * Builds blended, dissolved and masked images by wrapping the input images' nodes in a new node,
 * and registers each operation as a named filter. The registered functions only fetch inputs and
 * fill in defaults, then call the same public functions that code can call directly. Those
 * functions deal with empty images first, so a node is made only where there is something to
 * combine. The formula lookup stands apart: it works on single component values and takes no part
 * in building images.
 */
#include "Platform/Imaging/BlendFilters.h"

#include <algorithm>

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Internal/BlendFormulas.h"
#include "Platform/Imaging/Internal/CompositeNodes.h"
#include "Platform/Imaging/Internal/SourceNodes.h"

namespace Platform::Imaging {

using namespace Internal;

// Turns a mode known at run time into the matching compile-time formula. Normal and add leave the
// switch and give the source: for normal that is the formula itself, while add has no separable
// one.
float separableBlend(BlendMode mode, float backdrop, float source) {
    switch (mode) {
    case BlendMode::multiply:
        return blendFormula<BlendMode::multiply>(backdrop, source);
    case BlendMode::screen:
        return blendFormula<BlendMode::screen>(backdrop, source);
    case BlendMode::overlay:
        return blendFormula<BlendMode::overlay>(backdrop, source);
    case BlendMode::softLight:
        return blendFormula<BlendMode::softLight>(backdrop, source);
    case BlendMode::hardLight:
        return blendFormula<BlendMode::hardLight>(backdrop, source);
    case BlendMode::difference:
        return blendFormula<BlendMode::difference>(backdrop, source);
    case BlendMode::normal:
    case BlendMode::add:
        break;
    }
    return source;
}

Image blend(const Image& source, const Image& backdrop, BlendMode mode) {
    // With one side transparent every mode leaves the other side as it is.
    if (source.isEmpty()) return backdrop;
    if (backdrop.isEmpty()) return source;
    return Image(std::make_shared<BlendNode>(source.node(), backdrop.node(), mode));
}

// Unlike blend, one empty side is no shortcut: the other must still fade. With `to` empty and time
// 0.25, `from` is left at 0.75 of its strength.
Image dissolve(const Image& from, const Image& to, double time) {
    const double t = std::clamp(time, 0.0, 1.0);
    if (from.isEmpty() && to.isEmpty()) return {};
    return Image(std::make_shared<DissolveNode>(nodeOrEmpty(from), nodeOrEmpty(to), float(t)));
}

Image blendWithMask(const Image& foreground, const Image& background, const Image& mask) {
    // An empty mask weighs the foreground by 0 everywhere, which leaves just the background. With
    // both pictures empty the background returned is itself empty.
    if (mask.isEmpty() || (foreground.isEmpty() && background.isEmpty())) return background;
    return Image(std::make_shared<MaskBlendNode>(nodeOrEmpty(foreground), nodeOrEmpty(background), mask.node()));
}

void registerBlendFilters(FilterRegistry& registry) {
    const std::pair<std::string_view, BlendMode> modes[] = {
        {FilterName::sourceOverCompositing, BlendMode::normal},
        {FilterName::additionCompositing, BlendMode::add},
        {FilterName::multiplyCompositing, BlendMode::multiply},
        {FilterName::screenBlendMode, BlendMode::screen},
        {FilterName::overlayBlendMode, BlendMode::overlay},
        {FilterName::softLightBlendMode, BlendMode::softLight},
        {FilterName::hardLightBlendMode, BlendMode::hardLight},
        {FilterName::differenceBlendMode, BlendMode::difference},
    };
    for (const auto& [name, mode] : modes) {
        // The mode is copied into the function, which outlives this loop and the local table.
        registry.add(std::string(name), [mode = mode](const FilterInputs& inputs) -> std::optional<Image> {
            const auto source = inputs.image(InputKey::image);
            const auto backdrop = inputs.image(InputKey::backgroundImage);
            // A missing input means no output, whereas an input that is present but empty goes on
            // to blend, which returns the other side.
            if (!source || !backdrop) return std::nullopt;
            return blend(*source, *backdrop, mode);
        });
    }
    registry.add(std::string(FilterName::dissolveTransition), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto from = inputs.image(InputKey::image);
        const auto to = inputs.image(InputKey::targetImage);
        if (!from || !to) return std::nullopt;
        return dissolve(*from, *to, inputs.number(InputKey::time, 0));
    });
    registry.add(std::string(FilterName::blendWithMask), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto foreground = inputs.image(InputKey::image);
        const auto mask = inputs.image(InputKey::maskImage);
        if (!foreground || !mask) return std::nullopt;
        // Only the background may be missing; an empty image then stands for it, so the foreground
        // is cut out by the mask over transparency.
        return blendWithMask(*foreground, inputs.image(InputKey::backgroundImage).value_or(Image()), *mask);
    });
}

}  // namespace Platform::Imaging
