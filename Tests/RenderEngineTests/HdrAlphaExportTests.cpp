// ProRes 4444 written from an HDR composition keeps straight colour beside its alpha, as the SDR road does. An HDR
// compositor hands out premultiplied half-float RGBA (the picture over black); a layout with an alpha plane holds
// each pixel's own colour and its coverage apart, so the writer divides the colour by the alpha on the way. Asked for
// the encoder's layout, the compositor writes the straight colour itself. Either way a soft edge decodes to the
// colour of its opaque part, not to a darker one.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "FrameHelpers.h"
#include "Instructions.h"
#include "Platform/Media/MovieWriter.h"
#include "RenderEngine/CompositorInstruction.h"
#include "RenderEngine/VideoCompositor.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace RenderEngine {
namespace {

using namespace RenderEngineTesting;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Media::VideoFrame;

constexpr int alphaFrameWidth = 80;
constexpr int alphaFrameHeight = 16;
constexpr int bandWidth = alphaFrameWidth / 5;
// The alpha of each band of columns, as the source file holds it.
constexpr std::array<int, 5> bands{0, 64, 128, 192, 255};
const Bgra colour{60, 120, 200, 255};

// One colour, straight, over bands of alpha: a picture as a decoder gives it.
VideoFrame softEdgedSource() {
    VideoFrame frame = makeFrame(alphaFrameWidth, alphaFrameHeight, [](int x, int) {
        Bgra p = colour;
        p.a = bands[std::size_t(x / bandWidth)];
        return p;
    });
    frame.premultipliedAlpha = false;
    frame.duration = MediaTime(1, 24);
    return frame;
}

struct Rgba64 {
    std::array<int, 4> c{};
};

// The first frame of `movie` as ffmpeg decodes it to straight 16-bit RGBA.
std::vector<Rgba64> decodedPixels(const std::filesystem::path& movie, const std::filesystem::path& scratch) {
    const std::vector<int> codes = TestSupport::ffmpegDecodedSamples(movie, "rgba64le", scratch);
    std::vector<Rgba64> pixels(codes.size() / 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        for (std::size_t c = 0; c < 4; ++c) pixels[i].c[c] = codes[4 * i + c];
    return pixels;
}

TEST(HdrAlphaExport, ProResFourFourFourFourHoldsStraightColourBesideSoftAlpha) {
    struct Case {
        const char* name;
        HDRConfiguration configuration;
        Platform::Media::TransferFunction transfer;
    };
    const Case cases[] = {{"PQ", HDRConfiguration::hdrPQ(4.0), Platform::Media::TransferFunction::pq},
                          {"HLG", HDRConfiguration::hdrHLG(4.0), Platform::Media::TransferFunction::hlg}};
    // The two frames an HDR compositor may hand the writer: its half-float picture, or (an export's request) the
    // encoder's own layout, written from the working values.
    const std::optional<Platform::Media::PixelFormat> layouts[] = {std::nullopt,
                                                                   Platform::Media::PixelFormat::yuva444p10};
    TestSupport::TempDir dir;
    for (const Case& c : cases)
        for (const auto& layout : layouts) {
            SCOPED_TRACE(std::string(c.name) + (layout ? " in the encoder's layout" : " as half floats"));
            VideoCompositor compositor(c.configuration);
            auto request = makeRequest(oneLayer(), {{1, softEdgedSource()}}, alphaFrameWidth, alphaFrameHeight);
            request.frameDuration = MediaTime(1, 24);
            request.preferredOutputFormat = layout;
            const VideoFrame composed = compositor.compose(request);
            ASSERT_EQ(composed.format(), layout.value_or(Platform::Media::PixelFormat::rgbaHalf));
            if (!layout) {
                ASSERT_TRUE(composed.premultipliedAlpha);
            }

            Platform::Media::WriterSettings settings;
            settings.container = Platform::Media::ContainerFormat::quickTime;
            Platform::Media::VideoEncoding video;
            video.codec = Platform::Media::VideoCodec::prores;
            video.profile = "4444";
            video.width = alphaFrameWidth;
            video.height = alphaFrameHeight;
            video.color = {Platform::Media::YCbCrMatrix::bt2020, Platform::Media::ColorRange::limited,
                           Platform::Media::ColorPrimaries::bt2020, c.transfer};
            settings.video = video;
            const auto movie = dir.path() / (std::string("hdr-") + c.name + (layout ? "-ycbcr" : "-half") + ".mov");
            {
                Platform::Media::MovieWriter writer(movie, settings);
                writer.appendVideo(composed);
                writer.finish();
            }
            const std::vector<Rgba64> pixels = decodedPixels(movie, dir.path() / "frame.raw");
            ASSERT_EQ(pixels.size(), std::size_t(alphaFrameWidth) * alphaFrameHeight);
            const auto at = [&](int band) {
                return pixels[std::size_t(alphaFrameHeight / 2) * alphaFrameWidth + band * bandWidth + bandWidth / 2];
            };
            const Rgba64 opaque = at(4);
            EXPECT_GT(opaque.c[3], 65000);
            for (int band = 0; band < 4; ++band) {
                SCOPED_TRACE("alpha " + std::to_string(bands[std::size_t(band)]));
                const Rgba64 p = at(band);
                // The coverage, within the alpha's own rounding and the codec's loss.
                EXPECT_NEAR(p.c[3], bands[std::size_t(band)] * 257, 400);
                for (int component = 0; component < 3; ++component) {
                    // Black where nothing covers the pixel; elsewhere the opaque band's colour (within 2 %), where a
                    // premultiplied picture read as straight shows it dimmed by the alpha.
                    const int expected = band == 0 ? 0 : opaque.c[std::size_t(component)];
                    EXPECT_NEAR(p.c[std::size_t(component)], expected, 1300) << "component " << component;
                }
            }
        }
}

}  // namespace
}  // namespace RenderEngine
