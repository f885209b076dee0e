// File ▸ Open Project... of a project file written by hand, through the window on the offscreen platform: a value
// no command would take refuses the whole file with its key path and rule in the status bar, the open work staying;
// an effect value its parameter cannot hold is left out and the window lists it in its load report, with the media
// the project names that is not there.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include "AppTestSupport.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/MainWindowView.h"
#include "Support/HandWrittenProject.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

class OpenProjectTest : public OrvantaAppTesting::AppTest {
protected:
    /// Writes the file with the value at `pointer` set to the JSON text `value` and opens it from the File menu;
    /// returns the status bar's message once the open has ended.
    QString open(const std::string& name, const std::string& pointer, const std::string& value) {
        chosenFolder = folder / name;
        std::filesystem::create_directories(*chosenFolder);
        TestSupport::writeFile(*chosenFolder / "project.json",
                               TestSupport::handWrittenProjectWith(pointer, value).dump(2));
        auto& w = window();
        w.statusBar()->clearMessage();
        w.menus().action("File", "Open Project...")->trigger();
        EXPECT_TRUE(OrvantaAppTesting::processUntil([&] { return !w.statusBar()->currentMessage().isEmpty(); }));
        return w.statusBar()->currentMessage();
    }
};

TEST_F(OpenProjectTest, AFileHoldingWhatNoCommandTakesIsRefusedWithItsKeyPath) {
    auto& timeline = OrvantaAPI::liveTimeline(app->engine());
    ASSERT_TRUE(timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video));
    saveAnswer = OrvantaApp::SaveChangesAnswer::dontSave;
    const auto message = open("Speedless", "/sequences/0/tracks/0/clips/0/speed", "[0, 1]");
    EXPECT_EQ(message.toStdString(), "Open failed: sequences[0].tracks[0].clips[0].speed: Speed must be positive");
    EXPECT_EQ(timeline.videoTracks().size(), 1u);
    EXPECT_TRUE(timeline.allClips().empty());
    EXPECT_EQ(window().findChild<QDialog*>("loadReport"), nullptr);
}

TEST_F(OpenProjectTest, WhatALoadLeftOutIsListedInTheLoadReport) {
    const auto message = open("Coloured", "/sequences/0/tracks/0/clips/0/effects/0/parameters/brightness",
                              R"({"color": {"r": 1, "g": 0, "b": 0, "a": 1}})");
    EXPECT_TRUE(message.startsWith("Opened ")) << message.toStdString();
    EXPECT_EQ(OrvantaAPI::liveTimeline(app->engine()).allClips().size(), 2u);
    auto& w = window();
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] {
        auto* report = w.findChild<QDialog*>("loadReport");
        return report && report->isVisible();
    }));
    auto* list = w.findChild<QListWidget*>("loadReportList");
    ASSERT_NE(list, nullptr);
    // What was left out, then the two media files the project names that are not there.
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text().toStdString(),
              "sequences[0].tracks[0].clips[0].effects[0].parameters.brightness left out: Parameter \"brightness\" "
              "of Brightness takes a float, not a color");
    EXPECT_TRUE(list->item(1)->text().startsWith("Media not found: a.mov"));
}

}  // namespace
