// Media as it was shot: the decoder hands out pictures as the ffmpeg command line shows them — turned upright
// by the container's display matrix or by the one the pictures carry, with the pixel aspect ratio they are
// shown at, interlaced pictures deinterlaced — and the last frame of a variable-rate file lasts its own
// duration. Sources are made by ffmpeg at test time; each shows a marker whose box is compared.
#include <gtest/gtest.h>

#include <cmath>

#include "MediaTestSupport.h"
#include "Platform/Media/AssetProbe.h"
#include "Platform/Media/ImageGenerator.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/ShotMedia.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using TestSupport::GreyPicture;
using TestSupport::ShotOptions;

// The green channel of an RGBA frame: grey enough for a white marker on dark grey.
GreyPicture greyOf(const VideoFrame& rgba) {
    GreyPicture grey{rgba.width(), rgba.height(), std::vector<std::uint8_t>(std::size_t(rgba.width()) * rgba.height())};
    // Rows are found by the plane's stride, which may exceed width * 4, while the grey copy is
    // packed. Green is byte 1 of each four, so pixel 2 of a row is read from byte 9.
    for (int y = 0; y < rgba.height(); ++y)
        for (int x = 0; x < rgba.width(); ++x)
            grey.pixels[std::size_t(y) * rgba.width() + x] =
                rgba.plane(0).data[std::ptrdiff_t(y) * rgba.plane(0).stride + x * 4 + 1];
    return grey;
}

// Asks for the exact start of a frame in a constant-rate file: frame 2 at 25 fps is 2/25 s, or 80
// ms.
VideoFrame frameNumber(VideoDecoder& decoder, int index, int rate) { return decoder.frameAt(MediaTime(index, rate)); }

// Runs each turn through the probe, the decoder, the thumbnail generator and a decoder told not to
// turn. ffmpeg's own rendering of the same file is the reference, so no expected marker position
// is written down here.
TEST(ShownPictures, TurnedUprightByTheContainersOrThePicturesDisplayMatrix) {
    TestSupport::TempDir dir;
    struct Case {
        ShotOptions::Turn turn;
        int degrees;
    } cases[] = {{ShotOptions::Turn::rotateTag, 90},      {ShotOptions::Turn::rotateTag, 180},
                 {ShotOptions::Turn::rotateTag, 270},     {ShotOptions::Turn::pictureMatrix, 90},
                 {ShotOptions::Turn::pictureMatrix, 180}, {ShotOptions::Turn::pictureMatrix, 270}};
    for (const Case& c : cases) {
        const std::string name =
            std::string(c.turn == ShotOptions::Turn::rotateTag ? "tag" : "matrix") + std::to_string(c.degrees);
        SCOPED_TRACE(name);
        const ShotOptions shot{.width = 320, .height = 180, .frames = 4, .turn = c.turn, .degrees = c.degrees};
        const auto movie = TestSupport::makeShot(dir / (name + ".mp4"), shot);
        // Only 90 and 270 degrees swap the sides, 320x180 becoming 180x320; 180 degrees keeps
        // them.
        const bool quarter = c.degrees != 180;
        const VideoTrackInfo track = probeAsset(movie).videoTracks.at(0);
        // Only a nonzero value is required, which leaves the sign convention open; whether the
        // picture was turned the right way is settled by comparing markers below.
        EXPECT_NE(track.rotation, 0);
        EXPECT_EQ(track.displayWidth(), quarter ? 180 : 320);
        EXPECT_EQ(track.displayHeight(), quarter ? 320 : 180);

        VideoDecoder decoder(movie, {.outputFormat = PixelFormat::rgba8});
        // The decoder's track goes on reporting the file's rotation although its frames come out
        // already turned, so a caller must not apply it a second time.
        EXPECT_EQ(decoder.track().rotation, track.rotation);
        const GreyPicture shown = greyOf(frameNumber(decoder, 2, 25));
        const int referenceIndex = TestSupport::referenceFrame(shot, 2);
        const GreyPicture reference =
            TestSupport::ffmpegShownFrame(movie, referenceIndex, track.displayWidth(), track.displayHeight(),
                                          ShotOptions::Fields::progressive, dir / "ref.raw");
        // The marker boxes are in pixels, so they can be compared only when both pictures have the
        // same size; a mismatch ends the test here.
        ASSERT_EQ(shown.width, reference.width);
        ASSERT_EQ(shown.height, reference.height);
        const auto ours = TestSupport::findMarker(shown), theirs = TestSupport::findMarker(reference);
        ASSERT_TRUE(ours && theirs);
        EXPECT_LE(TestSupport::edgeDistance(*ours, *theirs), 1);

        // Thumbnails come upright too, fitted into their bounds.
        ImageGenerator thumbnails(movie, {.maximumWidth = 160, .maximumHeight = 160, .appliesRotation = true});
        const Image thumbnail = thumbnails.imageAt(MediaTime(2, 25));
        // Fitting into 160x160 halves the longer side and keeps the proportions: 320x180 gives
        // 160x90, and 180x320 gives 90x160.
        ASSERT_EQ(thumbnail.width, quarter ? 90 : 160);
        ASSERT_EQ(thumbnail.height, quarter ? 160 : 90);
        GreyPicture small{thumbnail.width, thumbnail.height, {}};
        // Takes the green byte of each pixel, as greyOf does, but from a packed buffer without row
        // padding: indices 1, 5, 9 and so on.
        for (std::size_t i = 1; i < thumbnail.pixels.size(); i += 4) small.pixels.push_back(thumbnail.pixels[i]);
        const auto thumbnailMarker = TestSupport::findMarker(small);
        // ffmpeg scales to the thumbnail's own size, so the one-pixel tolerance below is counted
        // in thumbnail pixels.
        const auto referenceMarker = TestSupport::findMarker(
            TestSupport::ffmpegShownFrame(movie, referenceIndex, thumbnail.width, thumbnail.height,
                                          ShotOptions::Fields::progressive, dir / "small.raw"));
        ASSERT_TRUE(thumbnailMarker && referenceMarker);
        EXPECT_LE(TestSupport::edgeDistance(*thumbnailMarker, *referenceMarker), 1);

        // Asked not to turn, the decoder keeps the stored orientation.
        VideoDecoder stored(movie, {.outputFormat = PixelFormat::rgba8, .appliesRotation = false});
        const VideoFrame unturned = frameNumber(stored, 2, 25);
        EXPECT_EQ(unturned.width(), 320);
        EXPECT_EQ(unturned.height(), 180);
        // Turning off rotation changes the frames and not the track: the rotation is still
        // reported, so a caller can do the turning itself.
        EXPECT_EQ(stored.track().rotation, track.rotation);
    }
}

// The display width is the stored width times the pixel aspect, rounded: 1440 * 4/3 = 1920, and
// 720 * 10/11 = 654.5 gives 655. After a quarter turn the stored height, 480, becomes the width,
// and the aspect inverts from 10/11 to 11/10.
TEST(ShownPictures, FramesSayThePixelAspectTheyAreShownAt) {
    TestSupport::TempDir dir;
    struct Case {
        int width, height;
        const char* aspect;
        double pixelAspect;
        int displayWidth;
        int degrees;
    } cases[] = {{1440, 1080, "4/3", 4.0 / 3, 1920, 0},
                 {720, 480, "10/11", 10.0 / 11, 655, 0},
                 {720, 480, "10/11", 11.0 / 10, 480, 90}};  // turned a quarter, the pixels turn too
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " at " + c.aspect + " turned " + std::to_string(c.degrees));
        const auto movie = TestSupport::makeShot(
            dir / "anamorphic.mp4", {.width = c.width,
                                     .height = c.height,
                                     .frames = 2,
                                     .sampleAspect = c.aspect,
                                     .turn = c.degrees ? ShotOptions::Turn::rotateTag : ShotOptions::Turn::none,
                                     .degrees = c.degrees});
        const VideoTrackInfo track = probeAsset(movie).videoTracks.at(0);
        EXPECT_EQ(track.displayWidth(), c.displayWidth);
        VideoDecoder decoder(movie);
        const VideoFrame frame = frameNumber(decoder, 1, 25);
        EXPECT_NEAR(frame.pixelAspect, c.pixelAspect, 1e-12);
        // Frames are not stretched to the display width: the first case stays 1440 pixels wide,
        // not 1920, and pixelAspect carries the difference to whoever draws it.
        EXPECT_EQ(frame.width(), c.degrees ? c.height : c.width);
    }
}

// Compares the decoder with ffmpeg for both field orders, on a moving marker. Movement matters
// because the two fields of a still picture would weave together without combing.
TEST(ShownPictures, InterlacedPicturesAreDeinterlacedAsBwdifDoes) {
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        ShotOptions options;
    } cases[] = {
        {"576i bottom first",
         {.width = 720, .height = 576, .frames = 6, .fields = ShotOptions::Fields::bottomFirst, .markerSpeed = 400}},
        {"576i top first",
         {.width = 720, .height = 576, .frames = 6, .fields = ShotOptions::Fields::topFirst, .markerSpeed = 400}},
        // A codec that never flags its pictures: the container's field order holds.
        {"utvideo, the container's order",
         {.width = 720,
          .height = 576,
          .frames = 6,
          .fields = ShotOptions::Fields::bottomFirst,
          .codec = "utvideo",
          .markerSpeed = 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = TestSupport::makeShot(dir / "interlaced.mov", c.options);
        const GreyPicture woven = TestSupport::ffmpegStoredFrame(movie, 3, dir / "woven.raw");
        const GreyPicture reference =
            TestSupport::ffmpegShownFrame(movie, 3, 720, 576, c.options.fields, dir / "ref.raw");
        // Guards the later check: unless the stored picture is clearly combed, a low comb count
        // after decoding would prove nothing.
        ASSERT_GT(TestSupport::combCount(woven), 1000);  // what showing the stored picture would comb

        // Decoding on from the start, and a fresh decoder seeking straight to the frame, give the same picture.
        VideoDecoder onward(movie, {.outputFormat = PixelFormat::rgba8});
        std::optional<VideoFrame> frame;
        // Four calls, for i from 0 to 3, leave frame 3 in the variable, the one that is sought at
        // 3/25 s below.
        for (int i = 0; i <= 3; ++i) frame = onward.nextFrame();
        ASSERT_TRUE(frame);
        VideoDecoder seeking(movie, {.outputFormat = PixelFormat::rgba8});
        const GreyPicture sought = greyOf(frameNumber(seeking, 3, 25));
        const GreyPicture decoded = greyOf(*frame);
        // bwdif also reads the frames before and after the one it rebuilds, so a seek matches
        // exactly only if the decoder supplies it with the same neighbours as playing from the
        // start.
        EXPECT_EQ(sought.pixels, decoded.pixels);

        EXPECT_LT(TestSupport::combCount(decoded), 20);
        const auto ours = TestSupport::findMarker(decoded), theirs = TestSupport::findMarker(reference);
        ASSERT_TRUE(ours && theirs);
        EXPECT_LE(TestSupport::edgeDistance(*ours, *theirs), 1);
    }
}

TEST(ShownPictures, APictureTooSmallToDeinterlaceIsShownAsDecoded) {
    TestSupport::TempDir dir;
    // bwdif takes no picture narrower than three pixels: such a stream still plays.
    const auto movie = TestSupport::makeShot(
        dir / "tiny.mov",
        {.width = 2, .height = 8, .frames = 3, .fields = ShotOptions::Fields::topFirst, .codec = "utvideo"});
    VideoDecoder decoder(movie);
    int frames = 0;
    while (decoder.nextFrame()) ++frames;
    // None of the three frames may be lost or repeated when deinterlacing is not possible; the
    // loop ends at the first empty result.
    EXPECT_EQ(frames, 3);
}

// The container's stream duration stops where the last frame starts, so trusting it would cut that
// frame off. The test checks that the probe and the decoder both count the frame's own length.
TEST(ShownPictures, TheLastFrameOfAVariableRateFileLastsItsOwnDuration) {
    TestSupport::TempDir dir;
    const auto movie = TestSupport::makeRateChangingVideo(dir / "vfr.mp4");
    // Confirms that the source has the property under test: 3.933333 s is 118/30, short of the
    // real end at 120/30.
    ASSERT_EQ(MediaTestSupport::ffprobe(
                  {"-select_streams", "v:0", "-show_entries", "stream=duration", "-of", "csv=p=0"}, movie),
              "3.933333\n");  // where frame 89 starts

    const AssetInfo info = probeAsset(movie);
    // 118/30 plus the last frame's 2/30 makes 4 s, for the track and the whole asset alike.
    EXPECT_DOUBLE_EQ(MediaTestSupport::seconds(info.videoTracks.at(0).duration), 4.0);
    EXPECT_DOUBLE_EQ(MediaTestSupport::seconds(info.duration), 4.0);

    VideoDecoder decoder(movie);
    // 119/30 is the telling case, lying past the stated stream duration but still inside frame 89.
    // 117/30 falls just before that frame starts and must give 88, and 59/30 checks an earlier
    // part of the file.
    for (const auto& [time, index] : std::vector<std::pair<MediaTime, int>>{
             {MediaTime(118, 30), 89}, {MediaTime(119, 30), 89}, {MediaTime(117, 30), 88}, {MediaTime(59, 30), 59}})
        EXPECT_EQ(MediaTestSupport::frameIndexOf(decoder.frameAt(time)), index)
            << "at " << time.value << "/" << time.timescale;
    // The end is exclusive: 4 s is the first time no frame covers. The failure line is reached
    // only if frameAt returns, and the kind is checked so that another media error does not pass
    // for the expected one.
    try {
        decoder.frameAt(MediaTime(4, 1));
        ADD_FAILURE() << "a frame after the end";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.kind(), MediaError::Kind::noFrameAtTime);
    }
}

}  // namespace
