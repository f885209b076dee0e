/*
 * Watches the key events of the whole application and turns those meant for one window into
 * editing actions. Qt offers a key first as a ShortcutOverride and then as a KeyPress. Both go
 * through actionFor, which decides whether the key has an action here; the first only claims the
 * key and the second runs the action through dispatchAction. Apart from a slider's claimed keys,
 * an event without an action passes on to the focused widget or the menus. Before install, or once
 * the engine is gone, everything passes.
 */
#include "OrvantaApp/KeyboardEventHandler.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWindow>
#include <QWidget>

#include "OrvantaAPI/Facades/SelectionAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/EngineServices.h"
#include "OrvantaApp/TimelineActions.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

/// Whether the widget lies in a panel marked with the property (for example "ownsDeleteKeys").
bool ownsKeys(QWidget* widget, const char* property) {
    // The search starts at the widget itself and climbs through its parents, so marking a panel
    // covers all it contains. An unset property reads as false, and so does a null widget.
    for (; widget; widget = widget->parentWidget())
        if (widget->property(property).toBool()) return true;
    return false;
}

/// The keys a panel with a transport of its own (the source viewer) takes while it has the focus.
bool isTransportAction(ActionID action) {
    // Stop, stepping and the jumps to start and end are not listed, so they still drive the
    // timeline while such a panel has the focus.
    return action == ActionID::playPause || action == ActionID::shuttleReverse || action == ActionID::shuttleStop ||
           action == ActionID::shuttleForward || action == ActionID::setInPoint || action == ActionID::setOutPoint;
}

/// A focused slider moves with the arrow, Home, End and page keys (a slider's keys are the slider's): the
/// playhead's step and jump keys wait until the focus leaves it.
bool isSliderKey(QWidget* focus, int key) {
    if (!qobject_cast<QAbstractSlider*>(focus)) return false;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// Accepts null and objects that are not widgets, for which the answer is no, so callers can pass
// the focus widget unchecked.
bool isTextEntry(QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return false;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
        qobject_cast<QAbstractSpinBox*>(widget)) {
        return true;
    }
    // A combo box that only offers a list takes no typing, so shortcuts stay active while it has
    // the focus.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->isEditable();
    // The viewport of a text edit receives its keys through the edit.
    return widget->parentWidget() &&
           (qobject_cast<QTextEdit*>(widget->parentWidget()) || qobject_cast<QPlainTextEdit*>(widget->parentWidget()));
}

}  // namespace

KeyboardEventHandler::KeyboardEventHandler(QWidget& window, KeyboardShortcutManager& shortcuts, QObject* parent)
    : QObject(parent), window_(&window), shortcuts_(shortcuts) {}

KeyboardEventHandler::~KeyboardEventHandler() { uninstall(); }

void KeyboardEventHandler::install(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, ToolCallback onToolChange,
                                   WorkspaceCallback onWorkspaceChange, MessageCallback onMessage) {
    engine_ = engine;
    toolBinding_ = std::move(onToolChange);
    workspaceBinding_ = std::move(onWorkspaceChange);
    messages_ = std::move(onMessage);
    // A second call replaces the engine and the callbacks without adding the filter again. If no
    // application object exists yet, the flag stays false and a later call can still install it.
    if (!installed_ && qApp) {
        qApp->installEventFilter(this);
        installed_ = true;
    }
}

void KeyboardEventHandler::uninstall() {
    // The destructor also comes through here, possibly after the application object is gone, hence
    // the check on qApp.
    if (installed_ && qApp) qApp->removeEventFilter(this);
    installed_ = false;
}

// Gives a key the name that the shortcut table uses. Named keys come first, then the shifted
// digits, then printable ASCII, and last the text of the event. Backspace and Delete share one
// name, so a binding to "delete" answers to both.
std::string KeyboardEventHandler::normalizedKey(int qtKey, Qt::KeyboardModifiers modifiers, const QString& text) {
    switch (qtKey) {
    case Qt::Key_Space:
        return "space";
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        return "delete";
    case Qt::Key_Escape:
        return "escape";
    case Qt::Key_Home:
        return "home";
    case Qt::Key_End:
        return "end";
    case Qt::Key_Left:
        return "left";
    case Qt::Key_Right:
        return "right";
    case Qt::Key_Down:
        return "down";
    case Qt::Key_Up:
        return "up";
    default:
        break;
    }
    if (modifiers & Qt::ShiftModifier) {
        // Shift+digit gives a symbol on most layouts; the presets bind the digit.
        static const std::string shifted = ")!@#$%^&*(";
        // The symbols stand in digit order, so a symbol's position is its digit: Shift+1 arrives
        // as "!", found at position 1, and ")" at position 0 gives "0". The range check comes
        // before the cast because Qt's codes for special keys do not fit in a char and would be
        // cut down to an unrelated one.
        if (qtKey >= 0x20 && qtKey < 0x7f) {
            if (auto at = shifted.find(static_cast<char>(qtKey)); at != std::string::npos) return std::to_string(at);
        }
    }
    if (qtKey >= 0x20 && qtKey < 0x7f) {
        // Qt reports letter keys as capitals with or without Shift, so the A key gives "a" both
        // times. Shift itself is carried separately by modifierValue.
        return std::string(1, static_cast<char>(QChar(qtKey).toLower().unicode()));
    }
    // Letters outside ASCII are matched by the text they type. A key that types nothing, such as
    // F5, gives an empty string, which actionFor turns away.
    return text.toLower().toStdString();
}

std::int64_t KeyboardEventHandler::modifierValue(Qt::KeyboardModifiers modifiers) {
    std::int64_t value = 0;
    // On macOS Qt reports the Command key as ControlModifier and the Control key as MetaModifier,
    // so this mapping fits there, and on other systems Ctrl takes the part of command. The keypad
    // flag is not carried over, so it cannot keep a combination from matching.
    if (modifiers & Qt::ControlModifier) value |= KeyCombo::command;
    if (modifiers & Qt::ShiftModifier) value |= KeyCombo::shift;
    if (modifiers & Qt::AltModifier) value |= KeyCombo::option;
    if (modifiers & Qt::MetaModifier) value |= KeyCombo::control;
    return value;
}

std::optional<ActionID> KeyboardEventHandler::matchAction(const ShortcutTable& table, const KeyCombo& combo) {
    // If two actions are bound to the same combination, the first one met in the table's order
    // wins.
    for (const auto& [action, bound] : table) {
        if (bound == combo) return action;
    }
    return std::nullopt;
}

// The actions listed here have no case in dispatchAction. Answering false leaves their keys
// unclaimed, so a menu item with the same key can run. An action added to the enum counts as
// handled by default: it needs a case in dispatchAction or a place in this list, or its key would
// be claimed and do nothing.
bool KeyboardEventHandler::isHandledHere(ActionID action) {
    switch (action) {
    case ActionID::newProject:
    case ActionID::openProject:
    case ActionID::save:
    case ActionID::saveAs:
    case ActionID::importMedia:
    case ActionID::addVideoTrack:
    case ActionID::addAudioTrack:
    case ActionID::toggleSidebar:
    case ActionID::toggleInspector:
        return false;
    default:
        return true;
    }
}

std::optional<ActionID> KeyboardEventHandler::actionFor(QObject* target, QKeyEvent& event) const {
    if (!window_) return std::nullopt;
    // Only keys aimed at this window: a widget inside it, or its native window when nothing has the focus.
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        // A dialog is a window of its own even when the main window is its parent, so keys typed
        // in it are left alone.
        if (widget->window() != window_.data() || isTextEntry(widget)) return std::nullopt;
    } else if (auto* native = qobject_cast<QWindow*>(target)) {
        if (native != window_->windowHandle()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // The focus is checked besides the target because Qt delivers a key to the native window
    // before the focused widget. Without this, a letter typed into a text field would be taken as
    // a shortcut on its way there.
    if (isTextEntry(QApplication::focusWidget()) || isSliderKey(QApplication::focusWidget(), event.key()))
        return std::nullopt;
    if (event.key() == 0 || event.key() == Qt::Key_unknown) return std::nullopt;
    const KeyCombo combo{normalizedKey(event.key(), event.modifiers(), event.text()), modifierValue(event.modifiers())};
    if (combo.key.empty()) return std::nullopt;
    auto action = matchAction(shortcuts_.shortcuts(), combo);
    if (!action || !isHandledHere(*action)) return std::nullopt;
    // A panel that keeps a selection of its own (the node editor) deletes that selection with these keys.
    if ((*action == ActionID::deleteClips || *action == ActionID::rippleDelete) &&
        ownsKeys(QApplication::focusWidget(), "ownsDeleteKeys"))
        return std::nullopt;
    // Returning nothing leaves the key unclaimed, so it travels on to the focused panel.
    if (isTransportAction(*action) && ownsKeys(QApplication::focusWidget(), "ownsTransportKeys")) return std::nullopt;
    return action;
}

bool KeyboardEventHandler::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // These two event types both carry a QKeyEvent, which the cast below depends on.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
    auto engine = engine_.lock();
    if (!engine) return false;
    auto& keyEvent = static_cast<QKeyEvent&>(*event);
    // A focused slider's keys are claimed from the menus too (Step Forward and Go to Start have the same keys),
    // so the key press reaches the slider.
    if (type == QEvent::ShortcutOverride && isSliderKey(QApplication::focusWidget(), keyEvent.key()) &&
        QApplication::focusWidget()->window() == window_.data()) {
        // isSliderKey is false when nothing has the focus, so the window test after it has a
        // widget to ask. Only the override is claimed; for the key press that follows, actionFor
        // finds no action and the event goes on to the slider.
        event->accept();
        return true;
    }
    const auto action = actionFor(watched, keyEvent);
    if (!action) return false;
    if (type == QEvent::ShortcutOverride) {
        // Claim the key so that the menu bar's item with the same key does not also run; the key press
        // that follows performs the action.
        event->accept();
        return true;
    }
    // Returning true afterwards stops the event at the first object that receives it. Otherwise
    // the filter would see the same press again at the focused widget and run the action twice. A
    // held key sends repeated presses, and each of them runs the action.
    dispatchAction(*action, *engine);
    return true;
}

void KeyboardEventHandler::dispatchAction(ActionID action, OrvantaAPI::OrvantaEngine& engine) {
    namespace T = TimelineActions;
    namespace S = EngineServices;
    // Read once, before the action runs, as the time for the in and out points.
    const auto now = engine.transport().currentTime();
    // Callbacks are optional: with none installed, a tool or workspace key is still consumed but
    // changes nothing.
    const auto tool = [this](EditingTool value) {
        if (toolBinding_) toolBinding_(value);
    };
    const auto workspace = [this](WorkspaceType value) {
        if (workspaceBinding_) workspaceBinding_(value);
    };
    // Undo and redo report when their step has run, which may be after the window (and this handler) is gone.
    const auto report = [self = QPointer<KeyboardEventHandler>(this)](bool ok, const std::string& message) {
        if (self && self->messages_) self->messages_(ok, message);
    };
    switch (action) {
    case ActionID::undo:
        S::undo(engine, report);
        break;
    case ActionID::redo:
        S::redo(engine, report);
        break;
    case ActionID::selectAll:
        engine.selection().selectAll();
        break;
    case ActionID::deselectAll:
        engine.selection().deselectAll();
        break;
    case ActionID::deleteClips:
        T::liftSelectedClips(engine);
        break;
    case ActionID::rippleDelete:
        T::rippleDeleteSelectedClips(engine);
        break;
    case ActionID::playPause:
        T::playPause(engine);
        break;
    case ActionID::stop:
        T::stop(engine);
        break;
    case ActionID::stepForward:
        T::stepForward(engine);
        break;
    case ActionID::stepBackward:
        T::stepBackward(engine);
        break;
    case ActionID::goToStart:
        T::goToStart(engine);
        break;
    case ActionID::goToEnd:
        T::goToEnd(engine);
        break;
    case ActionID::shuttleReverse:
        S::pressJ(engine);
        break;
    case ActionID::shuttleStop:
        S::pressK(engine);
        break;
    case ActionID::shuttleForward:
        S::pressL(engine);
        break;
    case ActionID::selectionTool:
        tool(EditingTool::selection);
        break;
    case ActionID::trimTool:
        tool(EditingTool::trim);
        break;
    case ActionID::bladeTool:
        tool(EditingTool::blade);
        break;
    case ActionID::setInPoint:
        S::setInPoint(engine, now);
        break;
    case ActionID::setOutPoint:
        S::setOutPoint(engine, now);
        break;
    case ActionID::clearInPoint:
        S::clearInPoint(engine);
        break;
    case ActionID::clearOutPoint:
        S::clearOutPoint(engine);
        break;
    case ActionID::addMarker:
        T::addMarkerAtPlayhead(engine);
        break;
    case ActionID::nextMarker:
        T::navigateToNextMarker(engine);
        break;
    case ActionID::previousMarker:
        T::navigateToPreviousMarker(engine);
        break;
    case ActionID::blade:
        T::bladeAtPlayhead(engine);
        break;
    case ActionID::bladeAll:
        T::bladeAllAtPlayhead(engine);
        break;
    case ActionID::toggleClipEnabled:
        T::toggleClipEnabled(engine);
        break;
    case ActionID::toggleSnapping:
        T::toggleSnapping(engine);
        break;
    case ActionID::workspaceEdit:
        workspace(WorkspaceType::edit);
        break;
    case ActionID::workspaceColor:
        workspace(WorkspaceType::color);
        break;
    case ActionID::workspaceAudio:
        workspace(WorkspaceType::audio);
        break;
    case ActionID::workspaceEffects:
        workspace(WorkspaceType::effects);
        break;
    case ActionID::workspaceDeliver:
        workspace(WorkspaceType::deliver);
        break;
    // An action without a case is ignored. The menu-owned ones do not get this far from the event
    // filter, since actionFor has already turned them away.
    default:
        break;
    }
}

}  // namespace OrvantaApp
