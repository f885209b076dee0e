// The mixer page of the Audio workspace against the real engine: its strips follow the timeline's tracks,
// faders, pan, mute and solo reach the audio facade and the track models (a video track's for the sound of
// its clips), and every meter shows what the mixer measures — the master's the mix, each strip's its track
// after its fader — while the timeline plays a generated tone.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QSlider>

#include <cmath>
#include <limits>

#include "AudioEngine/AudioMixer.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/Mixer/AudioMixerView.h"
#include "OrvantaApp/Mixer/MeterBar.h"
#include "OrvantaApp/Mixer/MixerChannelStrip.h"
#include "OrvantaApp/Mixer/MixerLevels.h"
#include "PanelTestSupport.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAppTesting;
using namespace OrvantaApp;
using CoreMediaPlus::TrackType;

class MixerPageTest : public PanelTest {
protected:
    AudioMixerView* openMixer() {
        window->workspace().switchTo(WorkspaceType::audio);
        return pane<AudioMixerView>("pane.audioMixer");
    }
    std::shared_ptr<TimelineKit::AudioTrackModel> audioTrack(const Uuid& id) {
        for (const auto& track : OrvantaAPI::liveTimeline(engine()).audioTracks())
            if (track->id() == id) return track;
        return nullptr;
    }
    float mixerGain(const Uuid& track) { return engine().audioMixer().playerNode(track)->volume(); }
    /// An audio track playing a generated tone from the start of the timeline.
    Uuid toneTrack() {
        const auto tone = TestSupport::makeToneAudio(harness->folder() / "tone.wav", {.seconds = 20.0});
        const auto assets = harness->importFiles({tone});
        const auto track = harness->addTrack(TrackType::audio);
        harness->addClip(track, Rational(0, 1), Rational(20, 1), assets.at(0).id);
        EXPECT_TRUE(runEventsUntil([&] { return engine().playbackRebuildCount() > 0; }));
        return track;
    }
    static bool masterPeakReaches(AudioMixerView& page, const std::function<bool(float)>& holds) {
        return runEventsUntil([&] { return holds(std::max(page.master().levelLeft(), page.master().levelRight())); },
                              std::chrono::seconds(30));
    }
};

TEST(MixerLevelsTest, TextsOfGainsAndLevels) {
    const struct {
        float value;
        const char* decibels;
        const char* percent;
    } cases[] = {{1.0f, "0.0", "100"},
                 {0.8f, "-1.9", "80"},
                 {0.5f, "-6.0", "50"},
                 {0.1f, "-20.0", "10"},
                 {0.001f, "-60.0", "0"},
                 {0.0f, "-inf", "0"},
                 {-0.5f, "-inf", "-50"},
                 {0.4567f, "-6.8", "45"},
                 {2.0f, "6.0", "200"},
                 {std::numeric_limits<float>::infinity(), "-inf", "-inf"},
                 {std::numeric_limits<float>::quiet_NaN(), "-inf", "-inf"},
                 {1e30f, "600.0", "1000000000"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(MixerLevels::decibelText(c.value), c.decibels);
        EXPECT_EQ(MixerLevels::percentText(c.value), c.percent);
    }
    // A gain a hair below or above unity reads 0.0, never "-0.0".
    EXPECT_EQ(MixerLevels::decibelText(0.9999f), "0.0");
    EXPECT_EQ(MixerLevels::decibelText(1.0001f), "0.0");
    EXPECT_EQ(MixerLevels::decibelText(0.9942f), "-0.1");
    EXPECT_EQ(MixerLevels::fixed(-0.004, 2), "0.00");
    EXPECT_EQ(MixerLevels::fixed(-0.4, 0), "0");
    EXPECT_EQ(MixerLevels::fixed(-10.04, 1), "-10.0");
}

// The meters read in decibels: −21 dBFS stands in the bar's own colour, yellow starts at −18 dBFS and red at
// −6 dBFS; −60 dBFS and below is empty, 0 dBFS and above full.
TEST(MeterBarTest, FillsOnADecibelScaleInTheZoneColours) {
    const QColor green(52, 199, 89), yellow(255, 204, 0), red(255, 59, 48);
    MeterBar bar(green);
    bar.resize(8, 120);
    const struct {
        double decibels;
        int filled;
        QColor top;
    } cases[] = {{-70, 0, green},     {-60, 0, green}, {-21, 78, green}, {-18.5, 83, green}, {-11, 98, yellow},
                 {-6.5, 107, yellow}, {-3, 114, red},  {0, 120, red},    {6, 120, red}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.decibels);
        bar.setLevel(static_cast<float>(std::pow(10.0, c.decibels / 20.0)));
        EXPECT_EQ(bar.filledHeight(), c.filled);
        if (c.filled == 0) continue;
        EXPECT_EQ(bar.colourAt(c.filled - 1), c.top);
        // On screen: the top row of the filled part in its zone's colour, the row above it empty.
        const QImage picture = bar.grab().toImage();
        EXPECT_EQ(picture.pixelColor(4, 120 - c.filled).rgb(), c.top.rgb());
    }
    bar.setLevel(0.0f);
    EXPECT_EQ(bar.filledHeight(), 0);
    bar.setLevel(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(bar.filledHeight(), 0);
}

TEST_F(MixerPageTest, StripsFollowTheTracksInOrder) {
    auto* page = openMixer();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->showsEmptyState());
    EXPECT_TRUE(page->isMetering()) << "the page meters also while it shows no strip";

    const auto v1 = harness->addTrack(TrackType::video);
    const auto a1 = harness->addTrack(TrackType::audio);
    harness->addTrack(TrackType::video);
    const auto a2 = harness->addTrack(TrackType::audio);
    settle();
    ASSERT_FALSE(page->showsEmptyState());
    std::vector<QString> names;
    for (auto* strip : page->strips()) names.push_back(strip->name());
    EXPECT_EQ(names, (std::vector<QString>{"V1", "V2", "A1", "A2"}));
    EXPECT_EQ(page->strips()[0]->trackID(), v1);
    EXPECT_EQ(page->strips()[0]->leftMeter().color(), QColor(10, 132, 255));
    EXPECT_EQ(page->strips()[2]->leftMeter().color(), QColor(52, 199, 89));
    // The master strip stands after the channel strips.
    EXPECT_GT(page->master().mapTo(page, QPoint()).x(), page->strips()[3]->mapTo(page, QPoint()).x());

    // A new strip reads its track's gain, a video track's as an audio track's.
    EXPECT_EQ(page->strips()[0]->decibelText(), "0.0");
    EXPECT_EQ(page->strips()[2]->decibelText(), "0.0");

    // Deleting A1: the strip that was A2 is A1 and keeps its state.
    page->strips()[3]->soloButton().click();
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestTrackRemove(a1));
    settle();
    ASSERT_EQ(page->strips().size(), 3u);
    EXPECT_EQ(page->strips()[2]->name(), "A1");
    EXPECT_EQ(page->strips()[2]->trackID(), a2);
    EXPECT_TRUE(page->strips()[2]->isSolo());
}

TEST_F(MixerPageTest, FaderPanMuteAndSoloReachTheFacadeAndTheModel) {
    const auto video = harness->addTrack(TrackType::video);
    const auto audio = harness->addTrack(TrackType::audio);
    auto* page = openMixer();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->strips().size(), 2u);
    auto* videoStrip = page->strips()[0];
    auto* audioStrip = page->strips()[1];

    audioStrip->fader().setValue(500);
    EXPECT_EQ(audioTrack(audio)->volume(), 0.5);
    EXPECT_FLOAT_EQ(mixerGain(audio), 0.5f);
    EXPECT_EQ(audioStrip->decibelText(), "-6.0");
    // The meters measure sound, not the fader: nothing plays.
    EXPECT_EQ(audioStrip->leftMeter().height(), 120);
    EXPECT_EQ(audioStrip->leftMeter().filledHeight(), 0);
    EXPECT_EQ(audioStrip->rightMeter().filledHeight(), 0);

    audioStrip->panSlider().setValue(-1000);
    EXPECT_EQ(audioTrack(audio)->pan(), -1.0);

    // Mute: the meters empty, the mixer is silent for the track, the model keeps its volume.
    audioStrip->muteButton().click();
    EXPECT_TRUE(audioTrack(audio)->isMuted());
    EXPECT_EQ(mixerGain(audio), 0.0f);
    EXPECT_EQ(audioTrack(audio)->volume(), 0.5);
    EXPECT_EQ(audioStrip->leftMeter().filledHeight(), 0);
    EXPECT_EQ(audioStrip->meters().accessibleDescription(), "Muted");
    EXPECT_EQ(audioStrip->muteButton().accessibleName(), "Unmute A1");
    // Moving the fader while muted writes the model and keeps the mixer silent.
    audioStrip->fader().setValue(250);
    EXPECT_EQ(audioTrack(audio)->volume(), 0.25);
    EXPECT_EQ(mixerGain(audio), 0.0f);
    audioStrip->muteButton().click();
    EXPECT_FLOAT_EQ(mixerGain(audio), 0.25f);

    audioStrip->soloButton().click();
    EXPECT_TRUE(audioTrack(audio)->isSolo());
    EXPECT_EQ(audioStrip->soloButton().accessibleName(), "Unsolo A1");

    // A video strip sets the sound of the video track's clips: its own mute, not the picture's.
    auto& pictureTrack = *OrvantaAPI::liveTimeline(engine()).videoTracks().front();
    videoStrip->fader().setValue(300);
    EXPECT_EQ(pictureTrack.volume(), 0.3f);
    EXPECT_FLOAT_EQ(mixerGain(video), 0.0f) << "A1 is soloed";
    videoStrip->soloButton().click();
    EXPECT_TRUE(pictureTrack.isSolo());
    EXPECT_FLOAT_EQ(mixerGain(video), 0.3f);
    videoStrip->muteButton().click();
    EXPECT_TRUE(videoStrip->isMuted());
    EXPECT_TRUE(pictureTrack.isSoundMuted());
    EXPECT_FALSE(pictureTrack.isMuted()) << "the picture stays shown";
    EXPECT_EQ(mixerGain(video), 0.0f);
    EXPECT_EQ(audioTrack(audio)->volume(), 0.25);
    // A video strip's move is a step of the one undo history, like an audio strip's.
    ASSERT_TRUE(runEventsUntil([&] {
        return OrvantaApp::EngineServices::undoMenuTitle(engine()) == "Undo Toggle Mute";
    })) << OrvantaApp::EngineServices::undoMenuTitle(engine());
    pressUndo();
    EXPECT_FALSE(pictureTrack.isSoundMuted());
    EXPECT_FALSE(videoStrip->isMuted());
    EXPECT_FLOAT_EQ(mixerGain(video), 0.3f);
}

TEST_F(MixerPageTest, OpeningThePageWritesNothingBack) {
    const auto audio = harness->addTrack(TrackType::audio);
    audioTrack(audio)->setVolume(0.7);
    audioTrack(audio)->setPan(0.3);
    audioTrack(audio)->setMuted(true);
    int writes = 0;
    const auto counting = audioTrack(audio)->changed().connect([&](auto) { ++writes; });
    auto* page = openMixer();
    ASSERT_TRUE(page);
    auto* strip = page->strips().at(0);
    EXPECT_TRUE(strip->isMuted());
    EXPECT_FLOAT_EQ(strip->volume(), 0.7f);
    EXPECT_EQ(strip->fader().value(), 700);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(audioTrack(audio)->volume(), 0.7) << "the stored volume keeps its double precision";
    EXPECT_EQ(mixerGain(audio), 0.0f) << "a muted track stays muted in the mixer";
}

TEST_F(MixerPageTest, MasterMetersShowTheMixAndMuteSilencesIt) {
    const auto track = toneTrack();
    auto* page = openMixer();
    ASSERT_TRUE(page);
    auto* strip = page->strips().at(0);
    engine().transport().play();
    ASSERT_TRUE(masterPeakReaches(*page, [](float peak) { return peak > 0.05f; })) << "the tone reaches the meters";
    const int filled = page->master().leftMeter().filledHeight();
    EXPECT_GT(filled, 0);
    EXPECT_TRUE(runEventsUntil([&] { return strip->levelLeft() > 0.05f; })) << "the track's own meter moves";
    EXPECT_GT(strip->leftMeter().filledHeight(), 0);

    strip->muteButton().click();
    EXPECT_TRUE(masterPeakReaches(*page, [](float peak) { return peak == 0.0f; })) << "muting silences the mix";
    EXPECT_EQ(page->master().leftMeter().filledHeight(), 0);
    EXPECT_TRUE(runEventsUntil([&] { return strip->levelLeft() == 0.0f; })) << "and the track's meter";
    strip->muteButton().click();
    EXPECT_TRUE(masterPeakReaches(*page, [](float peak) { return peak > 0.05f; })) << "unmuting brings it back";

    // The master fader scales the meters only.
    page->master().fader().setValue(0);
    EXPECT_EQ(page->master().leftMeter().filledHeight(), 0);
    EXPECT_EQ(page->master().decibelText(), "-inf");
    EXPECT_NE(page->master().meters().accessibleDescription(), "Left 0 percent, Right 0 percent");
    EXPECT_EQ(audioTrack(track)->volume(), 1.0);
    engine().transport().pause();
}

// A movie with sound placed on V1 only: V1's strip and the master meter move while it plays, V1's mute
// silences both, and paused every meter reads silence whatever the faders say.
TEST_F(MixerPageTest, AMovieOnV1IsHeardThroughV1sStrip) {
    const auto movie = harness->importVideo("tone-movie.mp4", 20, /*withAudio=*/true);
    const auto v1 = harness->addTrack(TrackType::video);
    harness->addClip(v1, Rational(0, 1), Rational(20, 1), movie.id);
    ASSERT_TRUE(runEventsUntil([&] { return engine().playbackRebuildCount() > 0; }));
    auto* page = openMixer();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->strips().size(), 1u);
    auto* strip = page->strips().front();
    EXPECT_EQ(strip->name(), "V1");
    // Paused: silence on every meter, though the fader stands high.
    const int before = page->meterDeliveries();
    ASSERT_TRUE(runEventsUntil([&] { return page->meterDeliveries() > before + 3; }));
    EXPECT_EQ(strip->levelLeft(), 0.0f);
    EXPECT_EQ(strip->leftMeter().filledHeight(), 0);
    EXPECT_EQ(strip->meters().accessibleDescription(), "Left 0 percent, Right 0 percent");

    engine().transport().play();
    ASSERT_TRUE(runEventsUntil([&] { return strip->levelLeft() > 0.05f; })) << "V1's meter moves";
    ASSERT_TRUE(masterPeakReaches(*page, [](float peak) { return peak > 0.05f; })) << "and the master's";
    strip->muteButton().click();
    EXPECT_TRUE(runEventsUntil([&] { return strip->levelLeft() == 0.0f && strip->levelRight() == 0.0f; }));
    EXPECT_TRUE(masterPeakReaches(*page, [](float peak) { return peak == 0.0f; })) << "muting V1 silences the mix";
    engine().transport().pause();
}

// V1's fader at −16 dB is saved with the project and comes back at −16 dB when it is opened again.
TEST_F(MixerPageTest, AVideoStripsFaderIsSavedAndRestored) {
    harness->addTrack(TrackType::video);
    auto* page = openMixer();
    ASSERT_TRUE(page);
    page->strips().front()->fader().setValue(158);  // 20·log10(0.158) = −16.0 dB
    EXPECT_EQ(page->strips().front()->decibelText(), "-16.0");
    const auto project = harness->folder() / "mixed";
    harness->await(engine().projectAPI().save(project));
    OrvantaAPI::liveTimeline(engine()).videoTracks().front()->setVolume(1.0);
    harness->await(engine().projectAPI().load(project));
    window->workspace().switchTo(WorkspaceType::edit);
    page = openMixer();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->strips().size(), 1u);
    EXPECT_EQ(page->strips().front()->decibelText(), "-16.0");
    EXPECT_NEAR(mixerGain(OrvantaAPI::liveTimeline(engine()).videoTracks().front()->id()), 0.158f, 1e-6f);
}

TEST_F(MixerPageTest, TwoPagesMeterAtOnceAndOneClosingLeavesTheOther) {
    toneTrack();
    auto* page = openMixer();
    ASSERT_TRUE(page);
    auto second = std::make_unique<AudioMixerView>(app->context().engine);
    second->resize(450, 400);
    second->show();
    ASSERT_TRUE(second->isMetering());
    EXPECT_EQ(engine().audio().meteringSubscriberCount(), 2u);
    engine().transport().play();
    ASSERT_TRUE(runEventsUntil([&] { return page->meterDeliveries() > 3 && second->meterDeliveries() > 3; }));

    second.reset();
    EXPECT_EQ(engine().audio().meteringSubscriberCount(), 1u);
    const int before = page->meterDeliveries();
    EXPECT_TRUE(runEventsUntil([&] { return page->meterDeliveries() > before + 3; })) << "the first page still meters";

    // Leaving the workspace takes the page's subscription with it.
    window->workspace().switchTo(WorkspaceType::edit);
    settle();
    EXPECT_EQ(engine().audio().meteringSubscriberCount(), 0u);
    engine().transport().pause();
}

}  // namespace
