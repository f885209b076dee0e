#pragma once
// HDRConfiguration: the colour setup of the pictures the render engine hands out — output primaries,
// transfer function, pixel format of output textures and the extended-dynamic-range headroom — and
// what it maps to in the imaging and media layers: the colour space frames are rendered in, the pixel
// layout of output frames, and the colour description a writer tags its stream with.
//
// A plain value; equality and hashing cover all four fields.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Media/ColorDescription.h"

namespace RenderEngine {

/// Output texture formats, numbered as the GPU APIs number them (carried as data).
enum class RenderPixelFormat : std::uint32_t {
    bgra8Unorm = 80,    ///< BGRA, 8 bits per channel, normalised
    rgba16Float = 115,  ///< RGBA, 16-bit floats
};

struct HDRConfiguration {
    enum class ColorSpaceType { sRGB, displayP3, rec2020 };
    enum class TransferFunction { sdr, pq, hlg };

    ColorSpaceType colorSpace = ColorSpaceType::sRGB;
    TransferFunction transferFunction = TransferFunction::sdr;
    std::uint32_t pixelFormat = static_cast<std::uint32_t>(RenderPixelFormat::bgra8Unorm);
    /// Carried, compared and hashed; the compositor does not read it.
    double edrHeadroom = 1.0;

    /// {sRGB, sdr, bgra8Unorm, 1.0}.
    static HDRConfiguration sdrDefault();
    /// {rec2020, pq, rgba16Float, headroom}.
    static HDRConfiguration hdrPQ(double edrHeadroom);
    /// {rec2020, hlg, rgba16Float, headroom}.
    static HDRConfiguration hdrHLG(double edrHeadroom);

    bool isHDR() const { return transferFunction != TransferFunction::sdr; }

    /// The imaging colour space output is rendered in; an HDR curve on sRGB or Display P3 primaries
    /// renders extended linear light.
    std::optional<Platform::Imaging::ColorSpace> imagingColorSpace() const;
    /// 8-bit BGRA for SDR, half-float RGBA for PQ and HLG.
    Platform::Imaging::PixelFormat outputPixelFormat() const;
    /// How a writer should tag frames rendered with this configuration.
    Platform::Media::ColorDescription colorDescription() const;

    friend bool operator==(const HDRConfiguration&, const HDRConfiguration&) = default;
};

std::string_view name(HDRConfiguration::ColorSpaceType value);
std::string_view name(HDRConfiguration::TransferFunction value);
/// The case whose text value is exactly `text` ("sRGB", "displayP3", "rec2020"); nothing otherwise.
std::optional<HDRConfiguration::ColorSpaceType> colorSpaceTypeNamed(std::string_view text);
/// The case whose text value is exactly `text` ("sdr", "pq", "hlg"); nothing otherwise.
std::optional<HDRConfiguration::TransferFunction> transferFunctionNamed(std::string_view text);

/// True for the wide-gamut spaces: Display P3 (either curve) and the BT.2020/BT.2100 spaces.
bool isWideGamut(Platform::Imaging::ColorSpace space);

/// The description of an output texture of the given size and format.
struct RenderTargetDescriptor {
    int width = 0;
    int height = 0;
    std::uint32_t pixelFormat = static_cast<std::uint32_t>(RenderPixelFormat::rgba16Float);

    /// A half-float target.
    static RenderTargetDescriptor hdr(int width, int height);
    /// A target in the configuration's pixel format.
    static RenderTargetDescriptor forConfiguration(int width, int height, const HDRConfiguration& configuration);
    friend bool operator==(const RenderTargetDescriptor&, const RenderTargetDescriptor&) = default;
};

}  // namespace RenderEngine

/// Feeds the colour space's text, the transfer function's text, the pixel format, then the headroom.
template <>
struct std::hash<RenderEngine::HDRConfiguration> {
    std::size_t operator()(const RenderEngine::HDRConfiguration& value) const;
};
