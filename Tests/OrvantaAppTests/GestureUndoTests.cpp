// Gestures of the colour page and the mixer page are steps of the one undo history: one step per drag,
// named after the gesture, and Ctrl+Z takes back exactly the last one.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include "OrvantaAPI/Facades/ColorGradingAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/Color/ColorGradingView.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/Mixer/AudioMixerView.h"
#include "OrvantaApp/Mixer/MixerChannelStrip.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "PanelTestSupport.h"
#include "TimelineKit/AudioTrackModel.h"

namespace {

using namespace OrvantaAppTesting;
using namespace OrvantaApp;
using CoreMediaPlus::TrackType;
using Platform::Core::Uuid;

class GestureUndoTest : public PanelTest {
protected:
    std::size_t steps() { return engine().undoCoordinator().undoSteps().size(); }
    /// What the Edit menu's Undo item reads.
    QString undoTitle() { return QString::fromStdString(EngineServices::undoMenuTitle(engine())); }
    /// Waits until the history holds `count` steps, the newest named `name`.
    void expectSteps(std::size_t count, const char* name) {
        ASSERT_TRUE(runEventsUntil([&] { return steps() == count; })) << name;
        EXPECT_EQ(undoTitle(), QString("Undo ") + name);
    }
    std::shared_ptr<TimelineKit::AudioTrackModel> audioTrack(const Uuid& id) {
        for (const auto& track : OrvantaAPI::liveTimeline(engine()).audioTracks())
            if (track->id() == id) return track;
        return nullptr;
    }
};

TEST_F(GestureUndoTest, AWheelDragAFaderMoveAndAMuteAreUndoneInOrderAndNothingElse) {
    const Uuid clip = selectedClip();
    const Uuid audio = harness->addTrack(TrackType::audio);
    settle();
    const auto before = steps();
    ASSERT_GE(before, 2u);  // the track and clip edits above are older steps that must stay

    // A drag across the gain wheel: many edits, one step.
    window->workspace().switchTo(WorkspaceType::color);
    auto* page = pane<ColorGradingView>("pane.colorGrading");
    ASSERT_NE(page, nullptr);
    auto& pad = page->wheel(2).pad();
    const QPoint centre(pad.width() / 2, pad.height() / 2);
    QTest::mousePress(&pad, Qt::LeftButton, {}, centre);
    for (int dx = 2; dx <= 20; dx += 2) QTest::mouseMove(&pad, centre + QPoint(dx, dx / 2));
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, centre + QPoint(20, 10));
    ASSERT_NO_FATAL_FAILURE(expectSteps(before + 1, "Adjust Gain Wheel"));
    ASSERT_FALSE(engine().colorGrading().storedGrade(clip).empty());

    // A fader drag on the audio track's strip: one step.
    window->workspace().switchTo(WorkspaceType::audio);
    auto* mixer = pane<AudioMixerView>("pane.audioMixer");
    ASSERT_NE(mixer, nullptr);
    ASSERT_EQ(mixer->strips().size(), 2u);
    auto* strip = mixer->strips()[1];
    const double volumeBefore = audioTrack(audio)->volume();
    strip->fader().setSliderDown(true);
    for (int position : {900, 700, 500}) strip->fader().setValue(position);
    strip->fader().setSliderDown(false);
    EXPECT_EQ(audioTrack(audio)->volume(), 0.5);
    ASSERT_NO_FATAL_FAILURE(expectSteps(before + 2, "Change Volume"));

    QTest::mouseClick(&strip->muteButton(), Qt::LeftButton);
    EXPECT_TRUE(audioTrack(audio)->isMuted());
    ASSERT_NO_FATAL_FAILURE(expectSteps(before + 3, "Toggle Mute"));

    // Three Ctrl+Z: the mute, then the fader, then the grade; the edits before stay.
    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_FALSE(audioTrack(audio)->isMuted());
    EXPECT_EQ(audioTrack(audio)->volume(), 0.5);
    EXPECT_FALSE(strip->isMuted());
    EXPECT_EQ(undoTitle(), "Undo Change Volume");

    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_EQ(audioTrack(audio)->volume(), volumeBefore);
    EXPECT_EQ(strip->fader().value(), static_cast<int>(volumeBefore * MixerChannelStrip::sliderSteps));
    EXPECT_FALSE(engine().colorGrading().storedGrade(clip).empty());
    EXPECT_EQ(undoTitle(), "Undo Adjust Gain Wheel");

    ASSERT_NO_FATAL_FAILURE(pressUndo());
    EXPECT_TRUE(engine().colorGrading().storedGrade(clip).empty());
    EXPECT_EQ(steps(), before);
    EXPECT_NE(OrvantaAPI::liveTimeline(engine()).clip(clip), nullptr);
    EXPECT_EQ(OrvantaAPI::liveTimeline(engine()).audioTracks().size(), 1u);
    window->workspace().switchTo(WorkspaceType::color);
    settle();
    EXPECT_EQ(page->values().gain, WheelState{});  // the page shows the grade as it is again

    // Redo repeats the end of the drag.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(runEventsUntil([&] { return !engine().colorGrading().storedGrade(clip).empty(); }));
    settle();
    EXPECT_NE(page->values().gain, WheelState{});
}

TEST_F(GestureUndoTest, AGestureThatChangesNothingAddsNoStep) {
    selectedClip();
    settle();
    window->workspace().switchTo(WorkspaceType::color);
    auto* page = pane<ColorGradingView>("pane.colorGrading");
    ASSERT_NE(page, nullptr);
    const auto start = steps();
    QTest::mouseClick(&page->resetButton(), Qt::LeftButton);  // makes the neutral wheel node: one step
    ASSERT_NO_FATAL_FAILURE(expectSteps(start + 1, "Reset Color Wheels"));
    const auto before = steps();
    QTest::mouseClick(&page->resetButton(), Qt::LeftButton);  // neutral already: nothing to record
    settle();
    EXPECT_EQ(steps(), before);
}

}  // namespace
