// Motion tracking on generated footage (a textured square moving on a known path, made with ffmpeg), exact
// sample times, linked parameters following the track, the ends of a track, and optical flow of a known shift.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "EffectsEngine/LinkedEffect.h"
#include "EffectsEngine/MotionTracker.h"
#include "EffectsEngine/OpticalFlowAnalyzer.h"
#include "Support/MediaFixtures.h"
#include "Platform/Media/VideoDecoder.h"
#include "Platform/Vision/VisionError.h"
#include "Support/TempDir.h"

using namespace EffectsEngine;
using CoreMediaPlus::Rational;
namespace Vision = Platform::Vision;
namespace Media = Platform::Media;

namespace {

// These sizes must match the movie that the fixture renders, because squareAt and the growing
// square's truth divide by them to get normalised boxes.
constexpr int kWidth = 640;
constexpr int kHeight = 360;
constexpr int kSide = 96;
// Frame n of the footage lies at n × 1001/30000 seconds, the same step that squareAt uses.
const Rational ntscRate(30000, 1001);

// Where the fixture's overlay put the square in frame n, normalised with the origin at the lower left. The
// overlay truncates its position to even pixels in 4:2:0.
TrackingRect squareAt(int frame, double (*x)(double), double (*y)(double)) {
    // Time is counted from the first frame of the movie, whatever start time a test hands to the
    // tracker, since the path depends only on the footage.
    const double t = double(frame) * 1001.0 / 30000.0;
    // Clearing the lowest bit rounds down to an even pixel. In frame 30, t = 1.001 and pathX gives
    // 85.045, which is cut to 85 and then to 84.
    const double left = double(int(x(t)) & ~1);
    const double top = double(int(y(t)) & ~1);
    // The fixture measures the top edge downwards, while y here is the lower edge measured
    // upwards, hence the flip. In frame 0 the top is 130, so y = 1 − 226/360 ≈ 0.372.
    return {left / kWidth, 1.0 - (top + kSide) / kHeight, double(kSide) / kWidth, double(kSide) / kHeight};
}

// Must describe the same motion as the fixture's default options, which the movie "square" uses.
// In frame 299 the left edge is at 488 and the right edge at 584, so the square never touches the
// side of the frame.
double pathX(double t) { return 40 + 45 * t; }
// The top edge swings between 40 and 220, which keeps the lower edge at 316 or less, inside the
// 360 rows.
double pathY(double t) { return 130 + 90 * std::sin(0.9 * t); }
// Repeats the expression that movie() passes for "leaving"; change both together.
double fastPathX(double t) { return 40 + 150 * t; }
double fastPathY(double) { return 130; }

// Gives 1 for equal boxes and 0 for boxes that don't meet. Two 96-pixel squares 10 pixels apart
// share 86 × 96 = 8256 of 10176 pixels, which gives about 0.81.
double intersectionOverUnion(const TrackingRect& a, const TrackingRect& b) {
    const double w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const double h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    // Without this exit, two boxes apart in both directions would have two negative sides, whose
    // product would count as a positive overlap.
    if (w <= 0 || h <= 0) return 0;
    const double overlap = w * h;
    return overlap / (a.width * a.height + b.width * b.height - overlap);
}

// Frames decoded one at a time from a movie, as RGBA.
class DecodedFrames {
public:
    // RGBA output puts all the channels in plane 0, the only plane that source() hands on.
    explicit DecodedFrames(const std::filesystem::path& movie)
        : decoder_(movie, Media::VideoDecoderOptions{.outputFormat = Media::PixelFormat::rgba8}) {}

    // The returned function captures this object, so it must not be used after the object is gone.
    // Each call moves the decoder on by one frame, so a second pass over a movie needs a new
    // DecodedFrames.
    MotionTracker::FrameSource source() {
        return [this]() -> std::optional<Vision::FrameView> {
            auto frame = decoder_.nextFrame();
            if (!frame) return std::nullopt;
            // The view points into the frame's pixels, so the frame is kept in a member until the
            // next call replaces it. A view is therefore good for one step only.
            current_ = *frame;
            return Vision::FrameView{current_.plane(0).data, current_.width(), current_.height(),
                                     current_.plane(0).stride};
        };
    }

private:
    Media::VideoDecoder decoder_;
    Media::VideoFrame current_;
};

// The footage, made once per test process and only when a test asks for it (CTest runs each test alone).
class MotionTrackerFootage : public ::testing::Test {
protected:
    static void TearDownTestSuite() { folder_.reset(); }

    // Returns the path of the named movie and renders it on first use. A name other than "leaving"
    // or "growing" gets the fixture's default options.
    static std::filesystem::path movie(const std::string& name) {
        if (!folder_) folder_ = std::make_unique<TestSupport::TempDir>("orvanta-tracking");
        const auto path = *folder_ / (name + ".mp4");
        // The tests that run both tracking levels ask for the same movie twice; the second request
        // ends here without another render.
        if (std::filesystem::exists(path)) return path;
        TestSupport::MovingSquareOptions options;
        if (name == "leaving") {
            options.seconds = 5;
            options.x = "40+150*t";
            options.y = "130";
        } else if (name == "growing") {
            options.seconds = 4;
            options.x = "100+20*t";
            options.y = "100";
            // The side is kept even, as truth() in the growing test does. At t = 3.97 s, 96 +
            // 12.8t is 146.8, halved and cut to 73, so the side is 146.
            options.sideExpression = "trunc((96+12.8*t)/2)*2";
        }
        return TestSupport::makeMovingSquareVideo(path, options);
    }

private:
    static inline std::unique_ptr<TestSupport::TempDir> folder_;
};

// An owned RGBA picture for the cases that need no footage.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> bytes;
    // Fills the rows without padding, calling the function once for each channel of each pixel. It
    // takes a plain function pointer, so a lambda passed here can't capture anything.
    Picture(int w, int h, std::uint8_t (*value)(int x, int y, int channel))
        : width(w), height(h), bytes(std::size_t(w) * std::size_t(h) * 4) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 4; ++c)
                    bytes[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4 + std::size_t(c)] = value(x, y, c);
    }
    // The view borrows the bytes, so the picture has to outlive it.
    Vision::FrameView view() const { return {bytes.data(), width, height, std::ptrdiff_t(width) * 4}; }
};

// A repeatable texture with opaque alpha. The unsigned factor makes the product wrap modulo 2^32,
// and the shift keeps its top eight bits.
std::uint8_t noiseValue(int x, int y, int channel) {
    return channel == 3 ? 255 : std::uint8_t((x * 7919 + y * 104729 + channel * 31) * 2654435761u >> 24);
}

}  // namespace

TEST_F(MotionTrackerFootage, FollowsTheSquareForTenSecondsAtExactFrameTimes) {
    for (const auto level : {MotionTracker::TrackingLevel::accurate, MotionTracker::TrackingLevel::fast}) {
        SCOPED_TRACE(level == MotionTracker::TrackingLevel::accurate ? "accurate" : "fast");
        DecodedFrames frames(movie("square"));
        const MotionTracker tracker(0.3f, level);
        // Starting at 10 s rather than 0 shows that the start time is added to every sample time.
        const Rational start(10, 1);
        const auto results = tracker.trackObject(squareAt(0, pathX, pathY), frames.source(), start, ntscRate);

        ASSERT_EQ(results.size(), 300u);
        // Keeps the lowest overlap of all the frames, so one frame where the track slips fails the
        // test even if the average is good.
        double worst = 1;
        for (int n = 0; n < 300; ++n) {
            const auto& result = results[std::size_t(n)];
            // The times are compared as fractions, with no tolerance. For n = 30 the expected time
            // is 10 + 30030/30000 = 11.001 s, and any rounding per frame would show.
            ASSERT_EQ(result.time, start + Rational(n * 1001, 30000)) << n;
            worst = std::min(worst, intersectionOverUnion(result.boundingBox, squareAt(n, pathX, pathY)));
            EXPECT_GE(result.confidence, 0.3f);
        }
        EXPECT_GT(worst, 0.7);
        // The region is given for the first frame, so its result must carry full confidence.
        EXPECT_EQ(results.front().confidence, 1.0f);
        EXPECT_EQ(results.back().time, Rational(300000 + 299 * 1001, 30000));

        // A parameter linked to the centre follows the square, scaled to pixels and offset.
        LinkedEffect effect{
            "builtin.transform", {}, TrackingData{results}, {{TrackingOutput::positionX, "centerX", kWidth, 5}}};
        // Frames from the start, middle and end; each lookup uses a time at which the track has a
        // sample.
        for (const int n : {0, 77, 150, 299}) {
            const double value = effect.evaluateAt(results[std::size_t(n)].time)
                                     .at("centerX")
                                     .getIf<CoreMediaPlus::ParameterValue::Float>()
                                     ->value;
            // The link multiplies the normalised centre by the width and then adds the offset. In
            // frame 0 the true centre is 88/640 = 0.1375, which gives 88 + 5 = 93.
            EXPECT_DOUBLE_EQ(value, 5 + kWidth * results[std::size_t(n)].boundingBox.midX());
            // The line before checks the link against the tracker's own box; this one checks it
            // against the known path, with 10 pixels allowed for tracking error.
            EXPECT_NEAR(value, 5 + kWidth * squareAt(n, pathX, pathY).midX(), 10) << n;
        }
    }
}

TEST_F(MotionTrackerFootage, TrackEndsWhenTheSquareLeavesTheFrame) {
    DecodedFrames frames(movie("leaving"));
    const auto results =
        MotionTracker(0.3f, MotionTracker::TrackingLevel::accurate)
            .trackObject(squareAt(0, fastPathX, fastPathY), frames.source(), Rational(0, 1), Rational(30000, 1001));
    // The square's left edge passes the right edge of the frame at t = 4 s (frame 120); half of it is gone at
    // x = 592, t ≈ 3.68 s.
    ASSERT_GT(results.size(), 60u);
    // Five seconds hold about 150 frames, so a count below 122 shows that the track ended with the
    // square and not with the footage.
    EXPECT_LT(results.size(), 122u);
    for (const auto& result : results) {
        const auto& box = result.boundingBox;
        EXPECT_GE(box.x, 0);
        EXPECT_GE(box.y, 0);
        // The sum of position and size may exceed 1 by a rounding error, which the small allowance
        // absorbs.
        EXPECT_LE(box.x + box.width, 1 + 1e-9);
        EXPECT_LE(box.y + box.height, 1 + 1e-9);
    }
}

TEST_F(MotionTrackerFootage, AccurateLevelFollowsAGrowingSquare) {
    // The square grows from 96 to 147 pixels in 4 s: the accurate level follows its size, the fast one keeps
    // the first box's size.
    const auto truth = [](int n) {
        // Must stay in step with the "growing" expressions in movie(). The top edge stays at 100,
        // so the square grows to the right and downwards, and its lower edge sinks.
        const double t = double(n) * 1001.0 / 30000.0;
        const double side = double(int((96 + 12.8 * t) / 2) * 2);
        const double left = double(int(100 + 20 * t) & ~1);
        return TrackingRect{left / kWidth, 1.0 - (100 + side) / kHeight, side / kWidth, side / kHeight};
    };
    const auto track = [&](MotionTracker::TrackingLevel level) {
        // Each level gets its own decoder, since the first run uses up the frames.
        DecodedFrames frames(movie("growing"));
        return MotionTracker(0.3f, level).trackObject(truth(0), frames.source(), Rational(0, 1), ntscRate);
    };
    const auto accurate = track(MotionTracker::TrackingLevel::accurate);
    ASSERT_EQ(accurate.size(), 120u);
    EXPECT_GT(intersectionOverUnion(accurate.back().boundingBox, truth(119)), 0.7);
    // The true side in the last frame is 146 pixels. A box wider than 120 can't be the first
    // 96-pixel box carried along.
    EXPECT_GT(accurate.back().boundingBox.width * kWidth, 120);

    // The fast level's box keeps 96 pixels: it either loses the likeness (the track ends) or ends far off.
    const auto fast = track(MotionTracker::TrackingLevel::fast);
    ASSERT_FALSE(fast.empty());
    EXPECT_NEAR(fast.back().boundingBox.width * kWidth, 96, 1);
    if (fast.size() == 120u) {
        // Even if it lies wholly inside the final square, a 96-pixel box covers only 9216 of 21316
        // pixels, an overlap of about 0.43.
        EXPECT_LT(intersectionOverUnion(fast.back().boundingBox, truth(119)), 0.6);
    }
}

TEST(MotionTracker, FrameDurationIsExact) {
    struct Row {
        Rational rate, duration;
    };
    // A positive rate gives its exact reciprocal. Zero, negative and invalid rates all fall back
    // to 1/30 s.
    const Row rows[] = {{Rational(30000, 1001), Rational(1001, 30000)},
                        {Rational(24, 1), Rational(1, 24)},
                        {Rational(30, 1), Rational(1, 30)},
                        {Rational(0, 1), Rational(1, 30)},
                        {Rational(-25, 1), Rational(1, 30)},
                        {Rational::invalid(), Rational(1, 30)}};
    for (const auto& row : rows) EXPECT_EQ(MotionTracker::frameDuration(row.rate), row.duration) << row.rate;

    const Picture picture(160, 120, noiseValue);
    // Thirty views of one picture: nothing moves, so the track runs to the end and only the times
    // are under test.
    const std::vector<Vision::FrameView> thirty(30, picture.view());
    const auto results = MotionTracker(0.1f, MotionTracker::TrackingLevel::fast)
                             .trackObject({0.3, 0.3, 0.3, 0.3}, thirty, Rational(10, 1), Rational(30, 1));
    ASSERT_EQ(results.size(), 30u);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(results[std::size_t(i)].time, Rational(10, 1) + Rational(i, 30));
}

TEST(MotionTracker, EmptyInputsThresholdsAndRefusals) {
    const MotionTracker tracker(0.5f, MotionTracker::TrackingLevel::accurate);
    // No frames means an empty track, not an error.
    EXPECT_TRUE(
        tracker.trackObject({0.1, 0.1, 0.2, 0.2}, std::span<const Vision::FrameView>{}, Rational(0, 1), ntscRate)
            .empty());

    const Picture picture(160, 120, noiseValue);
    const Picture other(80, 60, noiseValue);
    const std::vector<Vision::FrameView> frames(3, picture.view());
    // A threshold nothing reaches: the first frame already gets no result.
    EXPECT_TRUE(MotionTracker(1.5f, MotionTracker::TrackingLevel::accurate)
                    .trackObject({0.3, 0.3, 0.3, 0.3}, frames, Rational(0, 1), ntscRate)
                    .empty());

    struct Case {
        const char* what;
        TrackingRect region;
        std::vector<Vision::FrameView> frames;
    };
    // The first three cases pair a bad region with good frames, and the last two a good region
    // with a bad second frame, so each case has a single cause for the exception.
    const Case cases[] = {
        {"region outside the frame", {1.5, 0.2, 0.2, 0.2}, frames},
        {"empty region", {0.2, 0.2, 0, 0.3}, frames},
        {"region not a number", {std::nan(""), 0.2, 0.2, 0.2}, frames},
        {"frames of two sizes", {0.3, 0.3, 0.3, 0.3}, {picture.view(), other.view()}},
        {"an empty frame", {0.3, 0.3, 0.3, 0.3}, {picture.view(), Vision::FrameView{}}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(tracker.trackObject(c.region, c.frames, Rational(0, 1), ntscRate), Vision::VisionError) << c.what;

    // A region reaching past the edge is clamped to the frame.
    const auto clamped =
        tracker.trackObject({0.8, -0.1, 0.4, 0.4}, std::span(frames).first(1), Rational(0, 1), ntscRate);
    ASSERT_EQ(clamped.size(), 1u);
    // The region asks for x from 0.8 to 1.2 and y from −0.1; the result has to end at the right
    // edge and start at the lower one.
    EXPECT_NEAR(clamped[0].boundingBox.x + clamped[0].boundingBox.width, 1.0, 1e-9);
    EXPECT_NEAR(clamped[0].boundingBox.y, 0.0, 1e-9);
}

namespace {

// A smooth texture, shifted by (dx, dy) pixels: the picture at (x, y) shows the texture at (x − dx, y − dy).
Picture shiftedTexture(double dx, double dy) {
    // Static variables let the lambda read the shift without a capture, which Picture's function
    // pointer needs. The constructor computes every pixel before it returns, so a later call
    // doesn't change an earlier picture.
    static double shiftX, shiftY;
    shiftX = dx;
    shiftY = dy;
    return Picture(320, 240, [](int x, int y, int channel) -> std::uint8_t {
        if (channel == 3) return 255;
        const double u = x - shiftX;
        const double v = y - shiftY;
        // The three waves add up to at most 110 either way, so values stay between 18 and 238 and
        // the clamp never flattens the texture.
        const double value = 128 + 40 * std::sin(u / 7.0) + 40 * std::cos(v / 9.0) + 30 * std::sin((u + 2 * v) / 13.0);
        return std::uint8_t(std::clamp(std::lround(value), 0L, 255L));
    });
}

// Takes a copy, because nth_element reorders it. The list must not be empty; with an even count
// the upper of the two middle values is returned.
double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
    return values[values.size() / 2];
}

}  // namespace

TEST(OpticalFlowAnalyzer, KnownGlobalShiftWithinHalfAPixel) {
    const Picture first = shiftedTexture(0, 0);
    // The content moves 3.4 pixels to the right and 2.2 towards the first row, so dy is expected
    // to be negative.
    const Picture second = shiftedTexture(3.4, -2.2);
    for (const auto accuracy : {OpticalFlowAnalyzer::Accuracy::medium, OpticalFlowAnalyzer::Accuracy::high,
                                OpticalFlowAnalyzer::Accuracy::veryHigh}) {
        const auto field = OpticalFlowAnalyzer(accuracy).analyzeFlow(first.view(), second.view());
        ASSERT_EQ(field.width, 320);
        ASSERT_EQ(field.height, 240);
        std::vector<double> dx, dy;
        // A border of 20 pixels is left out, because the match of a pixel near the edge may lie
        // outside the other picture.
        for (int y = 20; y < 220; ++y)
            for (int x = 20; x < 300; ++x) {
                dx.push_back(field.dx(x, y));
                dy.push_back(field.dy(x, y));
            }
        // The median of the 56000 inner vectors is compared, so a few bad matches don't decide the
        // result.
        EXPECT_NEAR(median(dx), 3.4, 0.5) << int(accuracy);
        EXPECT_NEAR(median(dy), -2.2, 0.5) << int(accuracy);
    }
}

TEST(OpticalFlowAnalyzer, SequenceKeepsOrderAndStopsAtTheFirstFailure) {
    const Picture a = shiftedTexture(0, 0);
    const Picture b = shiftedTexture(2, 0);
    const Picture c = shiftedTexture(0, 2);
    const Picture small(80, 60, noiseValue);
    const OpticalFlowAnalyzer analyzer(OpticalFlowAnalyzer::Accuracy::high);
    EXPECT_TRUE(analyzer.analyzeFlowSequence({}).empty());

    // The first pair moves only sideways and the second only vertically, so swapped results would
    // fail the two checks below.
    const std::vector<OpticalFlowAnalyzer::FramePair> pairs{{a.view(), b.view()}, {a.view(), c.view()}};
    const auto fields = analyzer.analyzeFlowSequence(pairs);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_NEAR(fields[0].dx(160, 120), 2, 0.5);
    EXPECT_NEAR(fields[1].dy(160, 120), 2, 0.5);

    // Two good pairs come before one with different sizes; the call must throw instead of
    // returning the two fields it could compute.
    const std::vector<OpticalFlowAnalyzer::FramePair> failing{
        {a.view(), b.view()}, {a.view(), c.view()}, {a.view(), small.view()}};
    EXPECT_THROW(analyzer.analyzeFlowSequence(failing), Vision::VisionError);
    EXPECT_THROW(analyzer.analyzeFlow(a.view(), Vision::FrameView{}), Vision::VisionError);
}
