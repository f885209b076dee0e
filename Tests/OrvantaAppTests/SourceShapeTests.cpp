// The source viewer shows a file as it was shot: a portrait phone recording upright, pixels that are not square
// at their shown width. The picture's place on the surface has the shape of the picture ffmpeg shows.
#include <gtest/gtest.h>

#include "EngineHarness.h"
#include "OrvantaApp/Viewer/SourceSurfaceView.h"
#include "Support/ShotMedia.h"
#include "Support/TempDir.h"

namespace {

using OrvantaAppTesting::runEventsUntil;
using TestSupport::ShotOptions;

TEST(SourceShape, TheSourceSurfaceDrawsThePictureAtItsShownShape) {
    OrvantaAppTesting::EngineHarness harness;  // installs the GUI thread as the main executor
    TestSupport::TempDir dir;
    struct Case {
        const char* name;
        ShotOptions shot;
        double shownAspect;  // width over height as shown
    } cases[] = {
        {"turned a quarter", {.frames = 2, .turn = ShotOptions::Turn::rotateTag, .degrees = 90}, 360.0 / 640},
        {"720x480 at 10:11",
         {.width = 720, .height = 480, .frames = 2, .sampleAspect = "10/11"},
         720.0 * 10 / 11 / 480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto movie = TestSupport::makeShot(dir / (std::string(c.name) + ".mp4"), c.shot);
        OrvantaApp::SourceSurfaceView surface(movie);
        surface.resize(800, 600);
        surface.setVisible(true);
        ASSERT_TRUE(runEventsUntil([&] { return surface.presentedFrame().has_value(); }));
        const QRectF placed = surface.pictureRect();
        ASSERT_GT(placed.height(), 0);
        EXPECT_NEAR(placed.width() / placed.height(), c.shownAspect, 0.01);
    }
}

}  // namespace
