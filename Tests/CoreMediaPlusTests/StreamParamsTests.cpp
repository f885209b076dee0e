/*
 * Pins down how video and audio stream parameters compare, hash, work out their aspect ratio and
 * travel through JSON. In the decode tables an empty optional marks a document that must be
 * refused with DecodeError, so accepted and refused input share one loop. Decoding is strict about
 * missing keys, number types and the spelling of enum names, yet it skips unknown keys and keeps
 * zero and negative numbers as they are. The video tests share the constant hd as their reference
 * value and copy it before changing a field.
 */
#include "CoreMediaPlus/AudioParams.h"
#include "CoreMediaPlus/VideoParams.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <optional>

namespace {

using CoreMediaPlus::AudioParams;
using CoreMediaPlus::ColorSpace;
using CoreMediaPlus::Size2D;
using CoreMediaPlus::VideoParams;
namespace Json = Platform::Core::Json;
using PixelFormat = VideoParams::PixelFormat;

const VideoParams hd(1920, 1080, PixelFormat::bgra8Unorm, ColorSpace::rec709);

TEST(VideoParams, AspectRatioAndSize) {
    struct Case {
        std::int64_t width, height;
        double aspectRatio;
    };
    // A height of zero or below gives 0 instead of a quotient, so 1920 by -1 yields 0.0 and not
    // -1920. The width has no such guard: -1920 over 1080 keeps its sign and gives about -1.78.
    const Case cases[] = {
        {1920, 1080, 1920.0 / 1080.0},
        {1080, 1920, 0.5625},
        {1920, 1, 1920.0},
        {1920, 0, 0.0},
        {1920, -1, 0.0},
        {0, 1080, 0.0},
        {-1920, 1080, -1920.0 / 1080.0},
    };
    for (const auto& c : cases) {
        const VideoParams params(c.width, c.height, PixelFormat::bgra8Unorm, ColorSpace::sRGB);
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_DOUBLE_EQ(params.aspectRatio(), c.aspectRatio);
        EXPECT_EQ(params.size(), (Size2D{static_cast<double>(c.width), static_cast<double>(c.height)}));
    }
    EXPECT_NEAR(hd.aspectRatio(), 1.7777777777, 1e-9);
}

TEST(VideoParams, EqualityAndHashingCoverEveryField) {
    // Equal values must hash equally or unordered containers would miss them. Unequal values may
    // collide, so the hash is compared for equal values only.
    const std::hash<VideoParams> hash;
    EXPECT_EQ(hd, VideoParams(1920, 1080, PixelFormat::bgra8Unorm, ColorSpace::rec709));
    EXPECT_EQ(hash(hd), hash(VideoParams(1920, 1080, PixelFormat::bgra8Unorm, ColorSpace::rec709)));

    VideoParams other = hd;
    other.colorSpace = ColorSpace::rec2020;
    EXPECT_NE(hd, other);
    // The unary plus turns each captureless lambda into a plain function pointer. Without it the
    // three lambdas would have three different types and the list's element type could not be
    // deduced. Every change is applied to a fresh copy of hd, so one field differs at a time.
    for (auto change : {+[](VideoParams& v) { v.width = 1921; }, +[](VideoParams& v) { v.height = 1081; },
                        +[](VideoParams& v) { v.pixelFormat = PixelFormat::rgba16Float; }}) {
        VideoParams changed = hd;
        change(changed);
        EXPECT_NE(hd, changed);
    }
}

TEST(VideoParams, JsonFormAndRoundTrip) {
    EXPECT_EQ(hd.toJson(),
              Json::parse(R"({"width": 1920, "height": 1080, "pixelFormat": "bgra8Unorm", "colorSpace": "rec709"})"));
    // The largest 64-bit value, 2^63 - 1, has no exact double, so a round trip that passed through
    // floating point would come back changed.
    const VideoParams extremes(std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                               PixelFormat::yuv420BiPlanar10, ColorSpace::acesCCT);
    for (const auto& params : {hd, extremes}) {
        EXPECT_EQ(VideoParams::fromJson(Json::parse(Json::writeCompact(params.toJson()))), params);
    }
}

TEST(VideoParams, DecodeTable) {
    struct Case {
        const char* json;
        std::optional<VideoParams> expected;  // nothing: decoding fails
    };
    // The number 1e3 is refused although it equals 1000, because an exponent makes it a
    // floating-point value. 9223372036854775808 is 2^63, one more than a signed 64-bit integer can
    // hold. Enum names are case-sensitive, and the frameRate key is ignored.
    const Case cases[] = {
        {R"({"width":3840,"height":2160,"pixelFormat":"yuv420BiPlanar10","colorSpace":"sRGB"})",
         VideoParams(3840, 2160, PixelFormat::yuv420BiPlanar10, ColorSpace::sRGB)},
        {R"({"width":0,"height":-5,"pixelFormat":"rgba16Float","colorSpace":"vLog","frameRate":25})",
         VideoParams(0, -5, PixelFormat::rgba16Float, ColorSpace::vLog)},
        {R"({"width":1920,"height":1080,"pixelFormat":"bgra8Unorm"})", std::nullopt},
        {R"({"height":1080,"pixelFormat":"bgra8Unorm","colorSpace":"rec709"})", std::nullopt},
        {R"({"width":1920.5,"height":1080,"pixelFormat":"bgra8Unorm","colorSpace":"rec709"})", std::nullopt},
        {R"({"width":1920,"height":1e3,"pixelFormat":"bgra8Unorm","colorSpace":"rec709"})", std::nullopt},
        {R"({"width":"1920","height":1080,"pixelFormat":"bgra8Unorm","colorSpace":"rec709"})", std::nullopt},
        {R"({"width":9223372036854775808,"height":1080,"pixelFormat":"bgra8Unorm","colorSpace":"rec709"})",
         std::nullopt},
        {R"({"width":1920,"height":1080,"pixelFormat":"BGRA8Unorm","colorSpace":"rec709"})", std::nullopt},
        {R"({"width":1920,"height":1080,"pixelFormat":"bgra8Unorm","colorSpace":"Rec709"})", std::nullopt},
        {R"({"width":1920,"height":1080,"pixelFormat":0,"colorSpace":"rec709"})", std::nullopt},
        {R"([1920,1080,"bgra8Unorm","rec709"])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.expected) {
            EXPECT_EQ(VideoParams::fromJson(Json::parse(c.json)), *c.expected);
        } else {
            EXPECT_THROW(VideoParams::fromJson(Json::parse(c.json)), Json::DecodeError);
        }
    }
}

TEST(AudioParams, JsonEqualityAndHashing) {
    const AudioParams stereo(48000, 2, 24);
    EXPECT_EQ(stereo.toJson(), Json::parse(R"({"sampleRate": 48000, "channelCount": 2, "bitDepth": 24})"));
    EXPECT_EQ(AudioParams::fromJson(Json::parse(Json::writeCompact(stereo.toJson()))), stereo);
    EXPECT_EQ(std::hash<AudioParams>()(stereo), std::hash<AudioParams>()(AudioParams(48000, 2, 24)));
    // Each of these three differs from stereo in a single field, so an equality that left out one
    // of them would fail here.
    EXPECT_NE(stereo, AudioParams(48000, 2, 16));
    EXPECT_NE(stereo, AudioParams(48000, 1, 24));
    EXPECT_NE(stereo, AudioParams(44100, 2, 24));

    struct Case {
        const char* json;
        std::optional<AudioParams> expected;  // nothing: decoding fails
    };
    // A rate of -1 and a channel count of 0 decode as written, so range checks are up to the
    // caller. The values true and null are not read as 1 and 0.
    const Case cases[] = {
        {R"({"sampleRate":-1,"channelCount":0,"bitDepth":32,"codec":"aac"})", AudioParams(-1, 0, 32)},
        {R"({"sampleRate":48000,"channelCount":2})", std::nullopt},
        {R"({"sampleRate":48000.5,"channelCount":2,"bitDepth":24})", std::nullopt},
        {R"({"sampleRate":48000,"channelCount":true,"bitDepth":24})", std::nullopt},
        {R"({"sampleRate":48000,"channelCount":2,"bitDepth":null})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.expected) {
            EXPECT_EQ(AudioParams::fromJson(Json::parse(c.json)), *c.expected);
        } else {
            EXPECT_THROW(AudioParams::fromJson(Json::parse(c.json)), Json::DecodeError);
        }
    }
}

}  // namespace
