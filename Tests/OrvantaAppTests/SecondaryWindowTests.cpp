/*
 * Checks the settings window, the shortcut reference, the update manager and the multicam viewer
 * through the widgets a user would operate, found by object name. The settings tests work on ini
 * files in a temporary folder and compare three things: what a control shows, what reaches the
 * store, and what a newly built view reads back. The update manager is driven by a fake updater
 * that can change its answer at will. The multicam test needs a whole application, because
 * switching angles goes through the engine and its undo stack.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include "AppTestSupport.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/DetachedPanelWindow.h"
#include "OrvantaApp/MulticamViewerView.h"
#include "OrvantaApp/KeyboardShortcutsHelpView.h"
#include "OrvantaApp/SettingsView.h"
#include "OrvantaApp/UpdateManager.h"
#include "TimelineKit/TimelineModel.h"

using namespace OrvantaApp;

namespace {

// Gives each test empty stores of its own for preferences and for shortcuts. Member order matters:
// the folder comes first so that it is removed last, after both stores are closed, and the
// shortcut manager follows the store it is built on.
class SettingsTest : public ::testing::Test {
protected:
    QSettings& store() { return *settings; }
    TestSupport::TempDir folder{"orvanta-settings"};
    std::unique_ptr<QSettings> settings =
        std::make_unique<QSettings>(QString::fromStdString((folder / "prefs.ini").string()), QSettings::IniFormat);
    QSettings shortcutStore{QString::fromStdString((folder / "keys.ini").string()), QSettings::IniFormat};
    KeyboardShortcutManager shortcuts{shortcutStore};
};

// Finds a control by type and object name. A missing one throws with its name, which fails the
// test readably and lets callers use the reference without a null check.
template <class T>
T& control(QWidget& view, const char* name) {
    auto* found = view.findChild<T*>(name);
    if (!found) throw std::runtime_error(std::string("no control ") + name);
    return *found;
}

}  // namespace

TEST_F(SettingsTest, ShowsTheDefaultsOfAnEmptyStore) {
    SettingsView view(store(), shortcuts);
    EXPECT_EQ(view.size(), QSize(550, 420));
    auto* tabs = view.findChild<QTabWidget*>("settingsTabs");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->tabText(0), "General");
    EXPECT_EQ(tabs->tabText(3), "Appearance");
    EXPECT_TRUE(control<QCheckBox>(view, "autoSaveEnabled").isChecked());
    EXPECT_EQ(control<QComboBox>(view, "autoSaveIntervalMinutes").currentData().toInt(), 5);
    EXPECT_EQ(control<QLineEdit>(view, "defaultProjectLocation").text(), "~/Documents/Orvanta");
    EXPECT_TRUE(control<QCheckBox>(view, "showWelcomeOnLaunch").isChecked());
    EXPECT_EQ(control<QComboBox>(view, "defaultFrameRate").currentText(), "24 fps");
    EXPECT_EQ(control<QComboBox>(view, "preRollDuration").currentData().toInt(), 3);
    EXPECT_FALSE(control<QCheckBox>(view, "loopPlayback").isChecked());
    EXPECT_TRUE(control<QCheckBox>(view, "audioScrubbing").isChecked());
    EXPECT_FALSE(control<QCheckBox>(view, "proxyPlayback").isChecked());
    EXPECT_EQ(control<QComboBox>(view, "timelineTrackHeight").currentText(), "Medium");
    EXPECT_TRUE(control<QCheckBox>(view, "showThumbnails").isChecked());
    EXPECT_TRUE(control<QCheckBox>(view, "showWaveforms").isChecked());
    EXPECT_TRUE(control<QCheckBox>(view, "viewerOverlayTimecode").isChecked());
    EXPECT_EQ(control<QSlider>(view, "timelineOverlayOpacity").value(), 70);
    EXPECT_TRUE(store().allKeys().isEmpty());  // showing writes nothing
    // The fourteen controls read above account for this number; a new setting changes it and
    // should get a check of its own here.
    EXPECT_EQ(settingsDefaults().size(), 14u);
}

TEST_F(SettingsTest, EachControlStoresWhatItShows) {
    {
        // The view lives in its own scope, so the store is read after the view is gone and the
        // reopened view cannot borrow any state from it.
        SettingsView view(store(), shortcuts);
        control<QCheckBox>(view, "autoSaveEnabled").setChecked(false);
        auto& rate = control<QComboBox>(view, "defaultFrameRate");
        rate.setCurrentIndex(rate.findText("23.976 fps"));
        control<QCheckBox>(view, "loopPlayback").setChecked(true);
        auto& height = control<QComboBox>(view, "timelineTrackHeight");
        height.setCurrentIndex(height.findText("Large"));
        control<QSlider>(view, "timelineOverlayOpacity").setValue(45);
        control<QSlider>(view, "timelineOverlayOpacity").setValue(10);  // held at the lower bound 0.3
        // Typed keys go in at the end of the default path, which is why the stored value is the
        // default followed by /x.
        QTest::keyClicks(&control<QLineEdit>(view, "defaultProjectLocation"), "/x");
    }
    EXPECT_EQ(store().value("autoSaveEnabled").toBool(), false);
    // The store keeps the whole number 23 for the entry labelled 23.976 fps, and the reopened view
    // must map 23 back to that label.
    EXPECT_EQ(store().value("defaultFrameRate").toInt(), 23);
    EXPECT_EQ(store().value("loopPlayback").toBool(), true);
    EXPECT_EQ(store().value("timelineTrackHeight").toInt(), 64);
    EXPECT_DOUBLE_EQ(store().value("timelineOverlayOpacity").toDouble(), 0.3);
    EXPECT_EQ(store().value("defaultProjectLocation").toString(), "~/Documents/Orvanta/x");
    SettingsView reopened(store(), shortcuts);
    EXPECT_FALSE(control<QCheckBox>(reopened, "autoSaveEnabled").isChecked());
    EXPECT_EQ(control<QComboBox>(reopened, "defaultFrameRate").currentText(), "23.976 fps");
    EXPECT_EQ(control<QComboBox>(reopened, "timelineTrackHeight").currentText(), "Large");
    // With auto-save stored as off, its interval picker is hidden. isHidden is the right question,
    // as the view is never shown and isVisible would be false for every control.
    EXPECT_TRUE(control<QComboBox>(reopened, "autoSaveIntervalMinutes").isHidden());
}

TEST_F(SettingsTest, KeyboardTabFiltersByCategoryAndDisplayName) {
    SettingsView view(store(), shortcuts);
    auto& tab = view.keyboardTab();
    EXPECT_EQ(tab.filteredActions().size(), actionCount);
    EXPECT_EQ(KeyboardSettingsTab::categories(), (std::vector<QString>{"Clip", "Edit", "File", "Mark", "Playback",
                                                                       "Timeline", "Tools", "View", "Workspace"}));
    tab.setSelectedCategory("Mark");
    EXPECT_EQ(tab.filteredActions(),
              (std::vector<ActionID>{ActionID::setInPoint, ActionID::setOutPoint, ActionID::clearInPoint,
                                     ActionID::clearOutPoint, ActionID::addMarker, ActionID::nextMarker,
                                     ActionID::previousMarker}));
    // The category is still Mark, so both filters apply together; the capitals show that case is
    // ignored.
    tab.setSearchText("PREV");
    EXPECT_EQ(tab.filteredActions(), std::vector<ActionID>{ActionID::previousMarker});
    // An empty category lifts that filter, leaving the search text to act alone. Text in the form
    // of an identifier finds nothing, because the search looks at display names.
    tab.setSelectedCategory("");
    tab.setSearchText("mark.setIn");
    EXPECT_TRUE(tab.filteredActions().empty());
    EXPECT_EQ(tab.list().count(), 0);
}

TEST_F(SettingsTest, KeyboardTabShowsAndResetsOverrides) {
    // Written before a second manager is built on the same store: the fixture's own manager was
    // constructed earlier, when the store was empty. The entry puts undo on the key u with
    // modifier value 1, shown as Ctrl+U.
    shortcutStore.setValue(KeyboardShortcutManager::customShortcutsKey,
                           QByteArray(R"({"edit.undo":{"key":"u","modifiers":1}})"));
    KeyboardShortcutManager manager(shortcutStore);
    SettingsView view(store(), manager);
    auto& list = view.keyboardTab().list();
    ASSERT_EQ(list.count(), static_cast<int>(actionCount));
    // Rows are addressed by position, so 5 is undo and 33 further down is Add Video Track;
    // reordering the actions means changing these numbers.
    auto* undoRow = list.itemWidget(list.item(5));
    ASSERT_NE(undoRow, nullptr);
    EXPECT_EQ(undoRow->findChild<QLabel*>("combo")->text(), "Ctrl+U");
    auto* reset = undoRow->findChild<QPushButton*>("resetShortcut");
    ASSERT_NE(reset, nullptr);
    EXPECT_EQ(list.itemWidget(list.item(33))->findChild<QLabel*>("combo")->text(), "");  // Add Video Track
    reset->click();
    // The row is looked up afresh on each pass, with checks for a short list and a missing widget,
    // because the reset may replace the rows; the pointers taken before the click must not be used
    // again.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] {
        auto* row = list.count() > 5 ? list.itemWidget(list.item(5)) : nullptr;
        return row && row->findChild<QLabel*>("combo")->text() == "Ctrl+Z";
    }));
    EXPECT_EQ(list.itemWidget(list.item(5))->findChild<QPushButton*>("resetShortcut"), nullptr);
    EXPECT_FALSE(manager.hasOverride(ActionID::undo));

    auto& picker = control<QComboBox>(view, "presetPicker");
    picker.setCurrentIndex(1);
    // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the signal is
    // sent by hand to make the picker apply the preset.
    Q_EMIT picker.activated(1);
    EXPECT_EQ(manager.activePreset(), NLEPreset::premierePro);
    EXPECT_EQ(shortcutStore.value(KeyboardShortcutManager::activePresetKey).toString(), "Premiere Pro");
}

TEST_F(SettingsTest, ReferenceWindowListsTheShortcutsInForce) {
    const auto groups = KeyboardShortcutsHelpView::groupedActions();
    ASSERT_EQ(groups.size(), 9u);
    std::size_t total = 0;
    for (const auto& [title, actions] : groups) total += actions.size();
    // An action left out of the groups, or listed in two of them, would throw this sum off.
    EXPECT_EQ(total, actionCount);
    EXPECT_EQ(groups[2].first, "Playback");
    EXPECT_EQ(groups[2].second.size(), 9u);
    EXPECT_EQ(groups[6].second,
              (std::vector<ActionID>{ActionID::addVideoTrack, ActionID::addAudioTrack, ActionID::toggleSnapping}));

    KeyboardShortcutsHelpView view(shortcuts);
    EXPECT_EQ(view.findChild<QLabel*>("presetLabel")->text(), "Preset: DaVinci Resolve");
    EXPECT_EQ(view.findChild<QLabel*>("combo.timeline.addVideoTrack")->text(), "");
    // Changes the manager while the view is open; the labels must follow without the view being
    // rebuilt by the test.
    shortcuts.applyPreset(NLEPreset::premierePro);
    EXPECT_EQ(view.findChild<QLabel*>("presetLabel")->text(), "Preset: Premiere Pro");
    EXPECT_EQ(view.findChild<QLabel*>("combo.file.save")->text(), "Ctrl+S");
    EXPECT_EQ(view.findChild<QLabel*>("combo.timeline.toggleSnapping")->text(), "Ctrl+S");
}

namespace {

// An updater whose readiness the test sets and which counts the checks requested of it. It keeps
// one observer; registering another replaces it.
class FakeUpdater final : public Updater {
public:
    bool canCheckForUpdates() const override { return canCheck; }
    void observeCanCheck(std::function<void(bool)> onChange) override { observer = std::move(onChange); }
    void checkForUpdates() override { ++checks; }
    // Stores the value before notifying, so an observer that asks canCheckForUpdates in return
    // gets the new answer.
    void set(bool value) {
        canCheck = value;
        if (observer) observer(value);
    }
    bool canCheck = true;
    int checks = 0;
    std::function<void(bool)> observer;
};

}  // namespace

TEST(UpdateManager, MirrorsTheUpdaterAndStartsChecksOnlyWhenItCan) {
    // Built without an updater, the manager has nothing to check with and says so.
    UpdateManager shipped;
    EXPECT_FALSE(shipped.canCheckForUpdates());

    auto fake = std::make_unique<FakeUpdater>();
    // Taken before ownership moves into the manager; it stays usable as long as the manager keeps
    // the fake alive.
    auto* updater = fake.get();
    UpdateManager manager(std::move(fake));
    EXPECT_TRUE(manager.canCheckForUpdates());
    manager.checkForUpdates();
    EXPECT_EQ(updater->checks, 1);
    updater->set(false);
    EXPECT_FALSE(manager.canCheckForUpdates());
    // A request while checks are unavailable must not reach the updater, so the count stays at 1.
    manager.checkForUpdates();
    EXPECT_EQ(updater->checks, 1);
}

class MulticamTest : public OrvantaAppTesting::AppTest {};

TEST_F(MulticamTest, ShowsThePlaceholderThenTheSelectedClipsAnglesAndSwitches) {
    // One and four angles both give two columns, and the fifth brings a third.
    EXPECT_EQ(MulticamViewerView::columnCount(1), 2);
    EXPECT_EQ(MulticamViewerView::columnCount(4), 2);
    EXPECT_EQ(MulticamViewerView::columnCount(5), 3);

    auto& timeline = OrvantaAPI::liveTimeline(app->engine());
    const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    std::vector<TimelineKit::MulticamAngle> angles;
    // The ids are random and no media is imported: the tiles and the switch are tested on the
    // timeline's data alone.
    for (const char* name : {"Wide", "Close", "Side"}) {
        angles.emplace_back(Platform::Core::Uuid::random(), name, Platform::Core::Uuid::random(),
                            CoreMediaPlus::Rational(0, 1), CoreMediaPlus::Rational(10, 1));
    }
    MulticamViewerView view(app->context().engine);
    EXPECT_NE(view.findChild<QWidget*>("multicamPlaceholder"), nullptr);
    // A switch is a command: the engine takes them once its handlers are in.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] { return app->engine().handlersRegistered(); }));
    ASSERT_TRUE(timeline.requestCreateMulticamClip(angles, track, CoreMediaPlus::Rational(0, 1),
                                                   CoreMediaPlus::Rational(10, 1)));
    ASSERT_EQ(timeline.clipsOnTrack(track).size(), 1u);
    const std::optional<Platform::Core::Uuid> clip = timeline.clipsOnTrack(track).front()->id();
    CoreMediaPlus::SelectionState selection;
    selection.selectedClipIDs.insert(*clip);
    timeline.setSelection(selection);
    // Tile names count from zero, so angleTile.2 is the third of the three angles.
    ASSERT_TRUE(
        OrvantaAppTesting::processUntil([&] { return view.findChild<QPushButton*>("angleTile.2") != nullptr; }));
    // Taken after the clip was created, so the difference below counts the steps of the switch
    // alone.
    const auto stepsBefore = timeline.undoManager().undoStack().size();
    view.findChild<QPushButton*>("angleTile.1")->click();
    // Tile 1 is announced as Angle 2, since the spoken number starts at one. It is found again on
    // each pass in case the switch rebuilds the tiles.
    ASSERT_TRUE(OrvantaAppTesting::processUntil([&] {
        const auto* tile = view.findChild<QPushButton*>("angleTile.1");
        return tile && tile->accessibleName() == "Angle 2: Close, active";
    }));
    EXPECT_EQ(timeline.undoManager().undoStack().size(), stepsBefore + 1);
    // The playhead was never moved here, so the new angle, index 1 or Close, is expected from the
    // clip's very start.
    EXPECT_EQ(timeline.multicamModel(*clip)->angleIndex(CoreMediaPlus::Rational(0, 1)), 1);
}
