/*
 * Translates one HDR configuration into the terms its neighbours use: an imaging colour space, an
 * output pixel format, a colour description for media, stable names and a render target. The
 * colour space and the transfer function are chosen separately, but the PQ and HLG curves are used
 * only with rec2020; with sRGB or Display P3 both mean extended linear light. imagingColorSpace
 * and colorDescription each apply this rule and have to agree, or pixels would be tagged with a
 * curve they do not have.
 */
#include "RenderEngine/HDRConfiguration.h"

#include <array>
#include <functional>
#include <string>

namespace RenderEngine {
namespace {

using Platform::Imaging::ColorSpace;
using ColorSpaceType = HDRConfiguration::ColorSpaceType;
using TransferFunction = HDRConfiguration::TransferFunction;

// The position is the enumerator's value: name() indexes these tables and the lookups by name cast
// the index back, so their order must follow the enums.
constexpr std::array<std::string_view, 3> colorSpaceNames{"sRGB", "displayP3", "rec2020"};
constexpr std::array<std::string_view, 3> transferNames{"sdr", "pq", "hlg"};

constexpr std::uint32_t halfFloat = static_cast<std::uint32_t>(RenderPixelFormat::rgba16Float);

}  // namespace

HDRConfiguration HDRConfiguration::sdrDefault() { return {}; }

HDRConfiguration HDRConfiguration::hdrPQ(double edrHeadroom) {
    return {ColorSpaceType::rec2020, TransferFunction::pq, halfFloat, edrHeadroom};
}

HDRConfiguration HDRConfiguration::hdrHLG(double edrHeadroom) {
    return {ColorSpaceType::rec2020, TransferFunction::hlg, halfFloat, edrHeadroom};
}

// PQ and HLG give the same result for sRGB and for Display P3, so the configuration cannot be
// recovered from the colour space returned here.
std::optional<ColorSpace> HDRConfiguration::imagingColorSpace() const {
    const bool sdr = transferFunction == TransferFunction::sdr;
    switch (colorSpace) {
    case ColorSpaceType::sRGB:
        return sdr ? ColorSpace::sRGB : ColorSpace::extendedLinearSRGB;
    case ColorSpaceType::displayP3:
        return sdr ? ColorSpace::displayP3 : ColorSpace::extendedLinearDisplayP3;
    case ColorSpaceType::rec2020:
        switch (transferFunction) {
        case TransferFunction::sdr:
            return ColorSpace::itur2020;
        case TransferFunction::pq:
            return ColorSpace::itur2100PQ;
        case TransferFunction::hlg:
            return ColorSpace::itur2100HLG;
        }
    }
    // Reached only when a value matches no enumerator; each named combination returns above.
    return std::nullopt;
}

Platform::Imaging::PixelFormat HDRConfiguration::outputPixelFormat() const {
    // Half floats can hold the values above 1.0 that extended and HDR output may carry; 8-bit
    // channels would clip them.
    return isHDR() ? Platform::Imaging::PixelFormat::rgbaHalf : Platform::Imaging::PixelFormat::bgra8;
}

Platform::Media::ColorDescription HDRConfiguration::colorDescription() const {
    using namespace Platform::Media;
    ColorDescription description;
    description.range = ColorRange::full;  // RGB output; a writer converting to Y'CbCr picks its own range
    switch (colorSpace) {
    case ColorSpaceType::sRGB:
        description.primaries = ColorPrimaries::bt709;
        description.matrix = YCbCrMatrix::bt709;
        break;
    case ColorSpaceType::displayP3:
        description.primaries = ColorPrimaries::p3;
        // Display P3 differs from sRGB in its primaries only; the matrix stays that of BT.709.
        description.matrix = YCbCrMatrix::bt709;
        break;
    case ColorSpaceType::rec2020:
        description.primaries = ColorPrimaries::bt2020;
        description.matrix = YCbCrMatrix::bt2020;
        break;
    }
    switch (transferFunction) {
    case TransferFunction::sdr:
        // The enum is spelled out in full because inside this class the plain name means the
        // configuration's own TransferFunction. SDR in rec2020 is tagged with the BT.709 curve,
        // the other two spaces with the sRGB curve.
        description.transfer = colorSpace == ColorSpaceType::rec2020 ? Platform::Media::TransferFunction::bt709
                                                                     : Platform::Media::TransferFunction::srgb;
        break;
    case TransferFunction::pq:
        // Linear matches the extended linear spaces that imagingColorSpace gives for sRGB and
        // Display P3.
        description.transfer = colorSpace == ColorSpaceType::rec2020 ? Platform::Media::TransferFunction::pq
                                                                     : Platform::Media::TransferFunction::linear;
        break;
    case TransferFunction::hlg:
        description.transfer = colorSpace == ColorSpaceType::rec2020 ? Platform::Media::TransferFunction::hlg
                                                                     : Platform::Media::TransferFunction::linear;
        break;
    }
    return description;
}

// at() throws std::out_of_range for a value past the table, such as a bad cast, where plain
// indexing would read beyond it.
std::string_view name(ColorSpaceType value) { return colorSpaceNames.at(static_cast<std::size_t>(value)); }
std::string_view name(TransferFunction value) { return transferNames.at(static_cast<std::size_t>(value)); }

// The match is exact, including case: "rec2020" is found at index 2 and becomes the enumerator of
// that value, while "Rec2020" gives nothing.
std::optional<ColorSpaceType> colorSpaceTypeNamed(std::string_view text) {
    for (std::size_t i = 0; i < colorSpaceNames.size(); ++i)
        if (colorSpaceNames[i] == text) return static_cast<ColorSpaceType>(i);
    return std::nullopt;
}

std::optional<TransferFunction> transferFunctionNamed(std::string_view text) {
    for (std::size_t i = 0; i < transferNames.size(); ++i)
        if (transferNames[i] == text) return static_cast<TransferFunction>(i);
    return std::nullopt;
}

bool isWideGamut(ColorSpace space) {
    switch (space) {
    case ColorSpace::displayP3:
    case ColorSpace::extendedLinearDisplayP3:
    case ColorSpace::itur2020:
    case ColorSpace::itur2100PQ:
    case ColorSpace::itur2100HLG:
        return true;
    // A colour space added to the enum counts as not wide until it is listed above.
    // extendedLinearSRGB ends here too: its primaries are those of sRGB.
    default:
        return false;
    }
}

RenderTargetDescriptor RenderTargetDescriptor::hdr(int width, int height) { return {width, height, halfFloat}; }

// Takes the format stored in the configuration as it is, whereas hdr() fixes half floats whatever
// the configuration.
RenderTargetDescriptor RenderTargetDescriptor::forConfiguration(int width, int height,
                                                                const HDRConfiguration& configuration) {
    return {width, height, configuration.pixelFormat};
}

}  // namespace RenderEngine

std::size_t std::hash<RenderEngine::HDRConfiguration>::operator()(const RenderEngine::HDRConfiguration& value) const {
    std::size_t seed = 0;
    // Mixing in the shifted seed makes the order of the fields count, so exchanging two field
    // hashes gives a different result in general.
    const auto feed = [&seed](std::size_t h) { seed ^= h + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    feed(std::hash<std::string_view>{}(RenderEngine::name(value.colorSpace)));
    feed(std::hash<std::string_view>{}(RenderEngine::name(value.transferFunction)));
    feed(std::hash<std::uint32_t>{}(value.pixelFormat));
    // std::hash gives 0.0 and −0.0 the same value, as they compare equal, so headrooms that are
    // equal hash alike.
    feed(std::hash<double>{}(value.edrHeadroom));
    return seed;
}
