// Still images at exact times: the same picture the ffmpeg command line extracts, fitted into a maximum
// size with the aspect ratio kept, and turned upright by the track's rotation when asked.
#include <gtest/gtest.h>

#include "MediaTestSupport.h"
#include "Platform/Media/AssetProbe.h"
#include "Platform/Media/ImageGenerator.h"
#include "Platform/Media/MediaError.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace TestSupport;
using MediaTestSupport::ffmpegRgbaFrame;
using MediaTestSupport::frameIndexOf;
using MediaTestSupport::psnr;

// Both movies whose pixels are compared with ffmpeg's carry these tags, so the matrix and range
// are stated in the stream and neither side has to pick a default for untagged video.
const std::vector<std::string> bt709Tags = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                            "-color_trc",  "bt709", "-color_range",     "tv"};

TEST(ImageGenerator, MatchesTheCommandLinesFrameInALongGroupOfPictures) {
    TempDir dir;
    // At 30 fps the four seconds hold 120 frames, fewer than the group length of 250, so frame 75
    // can lie far behind its keyframe and be reached only by decoding forward. B-frames also make
    // decoding order differ from display order.
    std::vector<std::string> arguments = {"-preset", "veryfast", "-g", "250", "-bf", "3"};
    arguments.insert(arguments.end(), bt709Tags.begin(), bt709Tags.end());
    auto movie = makeIndexedVideo(dir / "gop250.mp4", {.width = 320,
                                                       .height = 180,
                                                       .frameRate = "30",
                                                       .seconds = 4.0,
                                                       .colorfulBackground = true,
                                                       .extraOutputArguments = arguments});
    ImageGenerator generator(movie);
    // 5/2 is 2.5 s, and 2.5 × 30 = 75 is exactly where frame 75 starts. The reference below seeks
    // to the same instant.
    const Image image = generator.imageAt(MediaTime(5, 2));
    ASSERT_EQ(image.width, 320);
    ASSERT_EQ(image.height, 180);
    EXPECT_EQ(frameIndexOf(image), 75);
    const std::string reference = ffmpegRgbaFrame({"-ss", "2.5"}, movie);
    // psnr reads four bytes per pixel from both buffers without a bounds check, so the sizes must
    // agree first: 320 × 180 × 4 = 230400.
    ASSERT_EQ(reference.size(), image.pixels.size());
    // 40 dB means a mean squared error of about 6.5, or roughly 2.5 levels per channel, which
    // leaves room for rounding in the color conversion.
    EXPECT_GT(psnr(image.pixels.data(), reinterpret_cast<const std::uint8_t*>(reference.data()), 320 * 180), 40.0);
}

TEST(ImageGenerator, OutputSizeFitsTheMaximumAndKeepsTheAspect) {
    VideoTrackInfo hd;
    hd.width = 1920;
    hd.height = 1080;
    // The stored size stays 1920x1080. Only when rotation is applied do the sides swap before
    // fitting: 1080x1920 into 160x160 scales by 1/12 and gives 90x160.
    VideoTrackInfo portrait = hd;
    portrait.rotation = 90;
    VideoTrackInfo anamorphic;
    anamorphic.width = 720;
    anamorphic.height = 576;
    // Pixels are 16/11 as wide as they are high, so the picture shows at 720 × 16/11 = 1047.3 by
    // 576. A maximum height of 288 halves that to 523.6, rounded to 524.
    anamorphic.pixelAspectNumerator = 16;
    anamorphic.pixelAspectDenominator = 11;
    // A maximum left unset does not bound its side: width 480 alone scales by 1/4 and gives
    // 480x270. In the 1x1 case the exact height would be 0.56, and it must not become 0.
    struct Case {
        const char* name;
        VideoTrackInfo track;
        ImageGeneratorOptions options;
        ImageGenerator::Size expected;
    } cases[] = {
        {"bounded both ways", hd, {.maximumWidth = 160, .maximumHeight = 90}, {160, 90}},
        {"the tighter bound wins", hd, {.maximumWidth = 160, .maximumHeight = 160}, {160, 90}},
        {"width only", hd, {.maximumWidth = 480}, {480, 270}},
        {"never enlarged", hd, {.maximumWidth = 4000, .maximumHeight = 4000}, {1920, 1080}},
        {"unbounded", hd, {}, {1920, 1080}},
        {"rotated", portrait, {.maximumWidth = 160, .maximumHeight = 160, .appliesRotation = true}, {90, 160}},
        {"rotation not applied", portrait, {.maximumWidth = 160, .maximumHeight = 160}, {160, 90}},
        {"non-square pixels", anamorphic, {.maximumHeight = 288}, {524, 288}},
        {"at least one pixel", hd, {.maximumWidth = 1, .maximumHeight = 1}, {1, 1}},
    };
    for (const Case& c : cases) EXPECT_EQ(ImageGenerator::outputSize(c.track, c.options), c.expected) << c.name;
}

TEST(ImageGenerator, RotatedSourceComesOutUprightAsTheCommandLineShowsIt) {
    TempDir dir;
    auto movie = makeIndexedVideo(dir / "rotated.mp4", {.width = 320,
                                                        .height = 180,
                                                        .seconds = 1.0,
                                                        .colorfulBackground = true,
                                                        .extraOutputArguments = bt709Tags,
                                                        .rotation = 90});
    // The 320x180 picture turns to 180x320 first, then halves to fit its height into 160, hence
    // 90x160.
    ImageGenerator small(movie, {.maximumWidth = 160, .maximumHeight = 160, .appliesRotation = true});
    const Image thumbnail = small.imageAt(MediaTime(1, 2));
    EXPECT_EQ(thumbnail.width, 90);
    EXPECT_EQ(thumbnail.height, 160);

    // Without a maximum the image keeps its full size, which the pixel comparison with ffmpeg's
    // unscaled frame needs.
    ImageGenerator full(movie, {.appliesRotation = true});
    const Image upright = full.imageAt(MediaTime(0, 1));
    ASSERT_EQ(upright.width, 180);
    ASSERT_EQ(upright.height, 320);
    const std::string reference = ffmpegRgbaFrame({}, movie);  // the command line turns it by itself
    ASSERT_EQ(reference.size(), upright.pixels.size());
    EXPECT_GT(psnr(upright.pixels.data(), reinterpret_cast<const std::uint8_t*>(reference.data()), 180 * 320), 40.0);
}

TEST(ImageGenerator, ReportsTheDecodersErrors) {
    TempDir dir;
    // Ten frames at 10 fps, so the last one, index 9, is shown from 0.9 s to 1.0 s.
    auto movie = makeIndexedVideo(dir / "short.mp4", {.width = 64, .height = 48, .frameRate = "10", .seconds = 1.0});
    ImageGenerator generator(movie);
    try {
        generator.imageAt(MediaTime(2, 1));
        ADD_FAILURE() << "an image after the end";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.kind(), MediaError::Kind::noFrameAtTime);
    }
    // 0.95 s falls inside the last frame rather than on its start. The same generator is used on
    // purpose: a failed request must not spoil the next one.
    EXPECT_EQ(frameIndexOf(generator.imageAt(MediaTime(95, 100))), 9);
    EXPECT_THROW(ImageGenerator(dir / "missing.mp4").imageAt(MediaTime(0, 1)), MediaError);
}

}  // namespace
