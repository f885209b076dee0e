/*
 * Resolves the key combination of each action in two layers: a fixed table for the active preset,
 * and the user's overrides on top. The preset tables start from one common table and differ in a
 * few entries. The manager loads both parts of its state once, in its constructor; afterwards a
 * preset change or reset goes through `setState`, which signals listeners, and then `persist`,
 * which writes the settings. Raw action names tie the parts together, as they are the keys of the
 * stored JSON and their prefixes decide the category.
 */
#include "OrvantaApp/KeyboardShortcutManager.h"

#include <QByteArray>
#include <QSettings>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

#include "Platform/Core/Json.h"

namespace OrvantaApp {

namespace {

// One row of the action catalogue. `raw` is the name written to the settings, so changing it makes
// overrides stored under the old name unreadable; `name` is only display text.
struct ActionInfo {
    ActionID action;
    std::string_view raw;
    std::string_view name;
};

// Rows must stand in the order of the `ActionID` enumerators, because `info` indexes this array by
// enumerator value instead of searching. A row out of place would give two actions each other's
// names without a compile error.
constexpr std::array<ActionInfo, actionCount> actionInfos{{
    {ActionID::newProject, "file.new", "New Project"},
    {ActionID::openProject, "file.open", "Open Project"},
    {ActionID::save, "file.save", "Save"},
    {ActionID::saveAs, "file.saveAs", "Save As"},
    {ActionID::importMedia, "file.import", "Import Media"},
    {ActionID::undo, "edit.undo", "Undo"},
    {ActionID::redo, "edit.redo", "Redo"},
    {ActionID::selectAll, "edit.selectAll", "Select All"},
    {ActionID::deselectAll, "edit.deselectAll", "Deselect All"},
    {ActionID::deleteClips, "edit.delete", "Delete (Lift)"},
    {ActionID::rippleDelete, "edit.rippleDelete", "Ripple Delete"},
    {ActionID::playPause, "playback.playPause", "Play/Pause"},
    {ActionID::stop, "playback.stop", "Stop"},
    {ActionID::stepForward, "playback.stepForward", "Step Forward"},
    {ActionID::stepBackward, "playback.stepBackward", "Step Backward"},
    {ActionID::goToStart, "playback.goToStart", "Go to Start"},
    {ActionID::goToEnd, "playback.goToEnd", "Go to End"},
    {ActionID::shuttleReverse, "playback.shuttleReverse", "Shuttle Reverse (J)"},
    {ActionID::shuttleStop, "playback.shuttleStop", "Shuttle Stop (K)"},
    {ActionID::shuttleForward, "playback.shuttleForward", "Shuttle Forward (L)"},
    {ActionID::selectionTool, "tool.selection", "Selection Tool"},
    {ActionID::trimTool, "tool.trim", "Trim Tool"},
    {ActionID::bladeTool, "tool.blade", "Blade Tool"},
    {ActionID::setInPoint, "mark.setIn", "Set In Point"},
    {ActionID::setOutPoint, "mark.setOut", "Set Out Point"},
    {ActionID::clearInPoint, "mark.clearIn", "Clear In Point"},
    {ActionID::clearOutPoint, "mark.clearOut", "Clear Out Point"},
    {ActionID::addMarker, "mark.addMarker", "Add Marker"},
    {ActionID::nextMarker, "mark.nextMarker", "Next Marker"},
    {ActionID::previousMarker, "mark.previousMarker", "Previous Marker"},
    {ActionID::blade, "clip.blade", "Blade"},
    {ActionID::bladeAll, "clip.bladeAll", "Blade All"},
    {ActionID::toggleClipEnabled, "clip.toggleEnabled", "Toggle Clip Enabled"},
    {ActionID::addVideoTrack, "timeline.addVideoTrack", "Add Video Track"},
    {ActionID::addAudioTrack, "timeline.addAudioTrack", "Add Audio Track"},
    {ActionID::toggleSnapping, "timeline.toggleSnapping", "Toggle Snapping"},
    {ActionID::workspaceEdit, "workspace.edit", "Edit Workspace"},
    {ActionID::workspaceColor, "workspace.color", "Color Workspace"},
    {ActionID::workspaceAudio, "workspace.audio", "Audio Workspace"},
    {ActionID::workspaceEffects, "workspace.effects", "Effects Workspace"},
    {ActionID::workspaceDeliver, "workspace.deliver", "Deliver Workspace"},
    {ActionID::toggleSidebar, "view.toggleSidebar", "Toggle Sidebar"},
    {ActionID::toggleInspector, "view.toggleInspector", "Toggle Inspector"},
}};

// Does no range check, so the value must be a real enumerator. For example, `ActionID::save` has
// value 2 and picks the third row, "file.save".
const ActionInfo& info(ActionID action) { return actionInfos[static_cast<std::size_t>(action)]; }

// Short `std::int64_t` copies of the modifier bits, which keep the tables below narrow. Bits
// combine with `|`: `sft | cmd` is 2 | 1 = 3.
constexpr std::int64_t cmd = KeyCombo::command;
constexpr std::int64_t sft = KeyCombo::shift;
constexpr std::int64_t opt = KeyCombo::option;
constexpr std::int64_t ctl = KeyCombo::control;

// The entries all three presets share; each preset then sets its own differences.
ShortcutTable commonShortcuts() {
    using A = ActionID;
    // Add Video Track and Add Audio Track have no entry here, and no preset adds one, so they have
    // a combination only through an override. Letters are lower case, with Shift given as a
    // modifier bit and not by an upper-case letter.
    return {
        {A::newProject, {"n", cmd}},
        {A::openProject, {"o", cmd}},
        {A::save, {"s", cmd}},
        {A::saveAs, {"s", sft | cmd}},
        {A::importMedia, {"i", cmd}},
        {A::undo, {"z", cmd}},
        {A::redo, {"z", sft | cmd}},
        {A::selectAll, {"a", cmd}},
        {A::deselectAll, {"a", sft | cmd}},
        {A::deleteClips, {"delete", 0}},
        {A::rippleDelete, {"delete", sft}},
        {A::playPause, {"space", 0}},
        {A::stop, {"escape", 0}},
        {A::stepForward, {"right", 0}},
        {A::stepBackward, {"left", 0}},
        {A::goToStart, {"home", 0}},
        {A::goToEnd, {"end", 0}},
        {A::shuttleReverse, {"j", 0}},
        {A::shuttleStop, {"k", 0}},
        {A::shuttleForward, {"l", 0}},
        {A::selectionTool, {"a", 0}},
        {A::trimTool, {"t", 0}},
        {A::bladeTool, {"b", 0}},
        {A::setInPoint, {"i", 0}},
        {A::setOutPoint, {"o", 0}},
        {A::clearInPoint, {"i", opt}},
        {A::clearOutPoint, {"o", opt}},
        {A::addMarker, {"m", 0}},
        {A::nextMarker, {"down", sft}},
        {A::previousMarker, {"up", sft}},
        {A::blade, {"b", cmd}},
        {A::bladeAll, {"b", sft | cmd}},
        {A::toggleClipEnabled, {"v", 0}},
        {A::toggleSnapping, {"n", 0}},
        {A::workspaceEdit, {"1", sft}},
        {A::workspaceColor, {"2", sft}},
        {A::workspaceAudio, {"3", sft}},
        {A::workspaceEffects, {"4", sft}},
        {A::workspaceDeliver, {"5", sft}},
        {A::toggleSidebar, {"s", opt | cmd}},
        {A::toggleInspector, {"i", opt | cmd}},
    };
}

// Works on its own copy of the common table, so one preset's changes don't reach another.
// Assigning to an existing action replaces its combination; the common one is then no longer bound
// to that action.
ShortcutTable makePreset(NLEPreset preset) {
    using A = ActionID;
    auto table = commonShortcuts();
    switch (preset) {
    case NLEPreset::davinciResolve:
        break;
    case NLEPreset::premierePro:
        table[A::stop] = {"s", 0};
        // Selection Tool takes over plain V, which the common table gives to Toggle Clip Enabled;
        // that action moves to Shift+E below, so the two don't collide.
        table[A::selectionTool] = {"v", 0};
        table[A::bladeTool] = {"c", 0};
        table[A::nextMarker] = {"m", sft};
        table[A::previousMarker] = {"m", sft | cmd};
        table[A::blade] = {"k", cmd};
        table[A::bladeAll] = {"k", sft | cmd};
        table[A::toggleClipEnabled] = {"e", sft};
        table[A::toggleSnapping] = {"s", cmd};
        break;
    case NLEPreset::finalCutPro:
        table[A::nextMarker] = {"'", ctl};
        table[A::previousMarker] = {";", ctl};
        table[A::toggleSidebar] = {"0", cmd};
        table[A::toggleInspector] = {"4", cmd};
        break;
    }
    return table;
}

// Created on first call and shared from then on, so the manager's reference stays valid until
// static objects are destroyed at exit.
QSettings& applicationSettings() {
    static QSettings settings("Orvanta", "Orvanta");
    return settings;
}

// The stored overrides, or none when the value is not an object of complete, well-typed combinations.
std::optional<ShortcutTable> decodeOverrides(const QByteArray& bytes) {
    namespace Json = Platform::Core::Json;
    try {
        const auto document = Json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        ShortcutTable overrides;
        for (const auto& [name, value] : Json::requireObject(document).items()) {
            // The combination is read before the name is checked, so a malformed value rejects the
            // whole store even under a name that matches no action. A well-formed value under an
            // unknown name is just skipped.
            KeyCombo combo{Json::stringAt(value, "key"), Json::int64At(value, "modifiers")};
            if (auto action = actionFromRawValue(name)) overrides[*action] = std::move(combo);
        }
        return overrides;
    } catch (const std::exception&) {
        // Overrides already collected are dropped along with the local table, so the caller gets
        // either the complete result or none.
        return std::nullopt;
    }
}

}  // namespace

// Derived from the catalogue once, on first call, so the list can't drift from the rows; callers
// share the one static array.
const std::array<ActionID, actionCount>& allActions() {
    static const auto actions = [] {
        std::array<ActionID, actionCount> list{};
        for (std::size_t i = 0; i < actionCount; ++i) list[i] = actionInfos[i].action;
        return list;
    }();
    return actions;
}

std::string_view rawValue(ActionID action) { return info(action).raw; }
std::string_view displayName(ActionID action) { return info(action).name; }

// An exact, case-sensitive scan of the catalogue. It is the inverse of `rawValue` as long as no
// two rows share a raw name.
std::optional<ActionID> actionFromRawValue(std::string_view text) {
    for (const auto& entry : actionInfos) {
        if (entry.raw == text) return entry.action;
    }
    return std::nullopt;
}

// Takes the part of the raw name before the first dot: "clip.bladeAll" gives "clip" and so "Clip".
// A prefix not listed here, "view" included, falls through to "View", so a new group needs its own
// line.
std::string_view category(ActionID action) {
    const auto raw = rawValue(action);
    const auto prefix = raw.substr(0, raw.find('.'));
    if (prefix == "file") return "File";
    if (prefix == "edit") return "Edit";
    if (prefix == "playback") return "Playback";
    if (prefix == "tool") return "Tools";
    if (prefix == "mark") return "Mark";
    if (prefix == "clip") return "Clip";
    if (prefix == "timeline") return "Timeline";
    if (prefix == "workspace") return "Workspace";
    return "View";
}

namespace {

// Maps the named keys first, then single characters: "b" becomes U+0042, which is `Qt::Key_B`.
// Empty text and unlisted longer names end as `Qt::Key_unknown`.
Qt::Key qtKeyOf(const std::string& key) {
    if (key == "space") return Qt::Key_Space;
    if (key == "delete") return Qt::Key_Delete;
    if (key == "escape") return Qt::Key_Escape;
    if (key == "home") return Qt::Key_Home;
    if (key == "end") return Qt::Key_End;
    if (key == "left") return Qt::Key_Left;
    if (key == "right") return Qt::Key_Right;
    if (key == "down") return Qt::Key_Down;
    if (key == "up") return Qt::Key_Up;
    // A printable character: Qt's key code is the character's upper-case code.
    const auto text = QString::fromStdString(key);
    if (text.size() == 1) return static_cast<Qt::Key>(text.at(0).toUpper().unicode());
    return Qt::Key_unknown;
}

}  // namespace

// Translates bit by bit, ignoring bits outside the four. For example, {"z", 3} has the command and
// shift bits and becomes Ctrl+Shift+Z in Qt's terms.
QKeySequence keySequenceOf(const KeyCombo& combo) {
    const auto key = qtKeyOf(combo.key);
    if (key == Qt::Key_unknown) return {};
    Qt::KeyboardModifiers modifiers;
    if (combo.modifiers & KeyCombo::command) modifiers |= Qt::ControlModifier;
    if (combo.modifiers & KeyCombo::option) modifiers |= Qt::AltModifier;
    if (combo.modifiers & KeyCombo::shift) modifiers |= Qt::ShiftModifier;
    if (combo.modifiers & KeyCombo::control) modifiers |= Qt::MetaModifier;
    return QKeySequence(QKeyCombination(modifiers, key));
}

std::string KeyCombo::displayString() const {
    if (const auto sequence = keySequenceOf(*this); !sequence.isEmpty())
        return sequence.toString(QKeySequence::NativeText).toStdString();
    // Reached only when the key text maps to no Qt key. A combination {"f13", 3} would read
    // "Ctrl+Shift+F13", since the labels are added in a fixed order whatever the order of the
    // bits.
    std::string text;
    const auto add = [&](std::int64_t bit, const char* label) {
        if (modifiers & bit) text.append(label).append("+");
    };
    add(command, "Ctrl");
    add(option, "Alt");
    add(shift, "Shift");
    add(control, "Meta");
    // The cast to `unsigned char` is needed because `std::toupper` has undefined behaviour for
    // negative values, which bytes of non-ASCII text can be where `char` is signed.
    for (char c : key) text.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return text;
}

std::string_view rawValue(NLEPreset preset) {
    switch (preset) {
    case NLEPreset::davinciResolve:
        return "DaVinci Resolve";
    case NLEPreset::premierePro:
        return "Premiere Pro";
    case NLEPreset::finalCutPro:
        return "Final Cut Pro";
    }
    // Reached only by a value outside the enumeration; it gives the same preset that `load` falls
    // back to.
    return "DaVinci Resolve";
}

std::optional<NLEPreset> presetFromRawValue(std::string_view text) {
    for (NLEPreset preset : allPresets) {
        if (rawValue(preset) == text) return preset;
    }
    return std::nullopt;
}

// Builds the tables on first call and returns a reference that lasts until exit. The array must
// follow the order of the `NLEPreset` enumerators, which serve as its index.
const ShortcutTable& presetShortcuts(NLEPreset preset) {
    static const std::array<ShortcutTable, 3> tables{
        makePreset(NLEPreset::davinciResolve), makePreset(NLEPreset::premierePro), makePreset(NLEPreset::finalCutPro)};
    return tables[static_cast<std::size_t>(preset)];
}

// The manager is allocated and never deleted, so its destructor does not run while static objects
// are torn down at exit.
KeyboardShortcutManager& KeyboardShortcutManager::shared() {
    static KeyboardShortcutManager* manager = new KeyboardShortcutManager(applicationSettings());
    return *manager;
}

KeyboardShortcutManager::KeyboardShortcutManager(QSettings& settings, QObject* parent)
    : QObject(parent), settings_(settings) {
    load();
}

// Returns a fresh copy on each call, so a caller's table does not follow later changes. An
// override also adds an action the preset lacks.
ShortcutTable KeyboardShortcutManager::shortcuts() const {
    auto table = presetShortcuts(activePreset_);
    for (const auto& [action, combo] : overrides_) table[action] = combo;
    return table;
}

// Gives the same answer as a lookup in `shortcuts()`, but without copying the table. Empty means
// that neither layer binds the action.
std::optional<KeyCombo> KeyboardShortcutManager::shortcut(ActionID action) const {
    if (auto found = overrides_.find(action); found != overrides_.end()) return found->second;
    const auto& preset = presetShortcuts(activePreset_);
    if (auto found = preset.find(action); found != preset.end()) return found->second;
    return std::nullopt;
}

// Clears every override too, even when the preset is already active.
void KeyboardShortcutManager::applyPreset(NLEPreset preset) {
    setState(preset, {});
    persist();
}

// Edits a copy, because `setState` compares old and new to decide whether to signal. Without an
// override the erase does nothing and no signal is sent, though the values are still stored.
void KeyboardShortcutManager::resetShortcut(ActionID action) {
    auto next = overrides_;
    next.erase(action);
    setState(activePreset_, std::move(next));
    persist();
}

void KeyboardShortcutManager::resetAllToPreset() {
    setState(activePreset_, {});
    persist();
}

// Both members are set before the signal, so a listener reading the manager sees the new state.
// The callers persist afterwards, so a directly connected listener runs before the settings are
// written.
void KeyboardShortcutManager::setState(NLEPreset preset, ShortcutTable overrides) {
    if (preset == activePreset_ && overrides == overrides_) return;
    activePreset_ = preset;
    overrides_ = std::move(overrides);
    Q_EMIT changed();
}

// Sets the members directly and sends no signal, as it runs inside the constructor. A missing or
// unknown preset name gives DaVinci Resolve, and missing or rejected overrides give an empty
// table.
void KeyboardShortcutManager::load() {
    const auto stored = settings_.value(activePresetKey).toString().toStdString();
    activePreset_ = presetFromRawValue(stored).value_or(NLEPreset::davinciResolve);
    const auto bytes = settings_.value(customShortcutsKey).toByteArray();
    overrides_ = bytes.isEmpty() ? ShortcutTable{} : decodeOverrides(bytes).value_or(ShortcutTable{});
}

// Stores only the overrides, not the effective table, so an action without one keeps following the
// preset. Blade overridden to Ctrl+B is written as {"clip.blade":{"key":"b","modifiers":1}}.
void KeyboardShortcutManager::persist() {
    settings_.setValue(activePresetKey, QString::fromStdString(std::string(rawValue(activePreset_))));
    try {
        auto object = Platform::Core::Json::Value::object();
        for (const auto& [action, combo] : overrides_) {
            object[std::string(rawValue(action))] = {{"key", combo.key}, {"modifiers", combo.modifiers}};
        }
        const auto text = Platform::Core::Json::writeCompact(object);
        settings_.setValue(customShortcutsKey, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const std::exception&) {
        // The preset name is stored; the overrides value keeps its old content.
    }
    // Runs after a failed encoding as well, so the preset name is still written out.
    settings_.sync();
}

}  // namespace OrvantaApp
