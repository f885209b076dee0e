// File ▸ Import and File ▸ Export through the window on the offscreen platform, with a stub file chooser:
// an FCPXML file's cut loads into the timeline as one undo step and what it left out is listed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QStatusBar>
#include <QTest>

#include "AppTestSupport.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/MainWindowView.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using CoreMediaPlus::Rational;
using OrvantaApp::MainWindowView;

// Menu items are found by their visible text and triggered as QActions, so each test runs the path
// a click would take. The window, the timeline, `folder` and `chosenFile` are inherited from the
// base fixture.
class InterchangeMenuTest : public OrvantaAppTesting::AppTest {
protected:
    /// The item of File ▸ `submenu` titled `title`.
    QAction* fileItem(const QString& submenu, const QString& title) {
        // A missing entry, an entry without a submenu and an unmatched title all give null.
        auto* entry = window().menus().action("File", submenu);
        if (!entry || !entry->menu()) return nullptr;
        // The match is exact: the titles end in the single character U+2026, and three full stops
        // would not match.
        for (auto* item : entry->menu()->actions())
            if (item->text() == title) return item;
        return nullptr;
    }
};

// Two clips of one asset and a title. The asset's path names no real file, so the import has
// missing media to report, and the title gives it something to leave out. The second clip's source
// rate of 50 against the sequence's 25 frames per second yields a speed other than 1.
const char* const generatedCut = R"(<?xml version="1.0" encoding="UTF-8"?>
<fcpxml version="1.11">
  <resources>
    <format id="r1" frameDuration="1/25s" width="1920" height="1080"/>
    <asset id="r2" name="shot.mov" src="file:///nowhere/shot.mov" hasVideo="1" hasAudio="1"/>
  </resources>
  <library><event name="E"><project name="Cut"><sequence format="r1"><spine>
    <asset-clip ref="r2" offset="0s" start="1s" duration="2s"/>
    <asset-clip ref="r2" offset="2s" start="5s" duration="1s"><conform-rate srcFrameRate="50"/></asset-clip>
    <title name="Lower Third" offset="3s" duration="1s"/>
  </spine></sequence></project></event></library>
</fcpxml>
)";

TEST_F(InterchangeMenuTest, ImportFCPXMLLoadsTheCutUndoesInOneStepAndListsWhatItLeftOut) {
    auto& w = window();
    auto* importFCPXML = fileItem("Import", "FCPXML\u2026");
    ASSERT_NE(importFCPXML, nullptr);
    EXPECT_NE(fileItem("Import", "EDL\u2026"), nullptr);
    EXPECT_NE(fileItem("Export", "EDL\u2026"), nullptr);
    EXPECT_NE(fileItem("Export", "FCPXML\u2026"), nullptr);

    // The stub chooser answers with this path, so it has to be set before the item is triggered.
    chosenFile = folder / "cut.fcpxml";
    TestSupport::writeFile(*chosenFile, generatedCut);
    importFCPXML->trigger();
    // The clips may arrive after trigger() returns, so the test polls. It asserts because the
    // lines below index into the tracks and clips.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().allClips().size() == 2; }));
    ASSERT_EQ(timeline().videoTracks().size(), 1u);
    const auto clips = timeline().clipsOnTrack(timeline().videoTracks().front()->id());
    // Taken from the second asset-clip: offset 2s, duration 1s.
    EXPECT_EQ(clips[1]->startTime(), Rational(2, 1));
    EXPECT_EQ(clips[1]->duration(), Rational(1, 1));
    // 25 sequence frames over 50 source frames per second gives 0.5.
    EXPECT_EQ(clips[1]->speed(), 0.5);

    // The import's report is a list in a window of its own, not only a log line.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] {
        // Looked up again on every poll, since the dialog may not exist yet.
        auto* report = w.findChild<QDialog*>("importReport");
        return report && report->isVisible();
    }));
    auto* list = w.findChild<QListWidget*>("importReportList");
    ASSERT_NE(list, nullptr);
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    EXPECT_TRUE(lines.contains("1 title not imported")) << lines.join(" | ").toStdString();
    // Two clips use shot.mov, yet the missing file is listed once. filter() matches substrings, so
    // the line may carry more text, whereas the title line above must match whole.
    EXPECT_TRUE(lines.filter("Media not found: shot.mov").size() == 1) << lines.join(" | ").toStdString();
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Imported cut.fcpxml"))
        << w.statusBar()->currentMessage().toStdString();

    // The report window is visible now, and Qt matches shortcuts against the active window, so the
    // main window is activated before Ctrl+Z.
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().allClips().empty(); }));
    // The same single undo also removes the video track that the import made.
    EXPECT_TRUE(timeline().videoTracks().empty());
}

TEST_F(InterchangeMenuTest, ExportsAfterAnImportOfMediaNotOnThisDiskNameItAsTheImportDid) {
    window();
    chosenFile = folder / "cut.fcpxml";
    TestSupport::writeFile(*chosenFile, generatedCut);
    fileItem("Import", "FCPXML\u2026")->trigger();
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().allClips().size() == 2; }));

    chosenFile = folder / "conform.fcpxml";
    fileItem("Export", "FCPXML\u2026")->trigger();
    // Read without polling: the export has written the file by the time trigger() returns.
    const std::string document = TestSupport::readFile(*chosenFile);
    EXPECT_NE(document.find("<asset id=\"r2\" name=\"shot.mov\" src=\"file:///nowhere/shot.mov\""), std::string::npos)
        << document;

    chosenFile = folder / "conform.edl";
    fileItem("Export", "EDL\u2026")->trigger();
    const std::string list = TestSupport::readFile(*chosenFile);
    // The first clip starts at source 1s and runs 2s, so the source goes from 00:00:01:00 to
    // 00:00:03:00 and the record side from 0 to 00:00:02:00. The reel is the media name without
    // its extension.
    EXPECT_NE(list.find("001  shot     V     C    00:00:01:00 00:00:03:00 00:00:00:00 00:00:02:00\n"
                        "* FROM CLIP NAME: shot.mov\n"
                        "* SOURCE FILE: /nowhere/shot.mov\n"),
              std::string::npos)
        << list;
}

TEST_F(InterchangeMenuTest, ExportWritesTheChosenFileAndACancelledChooserDoesNothing) {
    auto& w = window();
    const auto track = timeline().requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(track);
    ASSERT_TRUE(timeline().requestAddClip(Platform::Core::Uuid::random(), *track, Rational(0, 1), Rational(0, 1),
                                          Rational(2, 1)));
    // An empty optional is the stub's form of a cancelled chooser.
    chosenFile.reset();
    fileItem("Export", "EDL\u2026")->trigger();
    // The folder may hold other files, so it is enough that cut.edl is absent.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()) || !std::filesystem::exists(folder / "cut.edl"));

    chosenFile = folder / "cut.edl";
    fileItem("Export", "EDL\u2026")->trigger();
    const std::string list = TestSupport::readFile(*chosenFile);
    // The title is the chosen file's name without its extension.
    EXPECT_NE(list.find("TITLE: cut\n"), std::string::npos) << list;
    EXPECT_NE(list.find("00:00:00:00 00:00:02:00"), std::string::npos) << list;
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Exported cut.edl"));

    // The parent folder does not exist, so the file cannot be opened for writing and the status
    // bar has to report it.
    chosenFile = folder / "missing-folder" / "cut.fcpxml";
    fileItem("Export", "FCPXML\u2026")->trigger();
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("FCPXML export failed"))
        << w.statusBar()->currentMessage().toStdString();
}

}  // namespace
