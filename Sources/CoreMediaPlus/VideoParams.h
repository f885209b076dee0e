#pragma once
// VideoParams: the format of a video stream (frame size, pixel layout, colour space), carried by project
// settings, media-bin records and probed assets. A plain value: no defaults, no validation (zero or negative
// sizes are stored as given).
//
// JSON: {"width": 1920, "height": 1080, "pixelFormat": "bgra8Unorm", "colorSpace": "rec709"}; every key is
// required, the sizes must be JSON integers within signed 64 bits, the enumerations exact case names.

#include "CoreMediaPlus/ColorSpace.h"
#include "CoreMediaPlus/NamedEnum.h"
#include "Platform/Core/Json.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace CoreMediaPlus {

/// A two-dimensional size in doubles, width first.
struct Size2D {
    double width = 0.0;
    double height = 0.0;
    friend bool operator==(const Size2D&, const Size2D&) = default;
};

struct VideoParams {
    enum class PixelFormat { bgra8Unorm, rgba16Float, bgr10a2Unorm, yuv420BiPlanar8, yuv420BiPlanar10 };

    VideoParams(std::int64_t width, std::int64_t height, PixelFormat pixelFormat, ColorSpace colorSpace)
        : width(width), height(height), pixelFormat(pixelFormat), colorSpace(colorSpace) {}

    std::int64_t width;
    std::int64_t height;
    PixelFormat pixelFormat;
    ColorSpace colorSpace;

    /// width ÷ height; 0.0 when height is below 1.
    double aspectRatio() const;
    /// width and height as doubles.
    Size2D size() const;

    friend bool operator==(const VideoParams&, const VideoParams&) = default;

    Platform::Core::Json::Value toJson() const;
    /// Throws `Platform::Core::Json::DecodeError` for a missing key, a non-integer size or an unknown case name.
    static VideoParams fromJson(const Platform::Core::Json::Value& json);
};

template <>
struct EnumCases<VideoParams::PixelFormat> {
    static constexpr std::string_view typeName = "PixelFormat";
    static constexpr auto names = std::to_array<std::string_view>(
        {"bgra8Unorm", "rgba16Float", "bgr10a2Unorm", "yuv420BiPlanar8", "yuv420BiPlanar10"});
};

}  // namespace CoreMediaPlus

template <>
struct std::hash<CoreMediaPlus::VideoParams> {
    std::size_t operator()(const CoreMediaPlus::VideoParams& value) const;
};
