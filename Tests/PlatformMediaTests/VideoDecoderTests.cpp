// Exact decoding: the frame whose presentation interval holds the asked time, for every kind of clip,
// checked against ffprobe's frame timestamps and the index each frame carries in its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <utility>

#include "MediaTestSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "SharedClips.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace MediaTestSupport;
using Int128 = __int128;

// The reference time of frame `index` as an exact media time.
MediaTime referenceTime(const FrameTimes& reference, std::size_t index) {
    // Exact because nothing is divided: a tick count of 512 in a time base of 1/15360 becomes
    // 512/15360, which is 1/30 s.
    return MediaTime(reference.timestamps[index] * reference.timeBaseNumerator, reference.timeBaseDenominator);
}

// Index of the frame shown at `time`: the last one starting at or before it (the first one before any).
std::size_t expectedIndex(const FrameTimes& reference, const MediaTime& time) {
    // Starting at 0 gives a time before the first start the first frame, and a time after the last
    // start keeps the last index.
    std::size_t index = 0;
    for (std::size_t i = 0; i < reference.timestamps.size(); ++i) {
        // Both sides of time >= start are multiplied by the two denominators, so the comparison is
        // exact. With a time base of 1/30, frame 2 against 1999/30000 compares 1999 * 30 = 59970
        // with 2 * 30000 = 60000, so frame 1 is still shown. The product of three factors may not
        // fit in 64 bits, hence Int128.
        const Int128 start =
            static_cast<Int128>(reference.timestamps[i]) * reference.timeBaseNumerator * time.timescale;
        if (static_cast<Int128>(time.value) * reference.timeBaseDenominator >= start) index = i;
    }
    return index;
}

// Random times across the clip: exact frame starts, the instant just before a start, and arbitrary times.
std::vector<MediaTime> randomTimes(const FrameTimes& reference, int count, std::mt19937& random) {
    // Both bounds are inclusive, hence the minus one. The list must not be empty or the bound
    // would wrap around, which the caller rules out by asserting its size first.
    std::uniform_int_distribution<std::size_t> frame(0, reference.timestamps.size() - 1);
    std::uniform_int_distribution<int> kind(0, 2);
    std::vector<MediaTime> times;
    // Counts the times collected, not the rounds, because a round that draws the instant before a
    // start at 0 adds nothing.
    while (static_cast<int>(times.size()) < count) {
        const MediaTime start = referenceTime(reference, frame(random));
        switch (kind(random)) {
        case 0:
            times.push_back(start);
            break;
        case 1:
            // A thousandth of a tick early: a start of 1/30 becomes 999/30000, which still belongs
            // to the frame before. A start at 0 is skipped, since the instant before it would be
            // negative and is refused by the decoder.
            if (start.value > 0) times.push_back(MediaTime(start.value * 1000 - 1, start.timescale * 1000));
            break;
        default: {
            // The upper bound is the start of the last frame, not the end of the clip, so that
            // every drawn time has a frame. The rounding of a double does no harm here, as it only
            // sets the range to draw from.
            const double end = static_cast<double>(referenceTime(reference, reference.timestamps.size() - 1).value) /
                               referenceTime(reference, reference.timestamps.size() - 1).timescale;
            times.push_back(MediaTime(
                std::uniform_int_distribution<std::int64_t>(0, static_cast<std::int64_t>(end * 90000))(random), 90000));
        }
        }
    }
    return times;
}

// Holds no state of its own; it only carries the clip kind that GetParam() returns to the tests
// below.
class DecodingEveryKindOfClip : public testing::TestWithParam<ClipKind> {};

TEST_P(DecodingEveryKindOfClip, RandomExactSeeksReturnTheFrameShownAtThatTime) {
    // A fixed seed repeats the same sequence on each run, so a failing time can be reproduced.
    std::mt19937 random(20240611);
    const Clip& clip = decoderClip(GetParam());
    const FrameTimes reference = ffprobeFrameTimes(clip.path);
    // Must come before randomTimes, which needs a list that is not empty; it also stops a clip of
    // a few frames from passing for a real check of seeking.
    ASSERT_GT(reference.timestamps.size(), 50u);
    // One decoder answers all the requests, so each seek, forwards or backwards, starts from the
    // state the one before left behind.
    VideoDecoder decoder(clip.path);
    int failures = 0;
    for (const MediaTime& time : randomTimes(reference, 200, random)) {
        const std::size_t expected = expectedIndex(reference, time);
        const VideoFrame frame = decoder.frameAt(time);
        const int index = frameIndexOf(frame);
        // Two separate proofs: the index read from the pixels shows that the right picture came,
        // and the time shows that it was labelled with the right start.
        const bool ok =
            index == static_cast<int>(expected) && sameInstant(frame.time, referenceTime(reference, expected));
        EXPECT_TRUE(ok) << "at " << time.value << "/" << time.timescale << ": frame " << index << " at "
                        << frame.time.value << "/" << frame.time.timescale << ", expected frame " << expected;
        // Gives up at the sixth failure, so a broken decoder does not print two hundred messages.
        if (!ok && ++failures > 5) break;
    }
}

TEST_P(DecodingEveryKindOfClip, ReadsEveryFrameInOrderAndContinuesAfterASeek) {
    {
        const Clip& clip = decoderClip(GetParam());
        const FrameTimes reference = ffprobeFrameTimes(clip.path);
        VideoDecoder decoder(clip.path);
        std::size_t count = 0;
        while (std::optional<VideoFrame> frame = decoder.nextFrame()) {
            // Stops the test before the reference is indexed past its end, should the decoder
            // deliver more frames than ffprobe lists.
            ASSERT_LT(count, reference.timestamps.size());
            ASSERT_EQ(frameIndexOf(*frame), static_cast<int>(count));
            ASSERT_TRUE(sameInstant(frame->time, referenceTime(reference, count)));
            // The last frame has no following start to measure its duration against, so its
            // duration goes unchecked.
            if (count + 1 < reference.timestamps.size()) {
                // The expected duration is the gap to the next start rather than a fixed frame
                // length, so it also holds where the gaps vary.
                const std::int64_t ticks = reference.timestamps[count + 1] - reference.timestamps[count];
                ASSERT_TRUE(sameInstant(frame->duration,
                                        MediaTime(ticks * reference.timeBaseNumerator, reference.timeBaseDenominator)));
            }
            ++count;
        }
        // The loop catches a frame too many or out of order; only this catches a decoder that ends
        // too early.
        EXPECT_EQ(count, reference.timestamps.size());

        const std::size_t middle = reference.timestamps.size() / 2;
        // After a seek, nextFrame must begin with the frame shown at that time, not the one after
        // it and not the keyframe the decoding may have started from.
        decoder.seek(referenceTime(reference, middle));
        for (std::size_t i = middle; i < middle + 3; ++i)
            EXPECT_EQ(frameIndexOf(*decoder.nextFrame()), static_cast<int>(i));
        EXPECT_EQ(frameIndexOf(decoder.frameAt(referenceTime(reference, 2))), 2);  // and back again
        // frameAt moves the reading position too: having returned frame 2, it leaves frame 3 as
        // the next one.
        EXPECT_EQ(frameIndexOf(*decoder.nextFrame()), 3);
    }
}

// Runs both tests above once for each clip kind. GoogleTest requires the generated names to be
// unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(VideoDecoder, DecodingEveryKindOfClip, testing::ValuesIn(allClipKinds),
                         [](const auto& info) { return clipName(info.param); });

TEST(VideoDecoder, TimesOutsideTheTrackAreRefused) {
    const Clip& clip = decoderClip(ClipKind::h264LongGop);
    const FrameTimes reference = ffprobeFrameTimes(clip.path);
    VideoDecoder decoder(clip.path);
    const MediaTime last = referenceTime(reference, reference.timestamps.size() - 1);
    // (2v + 1) / 2s is half a tick after v / s, so the time lies after the last start but still
    // inside the last frame, number 299 of 300.
    EXPECT_EQ(frameIndexOf(decoder.frameAt(MediaTime(last.value * 2 + 1, last.timescale * 2))), 299);
    struct Case {
        MediaTime time;
        MediaError::Kind kind;
    } cases[] = {
        {MediaTime(10, 1), MediaError::Kind::noFrameAtTime},  // the end: 300 frames at 30 fps
        {MediaTime(11, 1), MediaError::Kind::noFrameAtTime},
        {MediaTime(-1, 30), MediaError::Kind::noFrameAtTime},
        {MediaTime::invalid(), MediaError::Kind::invalidArgument},
        {MediaTime::indefinite(), MediaError::Kind::invalidArgument},
    };
    // Times that are real but outside the track and times that are not numbers at all must be told
    // apart by the error's kind. The same decoder takes them all, which the last check of the test
    // relies on.
    for (const Case& c : cases) {
        try {
            decoder.frameAt(c.time);
            // Reached only if frameAt did not throw; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "a frame at " << c.time.value << "/" << c.time.timescale;
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
    }
    EXPECT_EQ(frameIndexOf(decoder.frameAt(MediaTime(1, 1))), 30);  // still usable afterwards
}

TEST(VideoDecoder, DeliversNativeLayoutsOrTheAskedOne) {
    struct Case {
        ClipKind clip;
        PixelFormat native;
        ColorRange range;
    } cases[] = {
        {ClipKind::h264LongGop, PixelFormat::yuv420p, ColorRange::unspecified},
        {ClipKind::hevc10, PixelFormat::yuv420p10, ColorRange::unspecified},
        {ClipKind::prores, PixelFormat::yuv422p10, ColorRange::unspecified},
        {ClipKind::mjpeg, PixelFormat::yuv420p, ColorRange::full},  // MJPEG's full-range "J" layout
    };
    for (const Case& c : cases) {
        const Clip& clip = decoderClip(c.clip);
        SCOPED_TRACE(clip.name);
        VideoDecoder native(clip.path);
        const VideoFrame frame = native.frameAt(MediaTime(1, 1));
        EXPECT_EQ(frame.format(), c.native);
        // Compares only whether the range is full, so a frame marked limited also satisfies a case
        // listed as unspecified.
        EXPECT_EQ(frame.color.range == ColorRange::full, c.range == ColorRange::full);
        EXPECT_EQ(frame.width(), 256);
        EXPECT_EQ(frame.height(), 144);

        // The output format is fixed when a decoder is made, so the converted frame needs a second
        // decoder on the same file.
        VideoDecoder rgb(clip.path, {.outputFormat = PixelFormat::bgra8});
        const VideoFrame converted = rgb.frameAt(MediaTime(1, 1));
        EXPECT_EQ(converted.format(), PixelFormat::bgra8);
        // The index must be readable from both layouts and agree, which shows that asking for a
        // conversion does not change which frame is delivered.
        EXPECT_EQ(frameIndexOf(converted), frameIndexOf(frame));
    }
}

// Files with alpha, and deep RGB: Y'CbCr with an alpha plane comes as decoded, at its depth, every plane as ffmpeg
// decodes it; RGB deeper than 8 bits (planar GBR, 16-bit PNG) comes as RGBA of 16-bit words, 8-bit RGB as RGBA bytes,
// alpha straight, never premultiplied.
TEST(VideoDecoder, KeepsTheAlphaAndTheDepthOfFilesThatHaveThem) {
    TestSupport::TempDir dir;
    // Alpha rising one 10-bit code a column from 1, finer than 8-bit steps.
    const std::string picture =
        "nullsrc=s=96x16:r=24:d=0.125,format=yuva444p10le,geq=lum='300+X':cb=540:cr=480:a='1+X'";
    struct Case {
        const char* name;
        std::vector<std::string> encoding;
        PixelFormat native;
        const char* ffmpegFormat;  // the layout ffmpeg decodes the file to
        std::vector<std::string> ffmpegDecoder = {};
    } cases[] = {
        {"prores4444.mov", {"-c:v", "prores_ks", "-profile:v", "4444"}, PixelFormat::yuva444p12, "yuva444p12le"},
        {"ffv1.mkv", {"-c:v", "ffv1"}, PixelFormat::yuva444p10, "yuva444p10le"},
        {"ffv1-16.mkv", {"-vf", "format=yuva444p16le", "-c:v", "ffv1"}, PixelFormat::yuva444p16, "yuva444p16le"},
        {"qtrle.mov", {"-vf", "format=argb", "-c:v", "qtrle"}, PixelFormat::rgba8, "rgba"},
        {"png8.png", {"-frames:v", "1", "-pix_fmt", "rgba"}, PixelFormat::rgba8, "rgba"},
        {"png64.png", {"-frames:v", "1", "-pix_fmt", "rgba64be"}, PixelFormat::rgba64, "rgba64le"},
        {"png48.png", {"-frames:v", "1", "-pix_fmt", "rgb48be"}, PixelFormat::rgba64, "rgba64le"},
        {"gbrp10.mkv", {"-vf", "format=gbrp10le", "-c:v", "ffv1"}, PixelFormat::rgba64, "rgba64le"},
        {"gbrap12.mkv", {"-vf", "format=gbrap12le", "-c:v", "ffv1"}, PixelFormat::rgba64, "rgba64le"},
        {"gbrp16.mkv", {"-vf", "format=gbrp16le", "-c:v", "ffv1"}, PixelFormat::rgba64, "rgba64le"},
        // WebM keeps VP9's alpha beside the picture, where only libvpx's decoder reads it.
        {"vp9.webm",
         {"-vf", "format=yuva420p", "-c:v", "libvpx-vp9", "-lossless", "1"},
         PixelFormat::yuva420p,
         "yuva420p",
         {"-c:v", "libvpx-vp9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / c.name;
        std::vector<std::string> make = {"-f", "lavfi", "-i", picture};
        // Placed after the input, where ffmpeg applies the options to the output file.
        make.insert(make.end(), c.encoding.begin(), c.encoding.end());
        TestSupport::makeWithFfmpeg(file, make);
        const auto raw = dir / "frame.raw";
        std::vector<std::string> decode = {"ffmpeg", "-nostdin", "-v", "error", "-y"};
        // Placed before -i, where -c:v chooses the decoder of the input; after it, the same option
        // would choose an encoder.
        decode.insert(decode.end(), c.ffmpegDecoder.begin(), c.ffmpegDecoder.end());
        decode.insert(decode.end(), {"-i", file.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                                     c.ffmpegFormat, raw.string()});
        const auto decoded = TestSupport::runProcess(decode);
        // Without a reference frame there is nothing to compare, so a failed ffmpeg run ends the
        // test here with its output.
        ASSERT_EQ(decoded.exitCode, 0) << decoded.output;
        const std::string reference = TestSupport::readFile(raw);

        VideoDecoder decoder(file);
        const VideoFrame frame = decoder.frameAt(MediaTime(0, 1));
        ASSERT_EQ(frame.format(), c.native);
        EXPECT_FALSE(frame.premultipliedAlpha);
        // ffmpeg's planes follow one another, rows packed; chroma planes may be halved, alpha is the luma's size.
        const std::size_t bytesPerSample = bitsPerComponent(c.native) == 8 ? 1 : 2;
        const auto planeShape = [&](int plane) {
            const bool chroma = plane == 1 || plane == 2;
            // Halved sizes round up, so that an odd width keeps its last chroma column. For the
            // 96x16 yuva420p case the chroma planes are 48x8, while the alpha plane stays 96x16.
            const int w = chroma && hasHalfWidthChroma(c.native) ? (frame.width() + 1) / 2 : frame.width();
            const int h = chroma && hasHalfHeightChroma(c.native) ? (frame.height() + 1) / 2 : frame.height();
            // RGB is a single plane of four interleaved components, so a 96 pixel row of rgba64
            // takes 4 * 2 * 96 = 768 bytes.
            return std::pair{(isRgb(c.native) ? 4 : 1) * bytesPerSample * std::size_t(w), h};
        };
        std::size_t expectedSize = 0;
        for (int plane = 0; plane < planeCount(c.native); ++plane)
            expectedSize += planeShape(plane).first * std::size_t(planeShape(plane).second);
        // Keeps the memcmp below inside the reference. For yuva444p10 the size is 4 planes * 192
        // bytes * 16 rows = 12288.
        ASSERT_EQ(reference.size(), expectedSize);
        int differing = 0;
        std::size_t offset = 0;
        for (int plane = 0; plane < planeCount(c.native); ++plane) {
            const auto [rowBytes, rows] = planeShape(plane);
            // The reference advances by packed rows, the frame by its own stride, so padding at
            // the end of a frame's row is never compared.
            for (int y = 0; y < rows; ++y, offset += rowBytes)
                differing += std::memcmp(frame.plane(plane).data + std::ptrdiff_t(y) * frame.plane(plane).stride,
                                         reference.data() + offset, rowBytes) != 0;
        }
        EXPECT_EQ(differing, 0) << "rows unlike ffmpeg's, alpha included";
    }
}

TEST(VideoDecoder, FilesWithoutVideoHaveNoTrackToDecode) {
    TestSupport::TempDir dir;
    auto wav = TestSupport::makeToneAudio(dir / "tone.wav", {.seconds = 0.2});
    try {
        VideoDecoder decoder(wav);
        // Reached only if the constructor accepted the file: the refusal has to come when the
        // decoder is made, not at the first frame.
        ADD_FAILURE() << "a decoder for an audio file";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.kind(), MediaError::Kind::noSuchTrack);
    }
    // Asking for video track 1 of this clip must be refused as well; only the exception's type is
    // checked here, not its kind.
    EXPECT_THROW(VideoDecoder(decoderClip(ClipKind::h264LongGop).path, {.videoTrack = 1}), MediaError);
}

}  // namespace
