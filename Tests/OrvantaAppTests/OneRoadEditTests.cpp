// Every edit the window makes takes the command bus's road, as a script's does: the menus, the context menus and
// the keys are walked on a loaded timeline, and each undo step they leave must be one dispatched command of the
// same name. No source file of the window writes a clip's field itself.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "AppTestSupport.h"
#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandMiddleware.h"
#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/Facades/UndoCoordinator.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/KeyboardEventHandler.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/MenuShortcuts.h"
#include "OrvantaApp/Timeline/ClipMenus.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "WindowTestSupport.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TrackType;
using OrvantaAppTesting::processUntil;
using Platform::Core::Uuid;

namespace {

// The undo names of the edits that went through the dispatcher, in the order they completed.
class EditRecorder final : public CommandBus::CommandMiddleware {
public:
    Platform::Core::Task<bool> beforeExecute(CommandBus::AnyCommand) override { co_return true; }
    Platform::Core::Task<void> afterExecute(CommandBus::AnyCommand command, CommandBus::CommandResult) override {
        if (command->isMutating()) names.push_back(command->undoDescription());
        co_return;
    }
    std::vector<std::string> names;
};

// What an item or key leaves in the undo history on the fixture's timeline: the name of its one step, or
// nothing (a selection, a seek, a page, or an edit that cannot apply there).
using Expected = std::optional<std::string>;

class OneRoadEditTest : public OrvantaAppTesting::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) return;
        engine().dispatcher().addMiddleware(recorder_);
        // V1 holds two clips (the first selected, the playhead inside it), V2 one, A1 one; a marker at 1 s.
        auto& timeline = OrvantaAPI::liveTimeline(engine());
        const auto v1 = *timeline.requestTrackInsert(0, TrackType::video);
        const auto v2 = *timeline.requestTrackInsert(1, TrackType::video);
        const auto a1 = *timeline.requestTrackInsert(0, TrackType::audio);
        selected_ = *timeline.requestAddClip(Uuid::random(), v1, Rational(0, 1), Rational(1, 1), Rational(5, 1));
        timeline.requestAddClip(Uuid::random(), v1, Rational(4, 1), Rational(1, 1), Rational(5, 1));
        timeline.requestAddClip(Uuid::random(), v2, Rational(1, 1), Rational(1, 1), Rational(5, 1));
        timeline.requestAddClip(Uuid::random(), a1, Rational(0, 1), Rational(0, 1), Rational(8, 1));
        timeline.requestAddMarker("cue", Rational(1, 1), TimelineKit::MarkerType::standard,
                                  TimelineKit::TimelineMarker::Color::blue, "");
        stepsAtStart_ = engine().undoCoordinator().undoSteps().size();
        recorder_->names.clear();
    }

    // The selection and the playhead every item starts from.
    void resetState() {
        engine().selection().select({selected_});
        bool done = false;
        auto seek = [](ViewerKit::TransportController& transport, bool& flag) -> Platform::Core::Task<> {
            co_await transport.seek(Rational(2, 1));
            flag = true;
        };
        Platform::Core::spawn(Platform::Core::mainExecutor(), seek(engine().transport(), done));
        ASSERT_TRUE(processUntil([&] { return done; }));
    }

    // Runs `act` and checks what it left: with an expected name, one dispatched command and one undo step of that
    // name, which is then undone; without one, nothing in the history.
    void check(const std::string& what, const Expected& expected, const std::function<void()>& act) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(resetState());
        const auto& history = engine().undoCoordinator();
        const auto commandsBefore = recorder_->names.size();
        const auto stepsBefore = history.undoSteps().size();
        act();
        if (!expected) {
            // Give an edit that would go around the bus the turns it needs to show.
            for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            EXPECT_EQ(recorder_->names.size(), commandsBefore);
            EXPECT_EQ(history.undoSteps().size(), stepsBefore)
                << "an edit without a command: " << history.undoDescription().value_or("");
            return;
        }
        ASSERT_TRUE(processUntil([&] {
            return recorder_->names.size() > commandsBefore && history.undoSteps().size() > stepsBefore;
        })) << "expected "
            << *expected;
        EXPECT_EQ(recorder_->names.size(), commandsBefore + 1);
        EXPECT_EQ(recorder_->names.back(), *expected);
        ASSERT_EQ(history.undoSteps().size(), stepsBefore + 1) << "a step without its command";
        EXPECT_EQ(history.undoDescription().value_or(""), *expected);
        bool undone = false;
        EngineServices::undo(engine(), [&](bool ok, const std::string& message) {
            EXPECT_TRUE(ok) << message;
            undone = true;
        });
        ASSERT_TRUE(processUntil([&] { return undone; }));
        ASSERT_EQ(history.undoSteps().size(), stepsBefore);
    }

    // Every item of `menu` and its submenus, named "Menu / Item".
    static void collect(QMenu& menu, const QString& path, std::vector<std::pair<std::string, QAction*>>& into) {
        for (auto* item : menu.actions()) {
            if (item->isSeparator()) continue;
            const auto name = path + " / " + item->text().remove('&');
            if (item->menu()) collect(*item->menu(), name, into);
            else into.emplace_back(name.toStdString(), item);
        }
    }

    // Walks the items of `menu` against `table`; an item missing from the table fails (the table must say what
    // every item leaves). Items in `skipped` are not run.
    void walk(QMenu& menu, const QString& name, const std::map<std::string, Expected>& table,
              const std::map<std::string, const char*>& skipped = {}) {
        std::vector<std::pair<std::string, QAction*>> items;
        collect(menu, name, items);
        for (const auto& [item, action] : items) {
            if (skipped.count(item) || isHistoryItem(item)) continue;
            const auto entry = table.find(item);
            if (entry == table.end()) {
                ADD_FAILURE() << "no expectation for " << item;
                continue;
            }
            if (!action->isEnabled()) {
                EXPECT_FALSE(entry->second) << item << " is disabled";
                continue;
            }
            ASSERT_NO_FATAL_FAILURE(check(item, entry->second, [action] { action->trigger(); }));
        }
    }

    // Undo and Redo walk the history itself (their titles name the step: "Undo Add Marker").
    static bool isHistoryItem(const std::string& item) {
        return item.rfind("Edit / Undo", 0) == 0 || item.rfind("Edit / Redo", 0) == 0;
    }

    QMenu* barMenu(const QString& title) {
        for (auto* top : window->menuBar()->actions()) {
            if (top->menu() && top->text().remove('&') == title) return top->menu();
        }
        return nullptr;
    }

    std::shared_ptr<EditRecorder> recorder_ = std::make_shared<EditRecorder>();
    Uuid selected_;
    std::size_t stepsAtStart_ = 0;
};

TEST_F(OneRoadEditTest, EveryMenuItemEditsThroughTheCommandBus) {
    const std::map<std::string, Expected> table = {
        {"Edit / Select All", {}},
        {"Edit / Deselect All", {}},
        {"Edit / Delete (Lift)", "Delete Clip"},
        {"Edit / Ripple Delete", "Ripple Delete"},
        {"Edit / Settings...", {}},
        {"Mark / Set In Point", {}},
        {"Mark / Set Out Point", {}},
        {"Mark / Clear In Point", {}},
        {"Mark / Clear Out Point", {}},
        {"Mark / Add Marker", "Add Marker"},
        {"Mark / Next Marker", {}},
        {"Mark / Previous Marker", {}},
        {"Clip / Blade", "Split Clip"},
        {"Clip / Blade All", "Blade All"},
        {"Clip / Enable/Disable", "Disable Clip"},
        {"Clip / Speed...", {}},
        {"Clip / Slip +1 Frame", "Slip"},
        {"Clip / Slip -1 Frame", "Slip"},
        {"Timeline / Add Video Track", "Add Track"},
        {"Timeline / Add Audio Track", "Add Track"},
        {"Timeline / Toggle Snapping", {}},
        {"View / Stop", {}},
        {"View / Step Forward", {}},
        {"View / Step Backward", {}},
        {"View / Go to Start", {}},
        {"View / Go to End", {}},
    };
    // Play/Pause starts playback, which moves the playhead under the walk.
    const std::map<std::string, const char*> skipped = {{"View / Play/Pause", "playback"}};
    for (const char* menu : {"Edit", "Mark", "Clip", "Timeline", "View", "Workspace"}) {
        auto* found = barMenu(menu);
        ASSERT_NE(found, nullptr) << menu;
        if (QString(menu) == "Workspace") {
            // Pages change no document: every item leaves nothing.
            std::map<std::string, Expected> pages;
            for (auto* item : found->actions())
                if (!item->isSeparator()) pages[("Workspace / " + item->text().remove('&')).toStdString()] = {};
            walk(*found, menu, pages);
            continue;
        }
        walk(*found, menu, table, skipped);
    }
    // File and Help open choosers, dialogs and the browser; they hold no edit of the timeline.
    EXPECT_EQ(recorder_->names.size(), 10u);
}

TEST_F(OneRoadEditTest, EveryContextMenuItemEditsThroughTheCommandBus) {
    GuiTaskScope tasks;
    const std::map<std::string, Expected> clipTable = {
        {"Clip menu / Cut", {}},
        {"Clip menu / Copy", {}},
        {"Clip menu / Delete", "Delete Clip"},
        {"Clip menu / Ripple Delete", "Ripple Delete"},
        {"Clip menu / Split at Playhead", "Split Clip"},
        {"Clip menu / Disable Clip", "Disable Clip"},
        {"Clip menu / Speed / 0.25x", "Speed Change"},
        {"Clip menu / Speed / 0.50x", "Speed Change"},
        {"Clip menu / Speed / 1.00x", "Speed Change"},
        {"Clip menu / Speed / 2.00x", "Speed Change"},
        {"Clip menu / Speed / 4.00x", "Speed Change"},
    };
    ASSERT_NO_FATAL_FAILURE(resetState());
    auto clipMenu = ClipMenus::clipMenu(engine(), selected_, tasks, window);
    walk(*clipMenu, "Clip menu", clipTable);

    const std::map<std::string, Expected> laneTable = {
        {"Lane menu / Paste", {}},
        {"Lane menu / Add Marker at Playhead", "Add Marker"},
        {"Lane menu / Select All on Track", {}},
    };
    auto laneMenu =
        ClipMenus::laneMenu(engine(), OrvantaAPI::liveTimeline(engine()).videoTracks().front()->id(), window);
    walk(*laneMenu, "Lane menu", laneTable);
}

TEST_F(OneRoadEditTest, EveryBoundKeyEditsThroughTheCommandBus) {
    using A = ActionID;
    const std::map<ActionID, Expected> edits = {
        {A::deleteClips, "Delete Clip"}, {A::rippleDelete, "Ripple Delete"}, {A::addMarker, "Add Marker"},
        {A::blade, "Split Clip"},        {A::bladeAll, "Blade All"},         {A::toggleClipEnabled, "Disable Clip"},
        {A::addVideoTrack, "Add Track"}, {A::addAudioTrack, "Add Track"},
    };
    // Dialogs and choosers (file actions), the history itself, and playback, which moves the playhead.
    const std::vector<ActionID> skipped = {A::newProject,     A::openProject,    A::save,       A::saveAs,
                                           A::importMedia,    A::undo,           A::redo,       A::playPause,
                                           A::shuttleReverse, A::shuttleForward, A::shuttleStop};
    auto& shortcuts = *app->context().shortcuts;
    for (const auto& [action, combo] : shortcuts.shortcuts()) {
        if (std::find(skipped.begin(), skipped.end(), action) != skipped.end()) continue;
        const auto found = edits.find(action);
        const Expected expected = found == edits.end() ? Expected{} : found->second;
        const auto sequence = keySequenceOf(combo);
        ASSERT_FALSE(sequence.isEmpty()) << combo.displayString();
        check(std::string(displayName(action)) + " (" + combo.displayString() + ")", expected,
              [&] { QTest::keyClick(window, sequence[0].key(), sequence[0].keyboardModifiers()); });
    }
}

// A gesture on several selected clips is one step of the history: one undo takes it back from every clip and
// one redo does it again.
TEST_F(OneRoadEditTest, AGestureOnSeveralClipsIsOneStep) {
    auto& timeline = OrvantaAPI::liveTimeline(engine());
    // Where every clip lies and what it shows, ids included.
    const auto layout = [&] {
        std::vector<std::tuple<Uuid, Uuid, Rational, Rational, Rational>> clips;
        for (const auto& [id, clip] : timeline.allClips())
            clips.emplace_back(id, clip->trackID(), clip->startTime(), clip->endTime(), clip->sourceIn());
        std::sort(clips.begin(), clips.end());
        return clips;
    };
    OrvantaAPI::SelectionAPI::IDSet videoClips;
    for (const auto& track : timeline.videoTracks())
        for (const auto& clip : timeline.clipsOnTrack(track->id())) videoClips.insert(clip->id());
    ASSERT_EQ(videoClips.size(), 3u);
    const auto& history = engine().undoCoordinator();
    for (const char* item : {"Edit / Delete (Lift)", "Edit / Ripple Delete", "Clip / Slip +1 Frame"}) {
        SCOPED_TRACE(item);
        engine().selection().select(videoClips);
        const auto before = layout();
        const auto stepsBefore = history.undoSteps().size();
        std::vector<std::pair<std::string, QAction*>> items;
        for (const char* menu : {"Edit", "Clip"}) collect(*barMenu(menu), menu, items);
        const auto found =
            std::find_if(items.begin(), items.end(), [&](const auto& entry) { return entry.first == item; });
        ASSERT_NE(found, items.end());
        const auto commandsBefore = recorder_->names.size();
        found->second->trigger();
        ASSERT_TRUE(processUntil([&] { return recorder_->names.size() == commandsBefore + 3; }));
        ASSERT_TRUE(processUntil([&] { return history.undoSteps().size() == stepsBefore + 1; }));
        const auto after = layout();
        EXPECT_NE(after, before);

        for (const bool isUndo : {true, false}) {
            bool stepped = false;
            const auto done = [&](bool ok, const std::string& message) {
                EXPECT_TRUE(ok) << message;
                stepped = true;
            };
            if (isUndo) EngineServices::undo(engine(), done);
            else EngineServices::redo(engine(), done);
            ASSERT_TRUE(processUntil([&] { return stepped; }));
            EXPECT_EQ(layout(), isUndo ? before : after) << (isUndo ? "one undo" : "one redo");
        }
        bool undone = false;
        EngineServices::undo(engine(), [&](bool, const std::string&) { undone = true; });
        ASSERT_TRUE(processUntil([&] { return undone; }));
        ASSERT_EQ(layout(), before);
    }
}

// A clip's setters, read from its header: `setStartTime`, `setSourceIn`, …
std::vector<std::string> clipSetters() {
    std::ifstream header(std::filesystem::path(ORVANTA_SOURCES) / "TimelineKit" / "ClipModel.h");
    std::stringstream text;
    text << header.rdbuf();
    const std::string all = text.str();
    const std::regex declared(R"(\bvoid\s+(set[A-Z]\w*)\s*\()");
    std::vector<std::string> names;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), declared); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1]);
    return names;
}

// The window sees the timeline read-only (a window file calling one of its requests does not compile), but the
// clips it hands out are shared pointers to mutable models, which the build cannot make read-only: so this reads
// the window's sources for a call of a clip's setter. `setEnabled` is also every widget's, so it counts only on a
// receiver named for a clip; the editing facade's `setSpeed` is a command, not a clip's setter. Likewise a compound
// clip's model hands out its nested timeline mutable (tracks and requests included): the window reads a compound's
// inside through the compound facade's `nestedTimeline(clipID)`, which is const, never the model's `nestedTimeline()`.
TEST(WindowSourcesTest, NoViewWritesAClipField) {
    std::vector<std::string> setters;
    for (auto& name : clipSetters())
        if (name != "setEnabled") setters.push_back(name);
    ASSERT_GE(setters.size(), 5u) << "the clip's setters were not found";
    std::string alternatives;
    for (const auto& name : setters) alternatives += (alternatives.empty() ? "" : "|") + name;
    const std::regex write("(\\.|->)\\s*(" + alternatives + ")\\s*\\(" + R"(|\bclip\w*\s*(\.|->)\s*setEnabled\s*\()" +
                               R"(|(\.|->)\s*nestedTimeline\s*\(\s*\))",
                           std::regex::icase);
    const std::regex facadeCall(R"(\bediting\(\)\s*\.\s*\w+\s*\()");
    std::vector<std::string> found;
    std::size_t files = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(std::filesystem::path(ORVANTA_SOURCES) / "OrvantaApp")) {
        const auto extension = entry.path().extension();
        if (extension != ".cpp" && extension != ".h") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            if (std::regex_search(std::regex_replace(line, facadeCall, ""), write))
                found.push_back(entry.path().filename().string() + ":" + std::to_string(number) + ": " + line);
        }
    }
    EXPECT_GT(files, 100u) << "the window's sources were not found under " << ORVANTA_SOURCES;
    std::ostringstream listed;
    for (const auto& line : found) listed << line << "\n";
    EXPECT_TRUE(found.empty()) << listed.str();
}

}  // namespace
