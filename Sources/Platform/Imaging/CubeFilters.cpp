#include "Platform/Imaging/CubeFilters.h"

#include "Platform/Imaging/FilterNames.h"
#include "Platform/Imaging/FilterRegistry.h"
#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PointOps.h"

namespace Platform::Imaging {

namespace {

constexpr int kMinimumDimension = 2;
constexpr int kMaximumDimension = 128;

std::optional<Image> cubeFromInputs(const FilterInputs& inputs, bool withColorSpace) {
    const auto image = inputs.image(InputKey::image);
    const auto data = inputs.data(InputKey::cubeData);
    if (!image || !data) return std::nullopt;
    const double dimension = inputs.number(InputKey::cubeDimension, 2);
    if (!(dimension >= kMinimumDimension && dimension <= kMaximumDimension) || dimension != int(dimension)) {
        return std::nullopt;
    }
    std::optional<ColorSpace> space;
    if (withColorSpace) {
        if (const auto name = inputs.text(InputKey::colorSpace)) space = colorSpaceNamed(*name);
    }
    return colorCube(*image, int(dimension), *data, space);
}

}  // namespace

std::optional<Image> colorCube(const Image& image, int dimension, const DataBlob& data, std::optional<ColorSpace> space) {
    if (dimension < kMinimumDimension || dimension > kMaximumDimension) return std::nullopt;
    const std::size_t n = std::size_t(dimension);
    if (data.size() != n * n * n * 4 * sizeof(float)) return std::nullopt;
    Internal::CubeOp op;
    op.dimension = dimension;
    op.data = data;
    const bool workingSpace = !space || *space == ColorSpace::extendedLinearSRGB || *space == ColorSpace::unmanaged;
    op.codec = workingSpace ? nullptr : &Internal::ColorCodec::of(*space);
    return Internal::applyPointOp(image, std::move(op));
}

void registerCubeFilters(FilterRegistry& registry) {
    registry.add(std::string(FilterName::colorCube),
                 [](const FilterInputs& inputs) { return cubeFromInputs(inputs, false); });
    registry.add(std::string(FilterName::colorCubeWithColorSpace),
                 [](const FilterInputs& inputs) { return cubeFromInputs(inputs, true); });
}

}  // namespace Platform::Imaging
