/*
 * Drives the main window with clicks, key presses and menu items, and checks the workspace
 * layouts, the tools, the timeline, saving and opening, and detached panels. Tests build tracks
 * and clips directly in the timeline and move the playhead with a coroutine, then act through the
 * window. Edits and file work may finish on a later turn of the event loop, so tests poll for them
 * with processUntil, while changes to the window's own state are mostly read at once. The folder
 * chooser's answer is a fixture value that has to be set before the item that asks for it is
 * triggered.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QSettings>
#include <QToolButton>

#include "AppTestSupport.h"
#include "EngineHarness.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/KeyboardEventHandler.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaApp/MainWindowView.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;

namespace {

// Panels are built once and kept: a pane is in the layout while it is shown.
bool hasPane(QWidget& window, const char* name) {
    // isVisibleTo asks whether the pane would show if the window did, so the answer depends on
    // what is hidden inside the window and not on the window being on screen.
    auto* pane = window.findChild<QWidget*>(name);
    return pane != nullptr && pane->isVisibleTo(&window);
}

// The result follows the order of this list, not the position on screen, so expected lists have to
// name panes in the same order. A pane missing from the list goes unnoticed by the layout tests.
std::vector<std::string> panes(QWidget& window) {
    static const char* const all[] = {
        "pane.sidebar",    "pane.mediaBrowser",    "pane.effectsBrowser", "pane.viewer", "pane.transportBar",
        "pane.inspector",  "pane.timelineToolbar", "pane.timeline",       "pane.scopes", "pane.colorGrading",
        "pane.audioMixer", "pane.nodeEditor",      "pane.deliver"};
    std::vector<std::string> present;
    for (const char* name : all) {
        if (hasPane(window, name)) present.emplace_back(name);
    }
    return present;
}

class MainWindowTest : public OrvantaAppTesting::AppTest {
protected:
    Platform::Core::Uuid addTrack(CoreMediaPlus::TrackType type) {
        return OrvantaAppTesting::appendTrack(timeline(), type);
    }
    Platform::Core::Uuid addClip(const Platform::Core::Uuid& track, Rational start, Rational length) {
        return OrvantaAppTesting::appendClip(timeline(), track, start, length);
    }
    // Returns once the playhead has arrived, so the edit that follows is made at `time`.
    void seek(Rational time) {
        bool done = false;
        // The lambda captures nothing and takes what it needs as parameters, because a coroutine
        // keeps its parameters in its own frame but not the captures of the lambda. `done` is
        // passed by reference and is set once the seek has completed.
        auto task = [](ViewerKit::TransportController& transport, Rational at, bool& flag) -> Platform::Core::Task<> {
            co_await transport.seek(at);
            flag = true;
        };
        Platform::Core::spawn(Platform::Core::mainExecutor(), task(app->engine().transport(), time, done));
        // Processing events here is what lets the main executor run the task. A failed assertion
        // leaves this helper only, not the test that called it.
        ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return done; }));
    }
    // Triggers the item itself, so it tests the menu command without its key. The title has to
    // match what the menu lookup expects, including the dots at its end.
    void trigger(const char* menu, const char* title) {
        auto* item = window().menus().action(menu, title);
        ASSERT_NE(item, nullptr) << menu << " / " << title;
        item->trigger();
    }
};

}  // namespace

TEST_F(MainWindowTest, OpensInEditWithTheEditLayoutAtLeast1200By700) {
    auto& w = window();
    EXPECT_GE(w.minimumWidth(), 1200);
    EXPECT_GE(w.minimumHeight(), 700);
    EXPECT_GE(w.width(), 1200);
    EXPECT_GE(w.height(), 700);
    EXPECT_EQ(w.workspace().currentWorkspace(), WorkspaceType::edit);
    EXPECT_TRUE(w.tabBar().tab(WorkspaceType::edit)->isChecked());
    // The tab's tool tip and description spell out the key that the shortcut table gives the
    // workspace.
    EXPECT_EQ(w.tabBar().tab(WorkspaceType::color)->toolTip(), "Color (Shift+2)");
    EXPECT_EQ(w.tabBar().tab(WorkspaceType::deliver)->accessibleDescription(),
              "Switch to the Deliver workspace. Shortcut: Shift+5");
    EXPECT_EQ(w.selectedTool(), EditingTool::selection);
    // The inspector is not among them: Edit starts with it closed.
    EXPECT_EQ(panes(w), (std::vector<std::string>{"pane.sidebar", "pane.mediaBrowser", "pane.viewer",
                                                  "pane.transportBar", "pane.timelineToolbar", "pane.timeline"}));
    EXPECT_EQ(app->engine().project().name, "Untitled");
    // The first window makes one start request; a second window makes it two, as a later test
    // shows.
    EXPECT_EQ(app->serverStartRequests(), 1);
}

TEST_F(MainWindowTest, EachTabInstallsItsWorkspaceLayout) {
    using V = std::vector<std::string>;
    // Edit comes last because the window opens in it: by then the click is a real switch back from
    // another workspace.
    const std::pair<WorkspaceType, V> expected[] = {
        {WorkspaceType::color, V{"pane.viewer", "pane.transportBar", "pane.timelineToolbar", "pane.timeline",
                                 "pane.scopes", "pane.colorGrading"}},
        {WorkspaceType::audio,
         V{"pane.viewer", "pane.transportBar", "pane.timelineToolbar", "pane.timeline", "pane.audioMixer"}},
        {WorkspaceType::effects, V{"pane.sidebar", "pane.effectsBrowser", "pane.viewer", "pane.transportBar",
                                   "pane.inspector", "pane.timelineToolbar", "pane.timeline", "pane.nodeEditor"}},
        {WorkspaceType::deliver, V{"pane.viewer", "pane.transportBar", "pane.deliver"}},
        {WorkspaceType::edit, V{"pane.sidebar", "pane.mediaBrowser", "pane.viewer", "pane.transportBar",
                                "pane.timelineToolbar", "pane.timeline"}},
    };
    auto& w = window();
    for (const auto& [type, present] : expected) {
        SCOPED_TRACE(std::string(rawValue(type)));
        QTest::mouseClick(w.tabBar().tab(type), Qt::LeftButton);
        EXPECT_EQ(w.workspace().currentWorkspace(), type);
        EXPECT_TRUE(w.tabBar().tab(type)->isChecked());
        // The whole list is compared, so a pane left over from the previous workspace fails the
        // test as well as a missing one.
        EXPECT_EQ(panes(w), present);
    }
}

TEST_F(MainWindowTest, AnInspectorOpenedInEditIsThereAgainAfterAVisitToColor) {
    auto& w = window();
    // Found by object name, so the test does not depend on the action's text.
    auto* toggle = w.findChild<QAction*>("toggleInspector");
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    EXPECT_TRUE(hasPane(w, "pane.inspector"));
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::color), Qt::LeftButton);
    // Color has no inspector, even though it is open in Edit.
    EXPECT_FALSE(hasPane(w, "pane.inspector"));
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::edit), Qt::LeftButton);
    EXPECT_TRUE(hasPane(w, "pane.inspector"));
    // The closed state has to be remembered in the same way, this time across a visit to Deliver.
    toggle->trigger();
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::deliver), Qt::LeftButton);
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::edit), Qt::LeftButton);
    EXPECT_FALSE(hasPane(w, "pane.inspector"));
    // The sidebar choice survives a switch to the current workspace; entering Effects selects Effects.
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::effects), Qt::LeftButton);
    EXPECT_EQ(w.sidebarTab(), SidebarTab::effects);
    // Entering Effects has just selected the Effects tab. Choosing Media and clicking the current
    // workspace again shows whether that click counts as entering it.
    w.setSidebarTab(SidebarTab::media);
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::effects), Qt::LeftButton);
    EXPECT_EQ(w.sidebarTab(), SidebarTab::media);
}

TEST_F(MainWindowTest, KeysSplitSwitchToolAndWorkspace) {
    auto& w = window();
    const auto v1 = addTrack(CoreMediaPlus::TrackType::video);
    const auto clip = addClip(v1, Rational(0, 1), Rational(4, 1));
    // The middle of the clip, which runs from 0 to 4, so the blade has something to cut.
    seek(Rational(2, 1));
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().clipsOnTrack(v1).size() == 2u; }));
    // The left part keeps the original clip's ID, and its source now ends at the cut: 2 instead of
    // 4.
    EXPECT_EQ(timeline().clip(clip)->sourceOut(), Rational(2, 1));

    // B alone selects the tool, while B with Ctrl made the cut above.
    QTest::keyClick(&w, Qt::Key_B);
    EXPECT_EQ(w.selectedTool(), EditingTool::blade);
    QTest::keyClick(&w, Qt::Key_3, Qt::ShiftModifier);
    EXPECT_EQ(w.workspace().currentWorkspace(), WorkspaceType::audio);
    QTest::keyClick(&w, Qt::Key_NumberSign, Qt::ShiftModifier);  // Shift+3 as a US layout reports it
    EXPECT_EQ(w.workspace().currentWorkspace(), WorkspaceType::audio);
    // The exclamation mark is Shift+1 on a US layout. Unlike the number sign before it, which
    // names the workspace already shown, it has to cause a switch.
    QTest::keyClick(&w, Qt::Key_Exclam, Qt::ShiftModifier);
    EXPECT_EQ(w.workspace().currentWorkspace(), WorkspaceType::edit);
}

// The sidebar and inspector keys, which the key handler leaves to the window, show and hide their panes, and
// follow the preset.
TEST_F(MainWindowTest, TheSidebarAndInspectorKeysToggleTheirPanes) {
    auto& w = window();
    // Both starting states are asserted, since a toggle proves nothing without knowing where it
    // began.
    ASSERT_TRUE(hasPane(w, "pane.sidebar"));
    ASSERT_FALSE(hasPane(w, "pane.inspector"));
    QTest::keyClick(&w, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(
        OrvantaAppTesting::processUntil([&] { return !hasPane(w, "pane.sidebar") && hasPane(w, "pane.inspector"); }));
    // This preset moves the sidebar key from Ctrl+Alt+S to Ctrl+0. The sidebar is hidden at this
    // point, so the new key has to bring it back.
    app->context().shortcuts->applyPreset(NLEPreset::finalCutPro);
    QTest::keyClick(&w, Qt::Key_0, Qt::ControlModifier);
    EXPECT_TRUE(OrvantaAppTesting::processUntil([&] { return hasPane(w, "pane.sidebar"); }));
}

// The menus show the shortcut table's keys and follow it when Settings changes it; a key the table gives an
// action that the menu bar performs (Add Video Track) works through its menu item.
TEST_F(MainWindowTest, MenuKeysComeFromTheShortcutTableAndFollowItsChanges) {
    QSettings store(QString::fromStdString((folder / "shortcuts.ini").string()), QSettings::IniFormat);
    // Modifiers 5 is 1 (Ctrl) + 4 (Alt). The first entry replaces the preset's M for Add Marker;
    // the second gives Add Video Track a key that no preset has.
    store.setValue(KeyboardShortcutManager::customShortcutsKey,
                   QByteArray(R"({"mark.addMarker":{"key":"u","modifiers":5},"timeline.addVideoTrack":)"
                              R"({"key":"t","modifiers":5}})"));
    KeyboardShortcutManager shortcuts(store);
    // Set before the first call to window(), so that the menus are built from this table.
    app->context().shortcuts = &shortcuts;
    auto& w = window();
    const auto menuKey = [&](const char* menu, const char* title) {
        auto* item = w.menus().action(menu, title);
        // A missing item gives Key_unknown, which stays distinct from the empty sequence of an
        // item without a key, expected further down.
        return item ? item->shortcut() : QKeySequence(Qt::Key_unknown);
    };
    const auto markers = [&] { return timeline().markerManager().markers().size(); };
    EXPECT_EQ(menuKey("Mark", "Add Marker"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_U));
    EXPECT_EQ(menuKey("Timeline", "Add Video Track"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));

    // M was the preset's key for Add Marker and the override has taken its place. It is pressed
    // first, so the count of 1 has to come from Ctrl+Alt+U.
    QTest::keyClick(&w, Qt::Key_M);
    QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return markers() == 1; }));
    QTest::keyClick(&w, Qt::Key_T, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().videoTracks().size() == 1u; }));

    // Reset to the preset's key: the menu shows it at once and the old key does nothing.
    shortcuts.resetShortcut(ActionID::addMarker);
    EXPECT_EQ(menuKey("Mark", "Add Marker"), QKeySequence(Qt::Key_M));
    // Moves the playhead, so the second marker is set at another time than the first.
    seek(Rational(1, 1));
    // The order is turned round: the old override comes first and should do nothing, and M brings
    // the count from 1 to 2.
    QTest::keyClick(&w, Qt::Key_U, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(&w, Qt::Key_M);
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return markers() == 2; }));

    // Another preset: Blade moves to Ctrl+K; Ctrl+S stays Save's (declared first), so the snapping item that the
    // preset also gives it shows no key rather than two items sharing one.
    shortcuts.applyPreset(NLEPreset::premierePro);
    EXPECT_EQ(menuKey("Clip", "Blade"), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_EQ(menuKey("File", "Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(menuKey("Timeline", "Toggle Snapping"), QKeySequence());
    // Changing the preset only changed keys; no command ran along the way.
    EXPECT_EQ(markers(), 2u);
}

TEST_F(MainWindowTest, ATextEntryReceivesSpaceAndLetters) {
    auto& w = window();
    // Parented to the central widget, which places it inside the main window and owns it.
    auto* field = new QLineEdit(w.centralWidget());
    field->show();
    field->setFocus();
    // Focus may arrive only once events are processed, and keys sent earlier would not test a
    // focused field.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return field->hasFocus(); }));
    // Each of these characters is a shortcut as well: B for the blade, Space for playback and T
    // for trim. The text has to arrive whole, with the tool and the transport left as they were.
    QTest::keyClicks(field, "b t");
    EXPECT_EQ(field->text(), "b t");
    EXPECT_EQ(w.selectedTool(), EditingTool::selection);
    EXPECT_FALSE(app->engine().transport().isPlaying());
}

TEST_F(MainWindowTest, KeysActOnlyOnTheirOwnWindow) {
    auto& a = window();
    auto& b = app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&b));
    EXPECT_EQ(app->serverStartRequests(), 2);
    // The new window is made active before the key is sent, so that it is the one expected to
    // react.
    QApplication::setActiveWindow(&b);
    QTest::keyClick(&b, Qt::Key_T);
    EXPECT_EQ(b.selectedTool(), EditingTool::trim);
    EXPECT_EQ(a.selectedTool(), EditingTool::selection);
    // Called directly instead of through a tab, as only the separation matters here: each window
    // has its own workspace and its own tool.
    b.workspace().switchTo(WorkspaceType::deliver);
    EXPECT_EQ(a.workspace().currentWorkspace(), WorkspaceType::edit);
}

TEST_F(MainWindowTest, BladeSplitsOnlyTheFirstVideoTrackAndBladeAllEveryTrack) {
    window();
    const auto v1 = addTrack(CoreMediaPlus::TrackType::video);
    const auto v2 = addTrack(CoreMediaPlus::TrackType::video);
    const auto a1 = addTrack(CoreMediaPlus::TrackType::audio);
    // The same clip, 0 to 4, on all three tracks, so only the command decides which of them are
    // cut.
    for (auto track : {v1, v2, a1}) addClip(track, Rational(0, 1), Rational(4, 1));
    seek(Rational(1, 1));
    trigger("Clip", "Blade");
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().clipsOnTrack(v1).size() == 2u; }));
    // Read after the first track has changed, so the other two are compared once the edit is done.
    EXPECT_EQ(timeline().clipsOnTrack(v2).size(), 1u);
    EXPECT_EQ(timeline().clipsOnTrack(a1).size(), 1u);
    // On the first track 3 lies inside the right piece (1 to 4); on the others it lies inside the
    // uncut clip. Blade All therefore adds one clip to each track: 3, 2 and 2.
    seek(Rational(3, 1));
    trigger("Clip", "Blade All");
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().clipsOnTrack(v1).size() == 3u; }));
    EXPECT_EQ(timeline().clipsOnTrack(v2).size(), 2u);
    EXPECT_EQ(timeline().clipsOnTrack(a1).size(), 2u);
}

TEST_F(MainWindowTest, SelectAllThenRippleDeleteEmptiesVideoAndAudioTracks) {
    window();
    const auto v1 = addTrack(CoreMediaPlus::TrackType::video);
    const auto a1 = addTrack(CoreMediaPlus::TrackType::audio);
    addClip(v1, Rational(0, 1), Rational(2, 1));
    addClip(v1, Rational(2, 1), Rational(2, 1));
    // Overlaps both video clips in time, so the selection covers clips that do not line up across
    // tracks.
    addClip(a1, Rational(1, 1), Rational(2, 1));
    trigger("Edit", "Select All");
    EXPECT_EQ(timeline().selection().selectedClipIDs.size(), 3u);
    trigger("Edit", "Ripple Delete");
    // The selection is empty as soon as the command returns, before the clips are known to be
    // gone. It therefore never has to refer to deleted clips.
    EXPECT_TRUE(timeline().selection().isEmpty());
    ASSERT_TRUE(OrvantaAppTesting::processUntil(
        [&] { return timeline().clipsOnTrack(v1).empty() && timeline().clipsOnTrack(a1).empty(); }));
    EXPECT_TRUE(timeline().clipsOnTrack(a1).empty());
    // Checked once more after the removal, which must not select anything again.
    EXPECT_TRUE(timeline().selection().isEmpty());
}

TEST_F(MainWindowTest, UndoItemFollowsTheHistoryAndReportsItsOutcome) {
    auto& w = window();
    // The pointer is kept for the whole test: the window updates this one action and does not
    // replace it, so its state can be read after each step.
    auto* undo = w.menus().action("Edit", "Undo");
    ASSERT_NE(undo, nullptr);
    EXPECT_FALSE(undo->isEnabled());
    trigger("Timeline", "Add Video Track");
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().videoTracks().size() == 1u; }));
    EXPECT_TRUE(undo->isEnabled());
    // Only the start is compared, so the text may go on to name the edit.
    EXPECT_TRUE(undo->text().startsWith("Undo"));
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().videoTracks().empty(); }));
    EXPECT_FALSE(undo->isEnabled());
}

TEST_F(MainWindowTest, SaveAsksForAFolderOnceAndShowsFailures) {
    auto& w = window();
    // With no folder set the chooser counts as cancelled, and the message is there as soon as
    // save() returns.
    chosenFolder.reset();
    w.menus().save();
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Save cancelled"));

    chosenFolder = folder / "Project One";
    std::filesystem::create_directories(*chosenFolder);
    w.menus().save();
    const auto projectFile = folder / "Project One" / "project.json";
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return std::filesystem::exists(projectFile); }));
    // Waited for separately, since the file may exist before the context records the folder.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return app->context().projectFolder == chosenFolder; }));

    // A folder that cannot be written: the status bar carries the error.
    std::filesystem::remove_all(folder / "Project One");
    // With a plain file at the folder's path, project.json cannot be created beneath it. This
    // fails whatever rights the user running the test has, which removing write permission would
    // not guarantee.
    TestSupport::writeFile(folder / "Project One", "a file where the folder was");
    // The project has its folder by now, so this save goes to the recorded path.
    w.menus().save();
    ASSERT_TRUE(
        OrvantaAppTesting::processUntil([&] { return w.statusBar()->currentMessage().startsWith("Save failed"); }));
}

// The File menu's project items reach the project facade; the folder chooser is the test's stub.
TEST_F(MainWindowTest, FileMenuSavesAsStartsNewAndOpensProjects) {
    auto& w = window();
    // The single video track marks the saved project: it vanishes with New Project and its return
    // shows that Open Project loaded the file.
    trigger("Timeline", "Add Video Track");
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().videoTracks().size() == 1u; }));
    chosenFolder = folder / "Copy";
    trigger("File", "Save As...");
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return app->context().projectFolder == chosenFolder; }));
    EXPECT_TRUE(std::filesystem::is_regular_file(folder / "Copy" / "project.json"));

    trigger("File", "New Project");
    // A new project has no folder, so a later save would have to ask for one.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return !app->context().projectFolder; }));
    EXPECT_TRUE(timeline().videoTracks().empty());
    EXPECT_EQ(app->context().engine->project().name, "Untitled");

    // The chooser still answers with the Copy folder that was set for Save As.
    trigger("File", "Open Project...");
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return timeline().videoTracks().size() == 1u; }));
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return app->context().projectFolder == chosenFolder; }));

    // A folder without a project: the status bar says why, and the work stays.
    chosenFolder = folder / "Empty";
    // The folder exists but holds no project.json, so it is the missing project that makes opening
    // fail and not a missing path.
    std::filesystem::create_directories(*chosenFolder);
    trigger("File", "Open Project...");
    ASSERT_TRUE(
        OrvantaAppTesting::processUntil([&] { return w.statusBar()->currentMessage().startsWith("Open failed"); }));
    EXPECT_EQ(timeline().videoTracks().size(), 1u);
    // The failed open must not move the recorded folder either, or the next save would write to
    // the wrong place.
    EXPECT_EQ(app->context().projectFolder, folder / "Copy");

    chosenFolder.reset();
    trigger("File", "Open Project...");
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Open cancelled"));
}

TEST_F(MainWindowTest, DroppingUnsupportedFilesSaysSo) {
    auto& w = window();
    TestSupport::writeFile(folder / "notes.txt", "text");
    // A text file and a folder: neither gives the import anything to take, and the user gets one
    // message for the whole drop.
    w.importDroppedFiles({QUrl::fromLocalFile(QString::fromStdString((folder / "notes.txt").string())),
                          QUrl::fromLocalFile(QString::fromStdString(folder.path().string()))});
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Nothing imported"));
}

// A detached panel is on screen once: its docked copy leaves the main window while its own window is open,
// and comes back with Re-dock.
TEST_F(MainWindowTest, ADetachedPanelLeavesTheMainWindowUntilItIsRedocked) {
    auto& w = window();
    // Edit starts without the inspector, so it is opened first; otherwise its absence after
    // detaching would show nothing.
    w.workspace().toggleInspector();
    ASSERT_TRUE(hasPane(w, "pane.inspector"));
    const auto redock = [&](const char* id) {
        // QPointer turns null when the widget is destroyed, which is how the wait below sees that
        // the window is really gone and not just hidden.
        QPointer<QWidget> detached = app->window(id);
        ASSERT_NE(detached, nullptr);
        auto* button = detached->findChild<QPushButton*>("redock");
        ASSERT_NE(button, nullptr);
        button->click();
        ASSERT_TRUE(OrvantaAppTesting::processUntil([&] {
            // Qt holds back deletions requested with deleteLater() until control returns to a
            // suitable event loop. Sending them explicitly lets the window be destroyed while the
            // test is still polling.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return detached.isNull();
        }));
    };

    // Picked by position, so Detach Inspector has to stay the first entry of this menu.
    w.findChild<QToolButton*>("detachPanels")->menu()->actions().at(0)->trigger();  // Detach Inspector
    ASSERT_NE(app->window("detached-inspector"), nullptr);
    EXPECT_FALSE(hasPane(w, "pane.inspector"));
    // Effects normally shows the inspector, so its absence here shows that detaching holds in
    // every workspace and not only where it was done.
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::effects), Qt::LeftButton);
    EXPECT_FALSE(hasPane(w, "pane.inspector")) << "not in any workspace";
    // Back to Edit, where the inspector was open, so that re-docking has a layout to return it to.
    QTest::mouseClick(w.tabBar().tab(WorkspaceType::edit), Qt::LeftButton);
    redock("detached-inspector");
    EXPECT_TRUE(hasPane(w, "pane.inspector"));

    QTest::mouseClick(w.tabBar().tab(WorkspaceType::color), Qt::LeftButton);
    ASSERT_TRUE(hasPane(w, "pane.scopes"));
    // Opening the window by its ID, without the menu, has to take the docked copy out in the same
    // way.
    app->openWindow("detached-scopes");
    EXPECT_FALSE(hasPane(w, "pane.scopes"));
    redock("detached-scopes");
    EXPECT_TRUE(hasPane(w, "pane.scopes"));

    QTest::mouseClick(w.tabBar().tab(WorkspaceType::edit), Qt::LeftButton);
    ASSERT_TRUE(hasPane(w, "pane.mediaBrowser"));
    app->openWindow("detached-browser");
    EXPECT_FALSE(hasPane(w, "pane.mediaBrowser"));
    // With the browser detached, a widget of this name is shown in the main window.
    EXPECT_TRUE(hasPane(w, "mediaBrowserDetached"));
    redock("detached-browser");
    EXPECT_TRUE(hasPane(w, "pane.mediaBrowser"));
}

TEST_F(MainWindowTest, SingleWindowsOpenOnce) {
    window();
    for (const char* id : {"detached-inspector", "detached-browser", "detached-scopes", "detached-multicam", "settings",
                           "keyboard-shortcuts-reference"}) {
        SCOPED_TRACE(id);
        auto* first = app->openWindow(id);
        ASSERT_NE(first, nullptr);
        // The same pointer comes back: a second request returns the window that is already open.
        EXPECT_EQ(app->openWindow(id), first);
        EXPECT_TRUE(first->isVisible());
    }
    // An unknown ID opens nothing and gives null, so callers have to check the result.
    EXPECT_EQ(app->openWindow("no-such-window"), nullptr);
}
