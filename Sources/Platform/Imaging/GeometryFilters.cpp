/*
 * Registers three Image operations as filters. Each function reads its image first and answers
 * nothing without one, which FilterRegistry::apply turns into the empty image; the other inputs
 * are optional.
 */
#include "Platform/Imaging/GeometryFilters.h"

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"

namespace Platform::Imaging {

void registerGeometryFilters(FilterRegistry& registry) {
    registry.add(std::string(FilterName::affineTransform), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto image = inputs.image(InputKey::image);
        if (!image) return std::nullopt;
        return image->transformed(inputs.transform(InputKey::transform).value_or(AffineTransform::identity()));
    });
    registry.add(std::string(FilterName::crop), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto image = inputs.image(InputKey::image);
        if (!image) return std::nullopt;
        const auto rect = inputs.vector(InputKey::rectangle);
        if (!rect) return *image;
        // The four numbers are passed on as given, fractions included. A zero or negative width or
        // height overlaps nothing, so the result is the empty image.
        return image->cropped({rect->at(0), rect->at(1), rect->at(2), rect->at(3)});
    });
    registry.add(std::string(FilterName::affineClamp), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto image = inputs.image(InputKey::image);
        if (!image) return std::nullopt;
        // The clamped image is infinite by the time the transform acts on it, so shrinking or
        // rotating it uncovers no blank border.
        return image->clampedToExtent().transformed(
            inputs.transform(InputKey::transform).value_or(AffineTransform::identity()));
    });
}

}  // namespace Platform::Imaging
