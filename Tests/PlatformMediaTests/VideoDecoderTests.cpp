// Exact decoding: the frame whose presentation interval holds the asked time, for every kind of clip,
// checked against ffprobe's frame timestamps and the index each frame carries in its pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "MediaTestSupport.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "SharedClips.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace MediaTestSupport;
using Int128 = __int128;

// The reference time of frame `index` as an exact media time.
MediaTime referenceTime(const FrameTimes& reference, std::size_t index) {
    return MediaTime(reference.timestamps[index] * reference.timeBaseNumerator, reference.timeBaseDenominator);
}

// Index of the frame shown at `time`: the last one starting at or before it (the first one before any).
std::size_t expectedIndex(const FrameTimes& reference, const MediaTime& time) {
    std::size_t index = 0;
    for (std::size_t i = 0; i < reference.timestamps.size(); ++i) {
        const Int128 start =
            static_cast<Int128>(reference.timestamps[i]) * reference.timeBaseNumerator * time.timescale;
        if (static_cast<Int128>(time.value) * reference.timeBaseDenominator >= start) index = i;
    }
    return index;
}

// Random times across the clip: exact frame starts, the instant just before a start, and arbitrary times.
std::vector<MediaTime> randomTimes(const FrameTimes& reference, int count, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> frame(0, reference.timestamps.size() - 1);
    std::uniform_int_distribution<int> kind(0, 2);
    std::vector<MediaTime> times;
    while (static_cast<int>(times.size()) < count) {
        const MediaTime start = referenceTime(reference, frame(random));
        switch (kind(random)) {
        case 0:
            times.push_back(start);
            break;
        case 1:
            if (start.value > 0) times.push_back(MediaTime(start.value * 1000 - 1, start.timescale * 1000));
            break;
        default: {
            const double end = static_cast<double>(referenceTime(reference, reference.timestamps.size() - 1).value) /
                               referenceTime(reference, reference.timestamps.size() - 1).timescale;
            times.push_back(MediaTime(
                std::uniform_int_distribution<std::int64_t>(0, static_cast<std::int64_t>(end * 90000))(random), 90000));
        }
        }
    }
    return times;
}

class DecodingEveryKindOfClip : public testing::TestWithParam<ClipKind> {};

TEST_P(DecodingEveryKindOfClip, RandomExactSeeksReturnTheFrameShownAtThatTime) {
    std::mt19937 random(20240611);
    const Clip& clip = decoderClip(GetParam());
    const FrameTimes reference = ffprobeFrameTimes(clip.path);
    ASSERT_GT(reference.timestamps.size(), 50u);
    VideoDecoder decoder(clip.path);
    int failures = 0;
    for (const MediaTime& time : randomTimes(reference, 200, random)) {
        const std::size_t expected = expectedIndex(reference, time);
        const VideoFrame frame = decoder.frameAt(time);
        const int index = frameIndexOf(frame);
        const bool ok =
            index == static_cast<int>(expected) && sameInstant(frame.time, referenceTime(reference, expected));
        EXPECT_TRUE(ok) << "at " << time.value << "/" << time.timescale << ": frame " << index << " at "
                        << frame.time.value << "/" << frame.time.timescale << ", expected frame " << expected;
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
            ASSERT_LT(count, reference.timestamps.size());
            ASSERT_EQ(frameIndexOf(*frame), static_cast<int>(count));
            ASSERT_TRUE(sameInstant(frame->time, referenceTime(reference, count)));
            if (count + 1 < reference.timestamps.size()) {
                const std::int64_t ticks = reference.timestamps[count + 1] - reference.timestamps[count];
                ASSERT_TRUE(sameInstant(frame->duration,
                                        MediaTime(ticks * reference.timeBaseNumerator, reference.timeBaseDenominator)));
            }
            ++count;
        }
        EXPECT_EQ(count, reference.timestamps.size());

        const std::size_t middle = reference.timestamps.size() / 2;
        decoder.seek(referenceTime(reference, middle));
        for (std::size_t i = middle; i < middle + 3; ++i)
            EXPECT_EQ(frameIndexOf(*decoder.nextFrame()), static_cast<int>(i));
        EXPECT_EQ(frameIndexOf(decoder.frameAt(referenceTime(reference, 2))), 2);  // and back again
        EXPECT_EQ(frameIndexOf(*decoder.nextFrame()), 3);
    }
}

INSTANTIATE_TEST_SUITE_P(VideoDecoder, DecodingEveryKindOfClip, testing::ValuesIn(allClipKinds),
                         [](const auto& info) { return clipName(info.param); });

TEST(VideoDecoder, TimesOutsideTheTrackAreRefused) {
    const Clip& clip = decoderClip(ClipKind::h264LongGop);
    const FrameTimes reference = ffprobeFrameTimes(clip.path);
    VideoDecoder decoder(clip.path);
    const MediaTime last = referenceTime(reference, reference.timestamps.size() - 1);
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
    for (const Case& c : cases) {
        try {
            decoder.frameAt(c.time);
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
        EXPECT_EQ(frame.color.range == ColorRange::full, c.range == ColorRange::full);
        EXPECT_EQ(frame.width(), 256);
        EXPECT_EQ(frame.height(), 144);

        VideoDecoder rgb(clip.path, {.outputFormat = PixelFormat::bgra8});
        const VideoFrame converted = rgb.frameAt(MediaTime(1, 1));
        EXPECT_EQ(converted.format(), PixelFormat::bgra8);
        EXPECT_EQ(frameIndexOf(converted), frameIndexOf(frame));
    }
}

TEST(VideoDecoder, FilesWithoutVideoHaveNoTrackToDecode) {
    TestSupport::TempDir dir;
    auto wav = TestSupport::makeToneAudio(dir / "tone.wav", {.seconds = 0.2});
    try {
        VideoDecoder decoder(wav);
        ADD_FAILURE() << "a decoder for an audio file";
    } catch (const MediaError& error) {
        EXPECT_EQ(error.kind(), MediaError::Kind::noSuchTrack);
    }
    EXPECT_THROW(VideoDecoder(decoderClip(ClipKind::h264LongGop).path, {.videoTrack = 1}), MediaError);
}

}  // namespace
