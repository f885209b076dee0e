// File ▸ Open Project... of a project file written by hand, through the window on the offscreen platform: a value
// no command would take refuses the whole file with its key path and rule in the status bar, the open work staying;
// an effect value its parameter cannot hold is left out and the window lists it in its load report.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/MainWindowView.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using nlohmann::json;

// One video track with one clip carrying a brightness effect.
constexpr const char* fileText = R"({
  "version": 1, "id": "0A000000-0000-4000-8000-000000000002", "name": "By Hand",
  "createdAt": "2025-03-14T09:26:53Z", "modifiedAt": "2025-03-14T09:26:53Z",
  "settings": {"videoParams": {"width": 1920, "height": 1080, "pixelFormat": "bgra8Unorm", "colorSpace": "rec709"},
               "audioParams": {"sampleRate": 48000, "channelCount": 2, "bitDepth": 32}, "frameRate": [25, 1]},
  "sequences": [{"id": "5E000000-0000-4000-8000-000000000002", "name": "Main", "markers": [], "tracks": [
    {"id": "7A000000-0000-4000-8000-000000000003", "name": "V1", "trackType": "video", "isMuted": false,
     "isLocked": false, "clips": [
      {"id": "C1000000-0000-4000-8000-00000000000C", "sourceAssetID": "B1000000-0000-4000-8000-000000000003",
       "startTime": [0, 1], "sourceIn": [0, 1], "sourceOut": [2, 1], "speed": [1, 1], "isEnabled": true,
       "volume": 1, "opacity": 1, "position": [0, 0], "scale": [1, 1], "rotation": 0,
       "effects": [{"id": "EF000000-0000-4000-8000-000000000002", "effectID": "builtin.brightness",
                    "name": "Brightness", "isEnabled": true, "keyframes": {},
                    "parameters": {"brightness": {"float": {"_0": 0.25}}}}]}]}]}],
  "bin": {"name": "Media", "items": [], "subfolders": []},
  "metadata": {"author": "", "description": "", "tags": [], "customFields": {}}
})";

class OpenProjectTest : public OrvantaAppTesting::AppTest {
protected:
    OrvantaApp::MainWindowView& window() {
        if (!main) {
            main = &app->openMainWindow();
            QApplication::setActiveWindow(main);
            EXPECT_TRUE(QTest::qWaitForWindowExposed(main));
            EXPECT_TRUE(OrvantaAppTesting::processUntil([this] { return app->engine().handlersRegistered(); }));
        }
        return *main;
    }

    /// Writes the file with the value at `pointer` set to the JSON text `value` and opens it from the File menu;
    /// returns the status bar's message once the open has ended.
    QString open(const std::string& name, const std::string& pointer, const std::string& value) {
        json document = json::parse(fileText);
        document[json::json_pointer(pointer)] = json::parse(value);
        chosenFolder = folder / name;
        std::filesystem::create_directories(*chosenFolder);
        TestSupport::writeFile(*chosenFolder / "project.json", document.dump(2));
        auto& w = window();
        w.statusBar()->clearMessage();
        w.menus().action("File", "Open Project...")->trigger();
        EXPECT_TRUE(OrvantaAppTesting::processUntil([&] { return !w.statusBar()->currentMessage().isEmpty(); }));
        return w.statusBar()->currentMessage();
    }

    OrvantaApp::MainWindowView* main = nullptr;
};

TEST_F(OpenProjectTest, AFileHoldingWhatNoCommandTakesIsRefusedWithItsKeyPath) {
    auto& timeline = app->engine().timeline();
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
    EXPECT_EQ(app->engine().timeline().allClips().size(), 1u);
    auto& w = window();
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] {
        auto* report = w.findChild<QDialog*>("loadReport");
        return report && report->isVisible();
    }));
    auto* list = w.findChild<QListWidget*>("loadReportList");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text().toStdString(),
              "sequences[0].tracks[0].clips[0].effects[0].parameters.brightness left out: Parameter \"brightness\" "
              "of Brightness takes a float, not a color");
}

}  // namespace
