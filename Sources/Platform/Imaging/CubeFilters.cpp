/*
 * Validates lookup tables and wraps them in point ops, a cube for joint RGB lookup or a shaper for
 * separate channels. Both public functions check sizes first, then turn the range into an offset
 * and scale, and return nothing if either step fails. The registered filters reach colorCube
 * through cubeFromInputs.
 */
#include "Platform/Imaging/CubeFilters.h"

#include <cmath>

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
    // The negated range test also rejects NaN, and it runs before the conversion to int, which is
    // undefined for values int cannot hold. The second test rejects fractions such as 2.5.
    if (!(dimension >= kMinimumDimension && dimension <= kMaximumDimension) || dimension != int(dimension)) {
        return std::nullopt;
    }
    std::optional<ColorSpace> space;
    if (withColorSpace) {
        // An unknown name leaves the space empty, so the lookup runs in the working space instead
        // of failing.
        if (const auto name = inputs.text(InputKey::colorSpace)) space = colorSpaceNamed(*name);
    }
    return colorCube(*image, int(dimension), *data, space);
}

// A null codec means the lookup needs no conversion. The op keeps only a pointer, so the codec
// must outlive it.
const Internal::ColorCodec* codecFor(std::optional<ColorSpace> space) {
    const bool workingSpace = !space || *space == ColorSpace::extendedLinearSRGB || *space == ColorSpace::unmanaged;
    return workingSpace ? nullptr : &Internal::ColorCodec::of(*space);
}

std::optional<Internal::LookupDomain> domainOf(const LookupRange& range) {
    Internal::LookupDomain domain;
    for (std::size_t k = 0; k < 3; ++k) {
        const float width = range.maximum[k] - range.minimum[k];
        // Rejects zero, negative, NaN and infinite widths before the division. A range of −1 to 3
        // gives scale 0.25, so the value 1 reads the table at 0.5.
        if (!(width > 0.0f) || !std::isfinite(width)) return std::nullopt;
        domain.minimum[k] = range.minimum[k];
        domain.scale[k] = 1.0f / width;
    }
    return domain;
}

}  // namespace

std::optional<Image> colorCube(const Image& image, int dimension, const DataBlob& data, std::optional<ColorSpace> space,
                               const LookupRange& range) {
    if (dimension < kMinimumDimension || dimension > kMaximumDimension) return std::nullopt;
    const std::size_t n = std::size_t(dimension);
    // Dimension 33 needs 35937 entries, or 574992 bytes. The limit checked above keeps this
    // product small.
    if (data.size() != n * n * n * 4 * sizeof(float)) return std::nullopt;
    const auto domain = domainOf(range);
    if (!domain) return std::nullopt;
    Internal::CubeOp op;
    op.dimension = dimension;
    op.data = data;
    op.codec = codecFor(space);
    op.domain = *domain;
    return Internal::applyPointOp(image, std::move(op));
}

std::optional<Image> channelTable(const Image& image, int size, std::shared_ptr<const std::vector<float>> rows,
                                  std::optional<ColorSpace> space, const LookupRange& range) {
    // The size test comes first because a negative size would become huge as size_t; widening
    // before the multiplication avoids int overflow.
    if (size < 2 || !rows || rows->size() != std::size_t(size) * 3) return std::nullopt;
    const auto domain = domainOf(range);
    if (!domain) return std::nullopt;
    Internal::ShaperOp op;
    op.size = size;
    op.rows = std::move(rows);
    op.domain = *domain;
    op.codec = codecFor(space);
    return Internal::applyPointOp(image, std::move(op));
}

void registerCubeFilters(FilterRegistry& registry) {
    // Both names share one parser; the flag decides whether the colour space input is read at all.
    registry.add(std::string(FilterName::colorCube),
                 [](const FilterInputs& inputs) { return cubeFromInputs(inputs, false); });
    registry.add(std::string(FilterName::colorCubeWithColorSpace),
                 [](const FilterInputs& inputs) { return cubeFromInputs(inputs, true); });
}

}  // namespace Platform::Imaging
