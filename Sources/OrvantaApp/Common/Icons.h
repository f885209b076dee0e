#pragma once
// The icon registry: every icon of the application, drawn with QPainter (nothing is read from the
// desktop theme, so the editor looks the same everywhere and no artwork needs a licence). Icons are
// looked up by symbol name ("film", "scissors", "lock.fill", …); the names are only keys.
//
// `icon` gives a QIcon for buttons and menus, drawn in the palette's text colour (dimmed when disabled,
// the highlighted-text colour when selected) at any size; custom-painted views draw a symbol straight
// into their own painter in a colour of their choice with `paintSymbol`.
#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QString>

#include <string_view>
#include <vector>

class QPainter;

namespace OrvantaApp::Icons {

/// The icon for a symbol name; an empty icon for a name the registry does not hold.
QIcon icon(std::string_view name);
/// Draws the symbol into `box` (kept square, centred) in `color`; false, drawing nothing, for an unknown name.
bool paintSymbol(QPainter& painter, std::string_view name, const QRectF& box, const QColor& color);
bool contains(std::string_view name);
/// Every symbol name, sorted.
std::vector<std::string_view> names();

}  // namespace OrvantaApp::Icons

namespace OrvantaApp {
/// Shorthand for `Icons::icon` with a Qt string.
QIcon appIcon(const QString& name);
}  // namespace OrvantaApp
