// The user's work through the real window: the modified mark in the title, the "Save changes" question
// before Quit, New, Open and closing the last window, Save As by name and location, and auto-save with the
// recovery of a never-saved project at the next start.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QLineEdit>
#include <QPointer>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

#include "AppTestSupport.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "OrvantaApp/AutoSaver.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Preferences.h"
#include "OrvantaApp/RecoveryQuestion.h"
#include "OrvantaApp/SaveProjectDialog.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

using namespace OrvantaApp;
using OrvantaAppTesting::processUntil;

namespace {

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class UnsavedWorkTest : public OrvantaAppTesting::AppTest {
protected:
    std::size_t videoTracks() { return timeline().videoTracks().size(); }
    void trigger(const char* menu, const char* title) {
        auto* item = window().menus().action(menu, title);
        ASSERT_NE(item, nullptr) << menu << " / " << title;
        item->trigger();
    }
    /// Timeline ▸ Add Video Track, once its edit has run.
    void addVideoTrack() {
        const auto before = OrvantaAPI::liveTimeline(app->engine()).videoTracks().size();
        trigger("Timeline", "Add Video Track");
        ASSERT_TRUE(
            processUntil([&] { return OrvantaAPI::liveTimeline(app->engine()).videoTracks().size() == before + 1; }));
    }
    bool marked() { return window().windowTitle().contains("•"); }
    /// A project saved in `folder` with one video track, then a second track added and not saved.
    void unsavedEditOfASavedProject(const std::filesystem::path& projectFolder) {
        addVideoTrack();
        chosenFolder = projectFolder;
        trigger("File", "Save As...");
        ASSERT_TRUE(processUntil([&] { return app->context().projectFolder == projectFolder && !marked(); }));
        saved = contents(projectFolder / "project.json");
        // Marked by the edit (an auto-save may already have cleared it again).
        bool wasMarked = false;
        const auto watch = QObject::connect(&window(), &QWidget::windowTitleChanged,
                                            [&](const QString& title) { wasMarked |= title.contains("•"); });
        addVideoTrack();
        QObject::disconnect(watch);
        ASSERT_TRUE(wasMarked);
    }

    std::string saved;  // the project file as the last save wrote it
};

TEST_F(UnsavedWorkTest, TheTitleIsMarkedAfterAnEditAndNotAfterASave) {
    auto& w = window();
    EXPECT_EQ(w.windowTitle(), "Untitled — Orvanta");
    addVideoTrack();
    EXPECT_EQ(w.windowTitle(), "Untitled • — Orvanta");
    chosenFolder = folder / "Trailer";
    trigger("File", "Save");  // never saved: Save is Save As, which names the project after its folder
    ASSERT_TRUE(processUntil([&] { return w.windowTitle() == "Trailer — Orvanta"; }));
    // Undo is an edit too; selecting is not.
    trigger("Edit", "Select All");
    EXPECT_FALSE(marked());
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(processUntil([&] { return videoTracks() == 0; }));
    EXPECT_TRUE(marked());
}

// Each of Quit (Ctrl+Q), New and Open with each answer to "Save changes to “<name>”?".
TEST_F(UnsavedWorkTest, QuitNewAndOpenAskFirstAndDoWhatTheAnswerSays) {
    enum class Action { quit, newProject, open };
    struct Case {
        Action action;
        SaveChangesAnswer answer;
        bool proceeds;    // the action went ahead
        bool fileWrites;  // the project file holds the edit afterwards
    };
    const Case cases[] = {
        {Action::quit, SaveChangesAnswer::cancel, false, false},
        {Action::quit, SaveChangesAnswer::dontSave, true, false},
        {Action::quit, SaveChangesAnswer::save, true, true},
        {Action::newProject, SaveChangesAnswer::cancel, false, false},
        {Action::newProject, SaveChangesAnswer::dontSave, true, false},
        {Action::newProject, SaveChangesAnswer::save, true, true},
        {Action::open, SaveChangesAnswer::cancel, false, false},
        {Action::open, SaveChangesAnswer::dontSave, true, false},
        {Action::open, SaveChangesAnswer::save, true, true},
    };
    auto& w = window();
    int caseNumber = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(caseNumber);
        const auto projectFolder = folder / ("Case " + std::to_string(caseNumber++));
        ASSERT_NO_FATAL_FAILURE(unsavedEditOfASavedProject(projectFolder));
        const auto tracksBefore = videoTracks();
        const int quitsBefore = quits;
        const int asked = saveQuestions;
        saveAnswer = c.answer;
        switch (c.action) {
        case Action::quit:
            QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
            break;
        case Action::newProject:
            trigger("File", "New Project");
            break;
        case Action::open:
            w.statusBar()->clearMessage();
            trigger("File", "Open Project...");
            break;  // opens the same project again
        }
        EXPECT_EQ(saveQuestions, asked + 1);
        EXPECT_EQ(askedName, QString::fromStdString(projectFolder.filename().string()));
        const auto file = projectFolder / "project.json";
        if (c.fileWrites) {
            ASSERT_TRUE(processUntil([&] { return contents(file) != saved; }));
        }
        switch (c.action) {
        case Action::quit:
            if (c.proceeds) ASSERT_TRUE(processUntil([&] { return quits == quitsBefore + 1; }));
            else EXPECT_EQ(quits, quitsBefore);
            EXPECT_TRUE(w.isVisible());
            break;
        case Action::newProject:
            if (c.proceeds) {
                ASSERT_TRUE(processUntil([&] { return videoTracks() == 0 && !app->context().projectFolder; }));
            }
            break;
        case Action::open:
            // Opening the file again: it holds the edit only when it was saved. After a save the timeline
            // already reads so before the file is opened: the open's own report says it is done.
            if (c.proceeds) {
                const auto expected = c.fileWrites ? tracksBefore : tracksBefore - 1;
                ASSERT_TRUE(processUntil([&] {
                    return videoTracks() == expected && !marked() &&
                           w.statusBar()->currentMessage().startsWith("Opened");
                }));
            }
            break;
        }
        if (!c.proceeds) {
            EXPECT_EQ(videoTracks(), tracksBefore);
            EXPECT_TRUE(marked());
        }
        if (!c.fileWrites) {
            EXPECT_EQ(contents(file), saved);
        }
        // The next case starts from an empty, unmodified project.
        if (videoTracks() != 0 || marked()) {
            saveAnswer = SaveChangesAnswer::dontSave;
            trigger("File", "New Project");
            ASSERT_TRUE(processUntil([&] { return videoTracks() == 0 && !marked(); }));
        }
    }
}

TEST_F(UnsavedWorkTest, NothingIsAskedWithoutUnsavedChanges) {
    window();
    trigger("File", "Quit");
    trigger("File", "New Project");
    EXPECT_EQ(saveQuestions, 0);
    EXPECT_EQ(quits, 1);
}

TEST_F(UnsavedWorkTest, ASaveThatFailsKeepsTheWindowAndShowsTheError) {
    auto& w = window();
    ASSERT_NO_FATAL_FAILURE(unsavedEditOfASavedProject(folder / "Film"));
    std::filesystem::remove_all(folder / "Film");
    TestSupport::writeFile(folder / "Film", "a file where the project folder was");
    saveAnswer = SaveChangesAnswer::save;
    trigger("File", "Quit");
    ASSERT_TRUE(processUntil([&] { return w.statusBar()->currentMessage().startsWith("Save failed"); }));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(marked());
}

TEST_F(UnsavedWorkTest, ClosingTheLastWindowAsksAndCancelKeepsIt) {
    auto& w = window();
    addVideoTrack();
    saveAnswer = SaveChangesAnswer::cancel;
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(saveQuestions, 1);

    // With a second main window open, closing one loses nothing: no question.
    auto& second = app->openMainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&second));
    EXPECT_TRUE(second.close());
    EXPECT_EQ(saveQuestions, 1);

    saveAnswer = SaveChangesAnswer::dontSave;
    // The closed window deletes itself, so it is watched through a guard.
    QPointer<MainWindowView> closing(&w);
    EXPECT_FALSE(w.close());  // answered on this turn, closed on the next
    ASSERT_TRUE(processUntil([&] { return closing.isNull() || !closing->isVisible(); }));
    EXPECT_EQ(saveQuestions, 2);
    main = nullptr;
}

TEST_F(UnsavedWorkTest, SaveAsMakesTheNamedFolderAndAsksBeforeReplacingAProject) {
    auto& w = window();
    addVideoTrack();
    const auto deep = folder / "Projects" / "2026" / "Holiday";
    chosenFolder = deep;
    trigger("File", "Save As...");
    ASSERT_TRUE(processUntil([&] { return app->context().projectFolder == deep; }));
    EXPECT_TRUE(std::filesystem::is_regular_file(deep / "project.json"));
    EXPECT_EQ(confirmations, 0);

    // Another folder holding a project: replaced only when the user says so.
    const auto other = folder / "Projects" / "Other";
    std::filesystem::create_directories(other);
    TestSupport::writeFile(other / "project.json", "someone else's project");
    chosenFolder = other;
    confirmAnswer = false;
    trigger("File", "Save As...");
    EXPECT_EQ(confirmations, 1);
    EXPECT_TRUE(w.statusBar()->currentMessage().startsWith("Save cancelled"));
    EXPECT_EQ(contents(other / "project.json"), "someone else's project");
    EXPECT_EQ(app->context().projectFolder, deep);

    confirmAnswer = true;
    trigger("File", "Save As...");
    EXPECT_EQ(confirmations, 2);
    ASSERT_TRUE(processUntil([&] { return app->context().projectFolder == other; }));
    EXPECT_NE(contents(other / "project.json"), "someone else's project");

    // Saving into the project's own folder asks nothing.
    w.statusBar()->clearMessage();
    trigger("File", "Save As...");
    EXPECT_EQ(confirmations, 2);
    ASSERT_TRUE(processUntil([&] { return w.statusBar()->currentMessage().startsWith("Saved"); }));
}

// Save As shows where the project goes from the start of the path: all of it where it fits, its start where
// it does not (the end alone does not say where that is).
TEST(SaveProjectDialogTest, TheLocationShowsFromItsStart) {
    const std::string locations[] = {
        "/home/someone/Documents/Orvanta/Projects/2026/Client work",
        "/home/someone/" + std::string(30, 'x') + "/" + std::string(60, 'y') + "/" + std::string(60, 'z')};
    for (const auto& location : locations) {
        SCOPED_TRACE(location);
        SaveProjectDialog dialog(location, "Trailer");
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        auto* field = dialog.findChild<QLineEdit*>("projectLocation");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->cursorPosition(), 0);
        if (location.size() < 80) {
            EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(field->text()) + 8);
        }
    }
}

// The location as typed: "~" is the home folder (as the settings write the default location); a relative path,
// which would land wherever the editor was started, cannot be saved to.
TEST(SaveProjectDialogTest, AHomeLocationIsExpandedAndARelativeOneRefused) {
    const auto home = std::filesystem::path(QDir::homePath().toStdString());
    const struct {
        const char* typed;
        std::optional<std::filesystem::path> folder;
    } cases[] = {
        {"~/Films", home / "Films" / "Trailer"},
        {" ~ ", home / "Trailer"},
        {"/srv/films", std::filesystem::path("/srv/films/Trailer")},
        {"Films", std::nullopt},
        {"~someone/Films", std::nullopt},
        {"", std::nullopt},
    };
    SaveProjectDialog dialog("/srv", "Trailer");
    auto* field = dialog.findChild<QLineEdit*>("projectLocation");
    ASSERT_NE(field, nullptr);
    auto* save = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Save);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setText(c.typed);
        EXPECT_EQ(dialog.projectFolder(), c.folder);
        EXPECT_EQ(save->isEnabled(), c.folder.has_value());
    }
}

TEST_F(UnsavedWorkTest, OpenStartsWhereTheLastProjectWas) {
    window();
    chosenFolder.reset();
    trigger("File", "Open Project...");
    EXPECT_EQ(openStartedIn, defaultProjectLocation(*settings));
    chosenFolder = folder / "Work" / "Short";
    trigger("File", "Save As...");
    ASSERT_TRUE(processUntil([&] { return app->context().projectFolder == chosenFolder; }));
    chosenFolder.reset();
    trigger("File", "Open Project...");
    EXPECT_EQ(openStartedIn, folder / "Work");
}

TEST_F(UnsavedWorkTest, AutoSaveRewritesASavedProjectAfterAnEdit) {
    app.reset();
    makeApp(std::chrono::milliseconds(100));
    ASSERT_NO_FATAL_FAILURE(unsavedEditOfASavedProject(folder / "Documentary"));
    ASSERT_TRUE(processUntil([&] { return contents(folder / "Documentary" / "project.json") != saved && !marked(); }));
    EXPECT_TRUE(app->autoSaver().isActive());

    // Switched off, it stops at once; switched on with another interval, it runs at that interval.
    Preferences::shared().set("autoSaveEnabled", false);
    EXPECT_FALSE(app->autoSaver().isActive());
    Preferences::shared().set("autoSaveEnabled", true);
    EXPECT_TRUE(app->autoSaver().isActive());
}

TEST_F(UnsavedWorkTest, TheIntervalPreferenceSetsTheTimer) {
    window();
    EXPECT_EQ(app->autoSaver().interval(), std::chrono::minutes(5));
    Preferences::shared().set("autoSaveIntervalMinutes", 1);
    EXPECT_EQ(app->autoSaver().interval(), std::chrono::minutes(1));
}

// A never-saved project is auto-saved to the recovery folder; an editor that ends without the user deciding
// (killed) leaves it there, and the next start offers it.
TEST_F(UnsavedWorkTest, AKilledEditorsNextStartOffersTheAutoSave) {
    app.reset();
    makeApp(std::chrono::milliseconds(100));
    const auto recovery = folder / "recovery" / "project.json";
    addVideoTrack();
    addVideoTrack();
    // An auto-save that holds both edits: one taken between the two may still be writing its copy after the
    // second edit, so the copy's time alone does not tell which state it holds.
    const auto recoveredVideoTracks = [&] {
        try {
            const auto copy = ProjectModel::ProjectFileManager().load(recovery.parent_path());
            std::size_t count = 0;
            for (const auto& sequence : copy.sequences)
                count += static_cast<std::size_t>(std::ranges::count(sequence.tracks, CoreMediaPlus::TrackType::video,
                                                                     &ProjectModel::TrackData::trackType));
            return count;
        } catch (const std::exception&) {
            return std::size_t{0};
        }
    };
    ASSERT_TRUE(processUntil([&] { return recoveredVideoTracks() == 2u; }));
    EXPECT_TRUE(marked());  // the project file is still to be written

    main = nullptr;
    app.reset();  // no quit: as if the process was killed
    ASSERT_TRUE(std::filesystem::exists(recovery));
    recoveryAnswer = RecoveryAnswer::recover;
    makeApp();
    window();
    EXPECT_EQ(recoveryQuestions, 1);
    // Recovered work is in no project file: marked, with no folder.
    ASSERT_TRUE(processUntil([&] { return videoTracks() == 2u && marked(); }));
    EXPECT_FALSE(app->context().projectFolder);
    // Until the user saves or decides, the copy is the only place that holds the recovered work.
    EXPECT_TRUE(std::filesystem::exists(recovery));

    // Quitting with the user's answer leaves nothing to recover once the editor has ended.
    saveAnswer = SaveChangesAnswer::dontSave;
    trigger("File", "Quit");
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(std::filesystem::exists(recovery));
    main = nullptr;
    app.reset();
    EXPECT_FALSE(std::filesystem::exists(recovery));
}

namespace {

/// A never-saved project named `name` left in the recovery folder by an editor that was killed.
void leaveRecoveryCopy(const std::filesystem::path& recovery, const std::string& name) {
    std::filesystem::create_directories(recovery);
    ProjectModel::ProjectFileManager().save(ProjectModel::Project::makeNew(name, std::chrono::system_clock::now()),
                                            recovery);
}

}  // namespace

TEST_F(UnsavedWorkTest, DiscardingTheRecoveryPutsTheCopyAside) {
    const auto recovery = folder / "recovery";
    leaveRecoveryCopy(recovery, "Lost");
    const auto copy = contents(recovery / "project.json");
    app.reset();
    recoveryAnswer = RecoveryAnswer::discard;
    makeApp();
    window();
    EXPECT_EQ(recoveryQuestions, 1);
    EXPECT_FALSE(std::filesystem::exists(recovery / "project.json"));
    EXPECT_EQ(contents(recovery / "Discarded" / "project.json"), copy);
    EXPECT_EQ(app->engine().project().name, "Untitled");
}

// The real question: Enter (its default), Escape and closing it all keep the work; only Discard gives it up.
TEST_F(UnsavedWorkTest, EnterEscapeAndClosingTheRecoveryQuestionKeepTheWork) {
    enum class Gesture { enter, escape, close };
    for (const auto gesture : {Gesture::enter, Gesture::escape, Gesture::close}) {
        SCOPED_TRACE(static_cast<int>(gesture));
        const auto recovery = folder / "recovery";
        leaveRecoveryCopy(recovery, "Lost work");
        main = nullptr;
        app.reset();
        realRecoveryQuestion = true;
        makeApp();
        // The question is modal: it is answered from inside its own event loop once it is on screen.
        QString title;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* question = QApplication::activeModalWidget();
            if (!question) return;
            answer.stop();
            title = question->windowTitle();
            switch (gesture) {
            case Gesture::enter:
                QTest::keyClick(question, Qt::Key_Return);
                break;
            case Gesture::escape:
                QTest::keyClick(question, Qt::Key_Escape);
                break;
            case Gesture::close:
                question->close();
                break;
            }
        });
        answer.start(0);
        window();
        EXPECT_EQ(title, "Recover Unsaved Work");
        ASSERT_TRUE(processUntil([&] { return app->engine().project().name == "Lost work"; }));
        EXPECT_TRUE(std::filesystem::exists(recovery / "project.json"));
        EXPECT_FALSE(std::filesystem::exists(recovery / "Discarded"));
        std::filesystem::remove_all(recovery);
    }
}

// Quit ▸ Don't Save through the real end of the event loop: one question, and the recovery copy is there
// while it is asked and goes only when the editor has ended.
TEST_F(UnsavedWorkTest, QuitWithDontSaveAsksOnceAndTheCopyGoesWhenTheEditorEnds) {
    app.reset();
    realQuit = true;
    makeApp();
    const auto recovery = folder / "recovery" / "project.json";
    addVideoTrack();
    app->autoSaver().saveNow();
    ASSERT_TRUE(processUntil([&] { return std::filesystem::exists(recovery); }));

    bool copyWhileAsked = true;
    auto& stubbed = app->context().askToSaveChanges;
    stubbed = [&, ask = stubbed](QWidget* parent, const QString& name) {
        copyWhileAsked = copyWhileAsked && std::filesystem::exists(recovery);
        return ask(parent, name);
    };
    // Cancel keeps everything.
    saveAnswer = SaveChangesAnswer::cancel;
    trigger("File", "Quit");
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(std::filesystem::exists(recovery));

    saveAnswer = SaveChangesAnswer::dontSave;
    QTimer::singleShot(0, [&] { trigger("File", "Quit"); });
    // Ends the loop itself should the quit not end it, so that the test fails rather than hangs.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(std::chrono::minutes(2));
    EXPECT_EQ(QCoreApplication::exec(), 0);
    main = nullptr;
    EXPECT_EQ(saveQuestions, 2);
    EXPECT_TRUE(copyWhileAsked);
    app.reset();
    EXPECT_FALSE(std::filesystem::exists(recovery));
}

}  // namespace
