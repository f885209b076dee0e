/*
 * Derives the aspect ratio and floating-point size of a video format and converts it to and from
 * JSON and to a hash. A new field has to be added to both JSON directions and to the hash.
 */
#include "CoreMediaPlus/VideoParams.h"

#include "CoreMediaPlus/Hasher.h"

#include <nlohmann/json.hpp>

namespace CoreMediaPlus {

namespace Json = Platform::Core::Json;

double VideoParams::aspectRatio() const {
    // Keeps zero out of the division; 1920 by 1080 gives about 1.778.
    if (height < 1) return 0.0;
    return static_cast<double>(width) / static_cast<double>(height);
}

// The conversion is exact up to 2^53 in magnitude; larger sizes may be rounded.
Size2D VideoParams::size() const { return {static_cast<double>(width), static_cast<double>(height)}; }

Json::Value VideoParams::toJson() const {
    return Json::Value{{"width", width},
                       {"height", height},
                       {"pixelFormat", enumToJson(pixelFormat)},
                       {"colorSpace", enumToJson(colorSpace)}};
}

VideoParams VideoParams::fromJson(const Json::Value& json) {
    // Constructor arguments have no fixed evaluation order, so with several bad keys any one of
    // their errors may surface.
    return VideoParams(Json::int64At(json, "width"), Json::int64At(json, "height"),
                       enumFromJson<PixelFormat>(Json::requireKey(json, "pixelFormat")),
                       enumFromJson<ColorSpace>(Json::requireKey(json, "colorSpace")));
}

}  // namespace CoreMediaPlus

std::size_t std::hash<CoreMediaPlus::VideoParams>::operator()(const CoreMediaPlus::VideoParams& value) const {
    return CoreMediaPlus::Hasher()
        .add(value.width)
        .add(value.height)
        .add(value.pixelFormat)
        .add(value.colorSpace)
        .value();
}
