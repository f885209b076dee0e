/*
 * Creates blur and sharpening nodes after sorting out the radii that need no work, and registers
 * both as filters with their default settings. Both functions cap the radius at the same maximum
 * that gaussianReach applies, so the reach matches the blur in use.
 */
#include "Platform/Imaging/BlurFilters.h"

#include <algorithm>
#include <cmath>

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Internal/BlurNodes.h"

namespace Platform::Imaging {

// Capping before rounding keeps the result in int range: sigma 0.1 gives 1, 10 gives 40, and
// anything from 500 up gives 2000.
int gaussianReach(double sigma) { return std::max(1, int(std::lround(4 * std::min(sigma, maxBlurRadius)))); }

Image gaussianBlur(const Image& image, double radius) {
    // Written as !(radius > 0) so that NaN also returns the input. Infinity does too, instead of
    // being capped.
    if (!(radius > 0) || image.isEmpty() || !std::isfinite(radius)) return image;
    return Image(std::make_shared<Internal::GaussianBlurNode>(image.node(), std::min(radius, maxBlurRadius)));
}

Image sharpenLuminance(const Image& image, double sharpness, double radius) {
    if (sharpness == 0 || !(radius > 0) || image.isEmpty() || !std::isfinite(radius)) return image;
    return Image(
        std::make_shared<Internal::SharpenLuminanceNode>(image.node(), sharpness, std::min(radius, maxBlurRadius)));
}

void registerBlurFilters(FilterRegistry& registry) {
    registry.add(std::string(FilterName::gaussianBlur), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto image = inputs.image(InputKey::image);
        if (!image) return std::nullopt;
        return gaussianBlur(*image, inputs.number(InputKey::radius, 10));
    });
    registry.add(std::string(FilterName::sharpenLuminance), [](const FilterInputs& inputs) -> std::optional<Image> {
        const auto image = inputs.image(InputKey::image);
        if (!image) return std::nullopt;
        return sharpenLuminance(*image, inputs.number(InputKey::sharpness, 0.4), inputs.number(InputKey::radius, 1.69));
    });
}

}  // namespace Platform::Imaging
