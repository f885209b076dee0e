#pragma once
// Small building blocks the side panels share: the thin divider, the glass header bar with a title, the
// centred empty state (symbol, title, caption), caption-sized labels and titled group boxes, and the one
// way a panel starts an engine call whose outcome it does not wait for.
#include <QString>

#include <functional>
#include <string>

#include "Platform/Core/Task.h"

class QFrame;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace OrvantaApp::PanelWidgets {

/// A one-point line across (Qt::Horizontal) or down the parent.
QFrame* divider(QWidget* parent, bool horizontal = true);
/// The header bar: `title` in a bold label, then whatever the caller adds to the returned row.
QWidget* headerBar(const QString& title, QWidget* parent, QHBoxLayout** row = nullptr);
/// The centred empty state of a panel: the symbol (36 points, hidden from accessibility), the title and
/// the caption, between flexible space.
QWidget* emptyState(const char* symbol, const QString& title, const QString& caption, QWidget* parent,
                    int symbolSize = 36);
/// A label in the caption size; `secondary` dims it like secondary text.
QLabel* caption(const QString& text, QWidget* parent, bool secondary = false, bool monospaced = false);
/// A push button in the caption size with its accessible name and hint.
QPushButton* captionButton(const QString& title, const QString& name, const QString& hint, QWidget* parent);
/// A titled group box whose content is a vertical stack with spacing 8 (returned in `content`).
QGroupBox* group(const QString& title, QWidget* parent, QVBoxLayout** content);
/// Fills `owner` with a frameless vertical scroll area around a vertical stack padded 12 points with
/// `spacing` between its items; returns the stack (its parent widget is the scrolled content).
QVBoxLayout* scrollingStack(QWidget& owner, int spacing);
/// A label showing the symbol at `size` points.
QLabel* symbol(const char* name, int size, QWidget* parent);

/// Runs `work` on the GUI thread without waiting for it; its outcome (and any error) is dropped.
void detach(Platform::Core::Task<> work);
/// Like `detach`, calling `failed` on the GUI thread with the error's text when `work` throws.
void detach(Platform::Core::Task<> work, std::function<void(const std::string&)> failed);

}  // namespace OrvantaApp::PanelWidgets
