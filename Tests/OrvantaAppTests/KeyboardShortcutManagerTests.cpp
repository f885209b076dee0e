/*
 * Checks the shortcut table that a manager builds from a preset plus stored overrides, what the
 * manager writes back to its QSettings store, and how a key combination is spelled. Tests put
 * preset and override values into an INI store in a temporary folder first and construct the
 * manager afterwards, because it loads them on construction. A table of expected rows drives the
 * comparison of the three presets, and the number of entries shows whether an override was added
 * or ignored. The display strings at the end need no store and are held against Qt's own key
 * sequence text.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QSignalSpy>

#include "AppTestSupport.h"
#include "OrvantaApp/KeyboardShortcutManager.h"
#include "Support/TempDir.h"

using namespace OrvantaApp;

namespace {

class ShortcutStore : public ::testing::Test {
protected:
    // Created on first use and then reused, so the test and each manager it builds share one
    // QSettings object and see each other's values without a sync to disk.
    QSettings& store() {
        if (!settings) {
            settings = std::make_unique<QSettings>(QString::fromStdString((folder / "keys.ini").string()),
                                                   QSettings::IniFormat);
        }
        return *settings;
    }
    // Writes the raw bytes past the manager, which lets a test store unknown actions, incomplete
    // entries or text that is not JSON.
    void storeOverrides(const std::string& json) {
        store().setValue(KeyboardShortcutManager::customShortcutsKey, QByteArray::fromStdString(json));
    }
    // An action without a key reads "none", the same word the expected tables use.
    std::string display(KeyboardShortcutManager& manager, ActionID action) {
        const auto combo = manager.shortcut(action);
        return combo ? combo->displayString() : "none";
    }

    // Declared before `settings` so that it is destroyed after it: QSettings writes pending
    // changes in its destructor and needs the folder's path to be there still.
    TestSupport::TempDir folder{"orvanta-keys"};
    std::unique_ptr<QSettings> settings;
};

// Every action's display string in the three presets (Ctrl = Command, Alt = Option, Meta = Control).
struct PresetRow {
    // Rows have to stand in the order of allActions(), because the test compares the two by index.
    ActionID action;
    // The string that identifies the action in the stored JSON; it has to convert back to the same
    // action.
    const char* raw;
    const char* name;
    const char* category;
    // One column for each preset, holding display strings, or "none" where the preset gives the
    // action no key.
    const char* resolve;
    const char* premiere;
    const char* finalCut;
};

// A new action needs a row here at its place in the order. Keys need not be unique within a
// preset: the second column gives Ctrl+S to both Save and Toggle Snapping, and the table keeps
// both.
const PresetRow presetRows[] = {
    {ActionID::newProject, "file.new", "New Project", "File", "Ctrl+N", "Ctrl+N", "Ctrl+N"},
    {ActionID::openProject, "file.open", "Open Project", "File", "Ctrl+O", "Ctrl+O", "Ctrl+O"},
    {ActionID::save, "file.save", "Save", "File", "Ctrl+S", "Ctrl+S", "Ctrl+S"},
    {ActionID::saveAs, "file.saveAs", "Save As", "File", "Ctrl+Shift+S", "Ctrl+Shift+S", "Ctrl+Shift+S"},
    {ActionID::importMedia, "file.import", "Import Media", "File", "Ctrl+I", "Ctrl+I", "Ctrl+I"},
    {ActionID::undo, "edit.undo", "Undo", "Edit", "Ctrl+Z", "Ctrl+Z", "Ctrl+Z"},
    {ActionID::redo, "edit.redo", "Redo", "Edit", "Ctrl+Shift+Z", "Ctrl+Shift+Z", "Ctrl+Shift+Z"},
    {ActionID::selectAll, "edit.selectAll", "Select All", "Edit", "Ctrl+A", "Ctrl+A", "Ctrl+A"},
    {ActionID::deselectAll, "edit.deselectAll", "Deselect All", "Edit", "Ctrl+Shift+A", "Ctrl+Shift+A", "Ctrl+Shift+A"},
    {ActionID::deleteClips, "edit.delete", "Delete (Lift)", "Edit", "Del", "Del", "Del"},
    {ActionID::rippleDelete, "edit.rippleDelete", "Ripple Delete", "Edit", "Shift+Del", "Shift+Del", "Shift+Del"},
    {ActionID::playPause, "playback.playPause", "Play/Pause", "Playback", "Space", "Space", "Space"},
    {ActionID::stop, "playback.stop", "Stop", "Playback", "Esc", "S", "Esc"},
    {ActionID::stepForward, "playback.stepForward", "Step Forward", "Playback", "Right", "Right", "Right"},
    {ActionID::stepBackward, "playback.stepBackward", "Step Backward", "Playback", "Left", "Left", "Left"},
    {ActionID::goToStart, "playback.goToStart", "Go to Start", "Playback", "Home", "Home", "Home"},
    {ActionID::goToEnd, "playback.goToEnd", "Go to End", "Playback", "End", "End", "End"},
    {ActionID::shuttleReverse, "playback.shuttleReverse", "Shuttle Reverse (J)", "Playback", "J", "J", "J"},
    {ActionID::shuttleStop, "playback.shuttleStop", "Shuttle Stop (K)", "Playback", "K", "K", "K"},
    {ActionID::shuttleForward, "playback.shuttleForward", "Shuttle Forward (L)", "Playback", "L", "L", "L"},
    {ActionID::selectionTool, "tool.selection", "Selection Tool", "Tools", "A", "V", "A"},
    {ActionID::trimTool, "tool.trim", "Trim Tool", "Tools", "T", "T", "T"},
    {ActionID::bladeTool, "tool.blade", "Blade Tool", "Tools", "B", "C", "B"},
    {ActionID::setInPoint, "mark.setIn", "Set In Point", "Mark", "I", "I", "I"},
    {ActionID::setOutPoint, "mark.setOut", "Set Out Point", "Mark", "O", "O", "O"},
    {ActionID::clearInPoint, "mark.clearIn", "Clear In Point", "Mark", "Alt+I", "Alt+I", "Alt+I"},
    {ActionID::clearOutPoint, "mark.clearOut", "Clear Out Point", "Mark", "Alt+O", "Alt+O", "Alt+O"},
    {ActionID::addMarker, "mark.addMarker", "Add Marker", "Mark", "M", "M", "M"},
    {ActionID::nextMarker, "mark.nextMarker", "Next Marker", "Mark", "Shift+Down", "Shift+M", "Meta+'"},
    {ActionID::previousMarker, "mark.previousMarker", "Previous Marker", "Mark", "Shift+Up", "Ctrl+Shift+M", "Meta+;"},
    {ActionID::blade, "clip.blade", "Blade", "Clip", "Ctrl+B", "Ctrl+K", "Ctrl+B"},
    {ActionID::bladeAll, "clip.bladeAll", "Blade All", "Clip", "Ctrl+Shift+B", "Ctrl+Shift+K", "Ctrl+Shift+B"},
    {ActionID::toggleClipEnabled, "clip.toggleEnabled", "Toggle Clip Enabled", "Clip", "V", "Shift+E", "V"},
    {ActionID::addVideoTrack, "timeline.addVideoTrack", "Add Video Track", "Timeline", "none", "none", "none"},
    {ActionID::addAudioTrack, "timeline.addAudioTrack", "Add Audio Track", "Timeline", "none", "none", "none"},
    {ActionID::toggleSnapping, "timeline.toggleSnapping", "Toggle Snapping", "Timeline", "N", "Ctrl+S", "N"},
    {ActionID::workspaceEdit, "workspace.edit", "Edit Workspace", "Workspace", "Shift+1", "Shift+1", "Shift+1"},
    {ActionID::workspaceColor, "workspace.color", "Color Workspace", "Workspace", "Shift+2", "Shift+2", "Shift+2"},
    {ActionID::workspaceAudio, "workspace.audio", "Audio Workspace", "Workspace", "Shift+3", "Shift+3", "Shift+3"},
    {ActionID::workspaceEffects, "workspace.effects", "Effects Workspace", "Workspace", "Shift+4", "Shift+4",
     "Shift+4"},
    {ActionID::workspaceDeliver, "workspace.deliver", "Deliver Workspace", "Workspace", "Shift+5", "Shift+5",
     "Shift+5"},
    {ActionID::toggleSidebar, "view.toggleSidebar", "Toggle Sidebar", "View", "Ctrl+Alt+S", "Ctrl+Alt+S", "Ctrl+0"},
    {ActionID::toggleInspector, "view.toggleInspector", "Toggle Inspector", "View", "Ctrl+Alt+I", "Ctrl+Alt+I",
     "Ctrl+4"},
};

}  // namespace

TEST_F(ShortcutStore, EveryActionAndPresetShowsItsCombination) {
    // Asserted rather than expected, since the loop below indexes presetRows up to actionCount.
    ASSERT_EQ(std::size(presetRows), actionCount);
    KeyboardShortcutManager manager(store());
    for (std::size_t i = 0; i < actionCount; ++i) {
        const auto& row = presetRows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allActions()[i], row.action);
        EXPECT_EQ(rawValue(row.action), row.raw);
        // The raw value has to survive the round trip, or a stored override would not find its
        // action again.
        EXPECT_EQ(actionFromRawValue(row.raw), row.action);
        EXPECT_EQ(displayName(row.action), row.name);
        EXPECT_EQ(category(row.action), row.category);
    }
    // Pointers to members let one loop compare a different column of the same rows for each
    // preset.
    const std::pair<NLEPreset, const char * PresetRow::*> columns[] = {
        {NLEPreset::davinciResolve, &PresetRow::resolve},
        {NLEPreset::premierePro, &PresetRow::premiere},
        {NLEPreset::finalCutPro, &PresetRow::finalCut},
    };
    for (const auto& [preset, column] : columns) {
        // The same manager goes through all the presets, so a key left over from the previous one
        // would show up as a mismatch.
        manager.applyPreset(preset);
        for (const auto& row : presetRows) {
            EXPECT_EQ(display(manager, row.action), row.*column) << rawValue(preset) << " " << row.raw;
        }
        // Of the 43 rows, Add Video Track and Add Audio Track have no key in any preset, and
        // actions without a key get no entry: 43 - 2 = 41.
        EXPECT_EQ(manager.shortcuts().size(), 41u);
    }
}

TEST_F(ShortcutStore, EmptyStoreGivesTheFirstPresetWithoutOverrides) {
    KeyboardShortcutManager manager(store());
    EXPECT_EQ(manager.activePreset(), NLEPreset::davinciResolve);
    EXPECT_EQ(manager.shortcuts().size(), 41u);
    EXPECT_EQ(display(manager, ActionID::undo), "Ctrl+Z");
    // No key is an empty optional, not an empty combination.
    EXPECT_FALSE(manager.shortcut(ActionID::addVideoTrack));
    EXPECT_FALSE(store().contains(KeyboardShortcutManager::activePresetKey));  // loading writes nothing
}

TEST_F(ShortcutStore, StoredOverridesAndUnknownPresetNames) {
    struct Case {
        const char* presetName;
        const char* overrides;
        NLEPreset preset;
        std::size_t entries;
        const char* undo;
        const char* addVideoTrack;
    };
    // Modifier bits add up: 1 is Ctrl and 2 is Shift, so 3 shows as Ctrl+Shift. In the first case
    // Undo's override replaces a preset entry and "no.such" is ignored, leaving 41. In the second
    // the unknown preset name falls back to the first preset, and Add Video Track gains a key it
    // lacked, making 42. A missing or fractional modifier value, text that is not JSON, and an
    // array in place of an object leave the preset's keys as they are, and the stored preset still
    // applies.
    const Case cases[] = {
        {"Premiere Pro", R"({"edit.undo":{"key":"u","modifiers":1},"no.such":{"key":"x","modifiers":0}})",
         NLEPreset::premierePro, 41, "Ctrl+U", "none"},
        {"Another Editor", R"({"timeline.addVideoTrack":{"key":"y","modifiers":3}})", NLEPreset::davinciResolve, 42,
         "Ctrl+Z", "Ctrl+Shift+Y"},
        {"", R"({"edit.undo":{"key":"u"}})", NLEPreset::davinciResolve, 41, "Ctrl+Z", "none"},  // lacks modifiers
        {"Final Cut Pro", R"({"edit.undo":{"key":"u","modifiers":1.5}})", NLEPreset::finalCutPro, 41, "Ctrl+Z", "none"},
        {"Final Cut Pro", "not json", NLEPreset::finalCutPro, 41, "Ctrl+Z", "none"},
        {"Final Cut Pro", "[1,2]", NLEPreset::finalCutPro, 41, "Ctrl+Z", "none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overrides);
        // Drops the previous case's values, which share this store.
        store().clear();
        store().setValue(KeyboardShortcutManager::activePresetKey, c.presetName);
        storeOverrides(c.overrides);
        KeyboardShortcutManager manager(store());
        EXPECT_EQ(manager.activePreset(), c.preset);
        EXPECT_EQ(manager.shortcuts().size(), c.entries);
        EXPECT_EQ(display(manager, ActionID::undo), c.undo);
        EXPECT_EQ(display(manager, ActionID::addVideoTrack), c.addVideoTrack);
    }
}

TEST_F(ShortcutStore, ResetsAndPresetChangesStoreBothValues) {
    // One override to reset, one that has to survive the reset, and one under a name that belongs
    // to no action.
    storeOverrides(
        R"({"edit.undo":{"key":"u","modifiers":1},"edit.redo":{"key":"r","modifiers":1},"gone":{"key":"g","modifiers":0}})");
    KeyboardShortcutManager manager(store());
    ASSERT_TRUE(manager.hasOverride(ActionID::undo));
    // Attached after construction, so loading is not counted. The counts below are cumulative.
    QSignalSpy changes(&manager, &KeyboardShortcutManager::changed);

    manager.resetShortcut(ActionID::undo);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_FALSE(manager.hasOverride(ActionID::undo));
    // The store held no preset name before. The reset writes the active one along with the
    // overrides, although the preset itself did not change.
    EXPECT_EQ(store().value(KeyboardShortcutManager::activePresetKey).toString(), "DaVinci Resolve");
    // The overrides are written anew from the ones the manager knows, so "gone" disappears
    // together with Undo's entry.
    EXPECT_EQ(store().value(KeyboardShortcutManager::customShortcutsKey).toByteArray(),
              QByteArray(R"({"edit.redo":{"key":"r","modifiers":1}})"));

    manager.resetShortcut(ActionID::undo);  // nothing to reset: no announcement, but stored again
    EXPECT_EQ(changes.count(), 1);

    manager.applyPreset(NLEPreset::davinciResolve);  // the active preset: still drops the overrides
    EXPECT_EQ(changes.count(), 2);
    EXPECT_FALSE(manager.hasOverride(ActionID::redo));
    // Without overrides the key holds an empty JSON object and is not removed.
    EXPECT_EQ(store().value(KeyboardShortcutManager::customShortcutsKey).toByteArray(), QByteArray("{}"));

    manager.applyPreset(NLEPreset::finalCutPro);
    // A second manager on the same store stands in for the next start of the application.
    KeyboardShortcutManager reloaded(store());
    EXPECT_EQ(reloaded.activePreset(), NLEPreset::finalCutPro);
}

// One spelling everywhere: Settings and the reference window show a combination as the menus show its key.
TEST(KeyCombo, DisplayStringIsTheMenusText) {
    EXPECT_EQ((KeyCombo{"delete", KeyCombo::shift}).displayString(), "Shift+Del");
    // The order in which the flags are combined does not matter; the text puts Ctrl before Alt.
    EXPECT_EQ((KeyCombo{"s", KeyCombo::option | KeyCombo::command}).displayString(), "Ctrl+Alt+S");
    EXPECT_EQ((KeyCombo{"space", 0}).displayString(), "Space");
    EXPECT_EQ((KeyCombo{"escape", 0}).displayString(), "Esc");
    // 15 sets all four modifier bits (1 + 2 + 4 + 8), which fixes the full order: Meta, Ctrl, Alt,
    // Shift, then the key in upper case.
    EXPECT_EQ((KeyCombo{"z", 15}).displayString(), "Meta+Ctrl+Alt+Shift+Z");
    for (const auto& combo : {KeyCombo{"delete", 0}, KeyCombo{"space", 0}, KeyCombo{"escape", 0},
                              KeyCombo{"left", KeyCombo::shift}, KeyCombo{"z", KeyCombo::command | KeyCombo::shift}}) {
        SCOPED_TRACE(combo.key);
        // The expected side is built by Qt from the key sequence, so the two spellings cannot
        // drift apart unnoticed.
        EXPECT_EQ(QString::fromStdString(combo.displayString()),
                  keySequenceOf(combo).toString(QKeySequence::NativeText));
    }
    // A key text that names no key keeps the plain form.
    EXPECT_EQ((KeyCombo{"F13x", KeyCombo::command}).displayString(), "Ctrl+F13X");
}
