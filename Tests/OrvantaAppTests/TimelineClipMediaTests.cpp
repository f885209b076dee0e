// The pictures and sound inside the timeline's clips, in the real main window against the real engine and
// media generated with the ffmpeg command line: which frame each slot of a strip shows, that a zoom
// reloads the strip, that a waveform draws the clip's own part of the sound, and that the thumbnails
// kept stay within their budget (and are not asked for clips too narrow to show one).
#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <limits>

#include "OrvantaAPI/Facades/WaveformAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/Timeline/ClipMediaCache.h"
#include "OrvantaApp/Timeline/ClipMediaPainter.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelinePaneTestSupport.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
namespace Layout = OrvantaApp::TimelineLayout;

namespace {

class TimelineClipMediaTest : public OrvantaAppTesting::TimelinePaneTest {
protected:
    std::filesystem::path folder() const { return harness->folder(); }
    MediaManager::ImportedAsset import(const std::filesystem::path& file) {
        return harness->importFiles({file}).front();
    }
};

// Frame k of the colour-coded movie (25 fps) has red k / 2, green 128 and blue 255 − k / 2.
int redAt(double seconds) { return static_cast<int>(seconds * 25 / 2); }

TEST(ClipMediaPainter, SlotCountsComeFromOneCheckedConversion) {
    const struct {
        double width;
        std::int64_t slots;
    } cases[] = {{59, 1},
                 {119, 1},
                 {120, 2},
                 {180, 3},
                 {0.5, 1},
                 {0, 0},
                 {-30, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0},
                 {std::numeric_limits<double>::infinity(), 0},
                 {1e300, 0}};
    for (const auto& c : cases) EXPECT_EQ(ClipMediaPainter::thumbnailSlotCount(c.width), c.slots) << c.width;
}

TEST_F(TimelineClipMediaTest, EachSlotShowsTheFrameAtItsShareOfTheSourceRangeAndAZoomReloadsTheStrip) {
    const auto movie = import(TestSupport::makeFlatColorVideo(
        folder() / "colours.mp4",
        {.seconds = 20, .rgbFilter = "geq=r='N/2':g=128:b='255-N/2'", .keyframeInterval = 25}));
    const auto track = harness->addTrack(TrackType::video);
    // In point 10 s, 4 s long, at 1 s: 160 points at zoom 40, two slots, from x = 40.
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestAddClip(movie.id, track, Rational(1, 1), Rational(10, 1),
                                                                  Rational(14, 1)));
    panel().setZoom(40);
    settle();
    const int y = rowTop(track) + 8;  // above the clip's label
    QImage image = loaded();
    EXPECT_NEAR(image.pixelColor(80, y).red(), redAt(10), 6);
    EXPECT_NEAR(image.pixelColor(160, y).red(), redAt(12), 6);
    EXPECT_NEAR(image.pixelColor(80, y).blue(), 255 - redAt(10), 6);

    // At zoom 100 the clip is 400 points wide: six slots, each at its own time once the zoom settled.
    panel().setZoom(100);
    settle();
    image = loaded();
    for (int slot = 0; slot < 6; ++slot) {
        const double centre = 100 + (slot + 0.5) * 400.0 / 6;
        EXPECT_NEAR(image.pixelColor(static_cast<int>(centre), y).red(), redAt(10 + slot * 4.0 / 6), 6) << slot;
    }
}

TEST_F(TimelineClipMediaTest, AWaveformDrawsTheClipsOwnPartOfTheSound) {
    // Two silent seconds, then two loud ones.
    const auto sound = import(TestSupport::makeExpressionAudio(
        folder() / "half.wav", "'if(lt(t,2),0,0.95*sin(2*PI*440*t))'", 48000, 4, "pcm_s16le"));
    const auto whole = harness->addTrack(TrackType::audio);
    const auto split = harness->addTrack(TrackType::audio);
    const auto trimmed = harness->addTrack(TrackType::audio);
    harness->addClip(whole, Rational(0, 1), Rational(4, 1), sound.id);
    const auto halves = harness->addClip(split, Rational(0, 1), Rational(4, 1), sound.id);
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestClipSplit(halves, Rational(2, 1)));
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestAddClip(sound.id, trimmed, Rational(0, 1), Rational(2, 1),
                                                                  Rational(4, 1)));
    panel().setZoom(40);
    settle();
    const QImage image = loaded();
    // How many rows of the upper half of a column's waveform frame (above the clip's label) are lighter
    // than the clip's body.
    const int upper = Layout::trackHeight / 2 - 14;
    const auto drawnAbove = [&](const Platform::Core::Uuid& track, int x) {
        const int top = rowTop(track);
        const int body = image.pixelColor(x, top + 4).lightness();
        int drawn = 0;
        for (int y = top + 6; y < top + 6 + upper; ++y)
            if (image.pixelColor(x, y).lightness() > body + 20) ++drawn;
        return drawn;
    };
    for (const int x : {10, 50, 70}) {
        EXPECT_EQ(drawnAbove(whole, x), 0) << x;                 // the silent half of the whole clip
        EXPECT_EQ(drawnAbove(split, x), 0) << x;                 // the left half of the split clip
        EXPECT_GE(drawnAbove(trimmed, x), upper * 8 / 10) << x;  // the clip trimmed to the loud half
    }
    for (const int x : {90, 130, 150}) {
        EXPECT_GE(drawnAbove(whole, x), upper * 8 / 10) << x;
        EXPECT_GE(drawnAbove(split, x), upper * 8 / 10) << x;  // the right half of the split clip
    }
    // One decode served every clip of the file.
    EXPECT_EQ(engine().waveforms().generationCount(), 1);
}

TEST_F(TimelineClipMediaTest, ThumbnailsStayWithinTheirBudgetKeepingWhatTheLastPaintShowed) {
    const auto movie = TestSupport::makeTestPatternVideo(folder() / "small.mp4");
    // Room for three 120 × 68 thumbnails, not four.
    const std::int64_t budget = 3 * (ClipMediaCache::thumbnailWidth * ClipMediaCache::thumbnailHeight * 4 + 1024);
    ClipMediaCache cache(engine(), {}, budget);
    const auto at = [](int second) { return Rational(second, 2); };
    // One "paint" asks for what it shows, then schedules; returns how many of `seconds` were there.
    const auto paint = [&](std::vector<int> seconds) {
        int shown = 0;
        for (const int second : seconds)
            if (cache.thumbnail(movie, at(second), 0)) ++shown;
        cache.schedule();
        EXPECT_TRUE(OrvantaAppTesting::runEventsUntil([&] { return cache.pendingLoads() == 0; }));
        return shown;
    };
    const std::vector<int> six{0, 1, 2, 3, 4, 5};

    EXPECT_EQ(paint(six), 0);
    // A view showing more than the budget holds keeps all it shows, so its paints settle.
    EXPECT_EQ(paint(six), 6);
    EXPECT_EQ(cache.thumbnailCount(), 6u);
    EXPECT_GT(cache.thumbnailBytes(), budget);

    // Once the view shows two of them, the ones asked for longest ago go until the budget holds.
    EXPECT_EQ(paint({4, 5}), 2);
    EXPECT_EQ(cache.thumbnailCount(), 3u);
    EXPECT_LE(cache.thumbnailBytes(), budget);
    EXPECT_EQ(paint({3, 4, 5}), 3);  // the newest of the others stayed
    EXPECT_EQ(paint({0}), 0);        // an older one went and is loaded again
    EXPECT_EQ(paint({0}), 1);
    EXPECT_LE(cache.thumbnailBytes(), budget);
}

TEST_F(TimelineClipMediaTest, ClipsTooNarrowForAPictureAskForNone) {
    const auto movie = import(TestSupport::makeTestPatternVideo(folder() / "narrow.mp4"));
    const auto track = harness->addTrack(TrackType::video);
    // At zoom 40: 0.1 s is 4 points, 0.25 s is 10.
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestAddClip(movie.id, track, Rational(1, 1), Rational(0, 1),
                                                                  Rational(1, 10)));
    panel().setZoom(40);
    settle();
    loaded();
    EXPECT_EQ(lanes().mediaCache().thumbnailCount(), 0u);

    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestAddClip(movie.id, track, Rational(2, 1), Rational(1, 1),
                                                                  Rational(5, 4)));
    settle();
    loaded();
    EXPECT_EQ(lanes().mediaCache().thumbnailCount(), 1u);
}

}  // namespace
