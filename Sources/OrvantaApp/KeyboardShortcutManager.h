#pragma once
// The keyboard shortcut model: the 43 actions that can carry a shortcut, a key combination, the three
// built-in presets and the one shortcut manager (active preset plus the user's per-action overrides).
//
// Modifier bits keep the editor's own names; on Linux Command is the Ctrl key, Option is Alt and Control
// is the Meta (Super) key. A combination is shown as the menus show its key (Qt's native text: "Ctrl+Shift+Z",
// "Space", "Del", "Esc"), so the menus, Settings and the shortcut reference spell every key the same way.
//
// Stored in QSettings: "com.orvanta.activePreset" (the preset's raw value) and
// "com.orvanta.customShortcuts" (UTF-8 JSON bytes: action raw value -> {"key", "modifiers"}). Overrides
// only enter from the store when the manager is made; a malformed store is ignored as a whole, members
// naming no action are dropped. Every reset or preset change stores both values.
#include <QKeySequence>
#include <QObject>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QSettings;

namespace OrvantaApp {

enum class ActionID {
    newProject,
    openProject,
    save,
    saveAs,
    importMedia,
    undo,
    redo,
    selectAll,
    deselectAll,
    deleteClips,
    rippleDelete,
    playPause,
    stop,
    stepForward,
    stepBackward,
    goToStart,
    goToEnd,
    shuttleReverse,
    shuttleStop,
    shuttleForward,
    selectionTool,
    trimTool,
    bladeTool,
    setInPoint,
    setOutPoint,
    clearInPoint,
    clearOutPoint,
    addMarker,
    nextMarker,
    previousMarker,
    blade,
    bladeAll,
    toggleClipEnabled,
    addVideoTrack,
    addAudioTrack,
    toggleSnapping,
    workspaceEdit,
    workspaceColor,
    workspaceAudio,
    workspaceEffects,
    workspaceDeliver,
    toggleSidebar,
    toggleInspector,
};
inline constexpr std::size_t actionCount = 43;
/// Every action in declaration order (the order of every list of actions).
const std::array<ActionID, actionCount>& allActions();
std::string_view rawValue(ActionID action);
std::optional<ActionID> actionFromRawValue(std::string_view text);
std::string_view displayName(ActionID action);
/// "File", "Edit", "Playback", "Tools", "Mark", "Clip", "Timeline", "Workspace" or "View".
std::string_view category(ActionID action);

struct KeyCombo {
    enum Modifier : std::int64_t { command = 1, shift = 2, option = 4, control = 8 };
    std::string key;             // "space", "delete", "left"… or the lower-case character
    std::int64_t modifiers = 0;  // a set of Modifier bits

    /// The text the menus show for the combination (Qt's native text of `keySequenceOf`); a key that has no
    /// key sequence shows as its key text in upper case after the modifier labels (Ctrl, Alt, Shift, Meta).
    std::string displayString() const;
    friend bool operator==(const KeyCombo&, const KeyCombo&) = default;
};

/// The key sequence of a combination: Command is Ctrl, Option is Alt, Control is Meta; empty for a key text
/// that names no key.
QKeySequence keySequenceOf(const KeyCombo& combo);

enum class NLEPreset { davinciResolve, premierePro, finalCutPro };
inline constexpr std::array<NLEPreset, 3> allPresets{NLEPreset::davinciResolve, NLEPreset::premierePro,
                                                     NLEPreset::finalCutPro};
std::string_view rawValue(NLEPreset preset);
std::optional<NLEPreset> presetFromRawValue(std::string_view text);

/// An action table, iterated in action declaration order (which also decides ties on a shared combination).
using ShortcutTable = std::map<ActionID, KeyCombo>;
/// The preset's 41 entries (no Add Video Track, no Add Audio Track).
const ShortcutTable& presetShortcuts(NLEPreset preset);

class KeyboardShortcutManager final : public QObject {
    Q_OBJECT
public:
    inline static const char* const activePresetKey = "com.orvanta.activePreset";
    inline static const char* const customShortcutsKey = "com.orvanta.customShortcuts";

    /// The process's one manager over the application's QSettings, made on first use.
    static KeyboardShortcutManager& shared();
    /// A manager over `settings` (kept by reference; it must outlive the manager). The application uses
    /// `shared()`; tests make their own over a temporary store.
    explicit KeyboardShortcutManager(QSettings& settings, QObject* parent = nullptr);

    NLEPreset activePreset() const { return activePreset_; }
    /// The effective table: the preset's entries with every override laid over them.
    ShortcutTable shortcuts() const;
    std::optional<KeyCombo> shortcut(ActionID action) const;
    bool hasOverride(ActionID action) const { return overrides_.count(action) != 0; }

    void applyPreset(NLEPreset preset);
    void resetShortcut(ActionID action);
    void resetAllToPreset();

Q_SIGNALS:
    void changed();

private:
    void load();
    void persist();
    void setState(NLEPreset preset, ShortcutTable overrides);

    QSettings& settings_;
    NLEPreset activePreset_ = NLEPreset::davinciResolve;
    ShortcutTable overrides_;
};

}  // namespace OrvantaApp
