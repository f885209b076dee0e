// Each preference takes effect where the editor has the thing it names, at once: toggled through the
// preferences (as the Settings window does), the thing changes in the real window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/SettingsView.h"
#include "OrvantaApp/Timeline/ClipMediaCache.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "OrvantaApp/Timeline/TrackHeaderColumn.h"
#include "OrvantaApp/Viewer/TransportBarView.h"
#include "Platform/Core/MainExecutor.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelinePaneTestSupport.h"
#include "ViewerKit/TransportController.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;

namespace {

// Four seconds of a loud 440 Hz tone, 16-bit.
std::filesystem::path makeLoudTone(const std::filesystem::path& path) {
    return TestSupport::makeExpressionAudio(path, "'0.95*sin(2*PI*440*t)'", 48000, 4, "pcm_s16le");
}

using PreferenceEffectTest = OrvantaAppTesting::TimelinePaneTest;

TEST_F(PreferenceEffectTest, EachPreferenceChangesTheThingItNames) {
    // A pure red movie on a video track and a loud tone on an audio track, 4 s each from 0 at zoom 40.
    const auto redFile = TestSupport::makeFlatColorVideo(harness->folder() / "red.mp4", {.color = "red"});
    const auto toneFile = makeLoudTone(harness->folder() / "tone.wav");
    const auto red = harness->importFiles({redFile}).front();
    const auto tone = harness->importFiles({toneFile}).front();
    const auto video = harness->addTrack(TrackType::video);
    const auto audio = harness->addTrack(TrackType::audio);
    harness->addClip(video, Rational(0, 1), Rational(4, 1), red.id);
    harness->addClip(audio, Rational(0, 1), Rational(4, 1), tone.id);
    panel().setZoom(40);
    settle();

    auto* timecode = window->findChild<QWidget*>("viewer.timecode");
    ASSERT_NE(timecode, nullptr);
    const auto thumbnailShown = [&] {
        const QColor pixel = loaded().pixelColor(80, rowTop(video) + 8);
        return pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
    };
    const auto waveformShown = [&] {
        const QImage image = loaded();
        const int top = rowTop(audio);
        const int body = image.pixelColor(80, top + 4).lightness();
        int lighter = 0;
        for (int y = top + 6; y < top + TimelineLayout::trackHeight / 2 - 8; ++y)
            if (image.pixelColor(80, y).lightness() > body + 20) ++lighter;
        return lighter > 4;
    };
    const auto opacity = [&] {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(timecode->graphicsEffect());
        return effect ? effect->opacity() : -1.0;
    };

    const auto tallRows = [&] {
        const auto headers = window->findChildren<TrackHeaderView*>();
        return TimelineLayout::trackHeight == 64 && !headers.isEmpty() && headers.front()->height() == 64 &&
               rowTop(audio) == TimelineLayout::rulerHeight + 64;
    };

    struct Case {
        const char* key;
        QVariant on, off;
        std::function<bool()> takesEffect;
    };
    const Case cases[] = {
        {"showThumbnails", true, false, thumbnailShown},
        {"showWaveforms", true, false, waveformShown},
        {"viewerOverlayTimecode", true, false, [&] { return timecode->isVisibleTo(window); }},
        {"timelineOverlayOpacity", 0.45, 1.0, [&] { return std::abs(opacity() - 0.45) < 1e-9; }},
        {"proxyPlayback", true, false, [&] { return engine().proxy().isProxyModeActive(); }},
        {"timelineTrackHeight", 64, 32, tallRows},
    };
    auto& preferences = Preferences::shared();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const auto initial = preferences.value(c.key);
        preferences.set(c.key, c.on);
        settle();
        EXPECT_TRUE(c.takesEffect());
        preferences.set(c.key, c.off);
        settle();
        EXPECT_FALSE(c.takesEffect());
        preferences.set(c.key, initial);
    }
}

// A loud tone on an audio track from 0 to 4 s, its player in place and the playhead parked.
class PlaybackPreferenceTest : public PreferenceEffectTest {
protected:
    void SetUp() override {
        PreferenceEffectTest::SetUp();
        const auto toneFile = makeLoudTone(harness->folder() / "tone.wav");
        const auto tone = harness->importFiles({toneFile}).front();
        harness->addClip(harness->addTrack(TrackType::audio), Rational(0, 1), Rational(4, 1), tone.id);
        panel().setZoom(40);
        ASSERT_TRUE(OrvantaAppTesting::runEventsUntil(
            [&] { return engine().transport().currentPlayer() && !engine().playbackRebuildPending(); }));
        metering = engine().audio().installMeteringTap(1024, [this](float left, float right) {
            ++meterBlocks;
            loudest = std::max({loudest, left, right});
        });
    }
    void TearDown() override {
        engine().transport().pause();
        engine().audio().removeMeteringTap(metering);
        PreferenceEffectTest::TearDown();
    }
    /// Presses and releases the ruler at `seconds` (zoom 40), waiting until the playhead is there.
    void scrubTo(double seconds) {
        const QPoint at(static_cast<int>(seconds * 40), TimelineLayout::rulerHeight / 2);
        QTest::mousePress(&lanes(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(&lanes(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(OrvantaAppTesting::runEventsUntil([&] {
            return engine().transport().currentTime() == Rational(static_cast<std::int64_t>(seconds * 600), 600);
        }));
    }

    OrvantaAPI::AudioAPI::MeteringSubscription metering = 0;
    int meterBlocks = 0;
    float loudest = 0;
};

TEST_F(PlaybackPreferenceTest, ScrubbingTheRulerSoundsTheTimelineWhileAudioScrubbingIsOn) {
    auto& preferences = Preferences::shared();
    // Off: the playhead moves and the meter stays silent over a second of sound after the seek landed.
    preferences.set("audioScrubbing", false);
    scrubTo(2);
    loudest = 0;
    const int blocksBefore = meterBlocks;
    ASSERT_TRUE(OrvantaAppTesting::runEventsUntil([&] { return meterBlocks >= blocksBefore + 48; }));
    EXPECT_EQ(loudest, 0.0f);

    // On (the default): the same gesture sounds the tone, and playback still holds where the ruler was pressed.
    preferences.set("audioScrubbing", true);
    scrubTo(2.5);
    ASSERT_TRUE(OrvantaAppTesting::runEventsUntil([&] { return loudest > 0.5f; }));
    EXPECT_FALSE(engine().transport().isPlaying());
    EXPECT_EQ(engine().transport().currentTime(), Rational(5, 2));
}

TEST_F(PlaybackPreferenceTest, PlayStartsThePreRollBeforeThePlayhead) {
    auto* bar = window->findChild<TransportBarView*>();
    ASSERT_NE(bar, nullptr);
    std::vector<Rational> published;
    const auto subscription =
        engine().transport().timePublisher().subscribe([&](const Rational& time) { published.push_back(time); });
    struct Case {
        int preRoll;
        Rational playhead;
        Rational startsAt;
    };
    // "None" plays from the playhead; a pre-roll never starts before zero; at the end of the timeline (4 s) play
    // starts over from the start.
    for (const Case& c : {Case{2, Rational(3, 1), Rational(1, 1)}, Case{0, Rational(3, 1), Rational(3, 1)},
                          Case{5, Rational(2, 1), Rational(0, 1)}, Case{2, Rational(4, 1), Rational(0, 1)},
                          Case{0, Rational(4, 1), Rational(0, 1)}}) {
        SCOPED_TRACE(c.preRoll);
        Preferences::shared().set("preRollDuration", c.preRoll);
        harness->seek(c.playhead);
        published.clear();
        QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
        EXPECT_TRUE(engine().transport().isPlaying());
        ASSERT_TRUE(OrvantaAppTesting::runEventsUntil(
            [&] { return !published.empty() && published.back() > c.startsAt + Rational(1, 5); }));
        QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
        EXPECT_FALSE(engine().transport().isPlaying());
        // The earliest time shown is the start (or, from the playhead, the first tick after it).
        const Rational earliest = *std::min_element(published.begin(), published.end());
        EXPECT_GE(earliest, c.startsAt);
        EXPECT_LT(earliest, c.startsAt + Rational(1, 10));
    }
    // Play after a pause resumes where it paused: pausing and playing again never walks back a pre-roll each time.
    Preferences::shared().set("preRollDuration", 2);
    const Rational paused = engine().transport().stepOrigin();
    published.clear();
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    ASSERT_TRUE(OrvantaAppTesting::runEventsUntil([&] { return !published.empty(); }));
    QTest::mouseClick(bar->playPauseButton(), Qt::LeftButton);
    EXPECT_GE(*std::min_element(published.begin(), published.end()), paused - Rational(1, 10));
}

// A new player (a rebuild) is sought again to the playhead on a later turn of the event loop. That seek takes the
// playhead as it is when it starts: taken when the seek was queued, it would undo a scrub begun in between.
TEST_F(PlaybackPreferenceTest, AScrubJustAfterARebuildIsNotUndoneByTheNewPlayersSeek) {
    harness->seek(Rational(1, 1));
    const auto installed = engine().playbackRebuildCount();
    Platform::Core::spawn(Platform::Core::mainExecutor(), engine().rebuildPlaybackComposition());
    // Pass by pass (each runs only the jobs queued before it) until the new player is in place, then one more: the
    // program picture's seek of the new player has been queued, and the scrub comes before it starts.
    while (engine().playbackRebuildCount() == installed) QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    scrubTo(2.5);
    settlePlayback();
    EXPECT_EQ(engine().transport().currentTime(), Rational(5, 2));
}

// The Settings window's controls announce what they write, so the change applies without a restart.
TEST_F(PreferenceEffectTest, TheSettingsWindowAppliesAChangeAtOnce) {
    auto* timecode = window->findChild<QWidget*>("viewer.timecode");
    ASSERT_NE(timecode, nullptr);
    ASSERT_TRUE(timecode->isVisibleTo(window));
    auto* settingsWindow = app->openWindow("settings");
    ASSERT_NE(settingsWindow, nullptr);
    auto* box = settingsWindow->findChild<QCheckBox*>("viewerOverlayTimecode");
    ASSERT_NE(box, nullptr);
    box->setChecked(false);
    EXPECT_FALSE(timecode->isVisibleTo(window));
    box->setChecked(true);
    EXPECT_TRUE(timecode->isVisibleTo(window));
}

}  // namespace
