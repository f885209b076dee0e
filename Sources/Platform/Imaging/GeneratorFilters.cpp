/*
 * Builds images from parameters alone. The registered functions read each input with a default and
 * then make a constant or gradient image, so neither ever answers nothing.
 */
#include "Platform/Imaging/GeneratorFilters.h"

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Internal/GradientNode.h"

namespace Platform::Imaging {

Image linearGradient(Point point0, Point point1, const Color& color0, const Color& color1) {
    // The colours are converted once, here, so the node receives working-space values and not the
    // components as given.
    return Image(
        std::make_shared<Internal::LinearGradientNode>(point0, point1, toWorkingColor(color0), toWorkingColor(color1)));
}

void registerGeneratorFilters(FilterRegistry& registry) {
    registry.add(std::string(FilterName::constantColorGenerator),
                 [](const FilterInputs& inputs) -> std::optional<Image> {
                     return Image::constantColor(inputs.color(InputKey::color, Color::black()));
                 });
    registry.add(std::string(FilterName::linearGradient), [](const FilterInputs& inputs) -> std::optional<Image> {
        // Defaults apply key by key. Setting only point1, to (0, 100), gives a vertical ramp from
        // the origin: at y = 25, t is 2500 / 10000 = 0.25.
        const Vector p0 = inputs.vector(InputKey::point0, Vector(0, 0));
        const Vector p1 = inputs.vector(InputKey::point1, Vector(200, 200));
        return linearGradient({p0.at(0), p0.at(1)}, {p1.at(0), p1.at(1)},
                              inputs.color(InputKey::color0, Color::white()),
                              inputs.color(InputKey::color1, Color::black()));
    });
}

}  // namespace Platform::Imaging
