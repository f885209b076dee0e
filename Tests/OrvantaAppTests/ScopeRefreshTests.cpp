// The scopes panel in the real main window follows the picture at the playhead, not every edit: with a
// generated clip (every frame its own grey) under the playhead and the scopes showing, edits away from the
// playhead hand the viewer the picture it already shows and leave the scopes' analysis alone, while an edit
// that changes the picture there has it analysed once.
#include <gtest/gtest.h>

#include <QTest>

#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Scopes/ScopeView.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "OrvantaApp/Viewer/ViewerView.h"
#include "OrvantaApp/WorkspaceLayout.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"
#include "WindowTestSupport.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using OrvantaAppTesting::runEventsUntil;
using Platform::Core::Uuid;

namespace {

class ScopeRefreshTest : public OrvantaAppTesting::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        // A full-HD window on the colour page, where the scopes show beside the viewer.
        window->resize(1920, 1080);
        window->workspace().switchTo(WorkspaceType::color);
        ASSERT_TRUE(runEventsUntil([&] {
            scopes = window->findChild<ScopeView*>("pane.scopes");
            return scopes && scopes->isVisible();
        }));
        viewer = window->findChild<ViewerView*>("pane.viewer");
        ASSERT_NE(viewer, nullptr);
    }
    RenderEngine::ScopeDataProvider& provider() { return engine().scopeDataProvider(); }

    // Runs `edit`, then waits until the program player it makes is in place, the viewer has taken a picture
    // since and the scopes have dealt with it (the paused player before it hands out no frame).
    void editAndSettle(const std::function<void()>& edit) {
        const auto players = engine().playbackRebuildCount();
        const auto presented = viewer->programSurface()->presentedCount();
        edit();
        EXPECT_TRUE(runEventsUntil([&] {
            return engine().playbackRebuildCount() > players && !engine().playbackRebuildPending() &&
                   viewer->programSurface()->presentedCount() > presented && provider().isCaughtUp();
        }));
    }

    ViewerView* viewer = nullptr;
    ScopeView* scopes = nullptr;
};

}  // namespace

TEST_F(ScopeRefreshTest, OnlyAnEditThatChangesThePictureAtThePlayheadIsAnalysedAgain) {
    // Every frame of the clip is a grey of its own.
    const auto asset =
        harness->importFiles({TestSupport::makeDistinctGreysVideo(harness->folder() / "greys.mp4")}).front();
    const Uuid track = harness->addTrack(TrackType::video);
    const Uuid clip = harness->addClip(track, Rational(0, 1), Rational(3, 1), asset.id);
    harness->seek(Rational(1, 1));
    ASSERT_TRUE(runEventsUntil([&] {
        return viewer->programSurface() && viewer->programSurface()->presentedFrame() &&
               !engine().playbackRebuildPending() && provider().pixels(RenderEngine::ScopeType::waveform) &&
               provider().isCaughtUp() && !scopes->display()->image().isNull();
    }));
    const auto shownWaveform = *provider().pixels(RenderEngine::ScopeType::waveform);
    const auto unchanged = provider().unchangedCount();

    // Away from the playhead at 1 s: a clip added at 10 s; a marker (no new player) and a trim of that clip.
    const auto analyses = provider().analysisCount();
    Uuid far;
    editAndSettle(
        [&] { far = *timeline().requestAddClip(asset.id, track, Rational(10, 1), Rational(0, 1), Rational(2, 1)); });
    EXPECT_EQ(provider().analysisCount(), analyses) << "a clip added far from the playhead";
    editAndSettle([&] {
        timeline().requestAddMarker("far", Rational(20, 1), TimelineKit::MarkerType::standard,
                                    TimelineKit::TimelineMarker::Color::blue, "");
        ASSERT_TRUE(timeline().requestClipResize(far, CoreMediaPlus::TrimEdge::trailing, Rational(11, 1)));
    });
    EXPECT_EQ(provider().analysisCount(), analyses) << "a marker, a clip trimmed far from the playhead";
    EXPECT_GE(provider().unchangedCount(), unchanged + 2) << "each new player's picture was looked at";
    EXPECT_EQ(*provider().pixels(RenderEngine::ScopeType::waveform), shownWaveform);

    // Under the playhead: the clip a frame later shows frame 23 instead of 24 there. Frames that came late
    // from the edits above would count here too.
    ASSERT_TRUE(timeline().requestClipMove(clip, track, Rational(1, 24)));
    ASSERT_TRUE(runEventsUntil([&] {
        return !engine().playbackRebuildPending() && provider().isCaughtUp() &&
               *provider().pixels(RenderEngine::ScopeType::waveform) != shownWaveform;
    }));
    EXPECT_EQ(provider().analysisCount(), analyses + 1);
}
