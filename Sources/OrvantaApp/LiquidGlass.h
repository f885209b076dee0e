#pragma once
// Glass styling helpers: one consistent look for panel headers, bars, the workspace tab bar, the ruler
// and buttons. Qt offers no glass material, so each helper applies its fallback form: headers and bars a
// translucent, square-cornered background; the tab bar the same with corners of radius 8; the ruler a
// denser background; buttons borderless, the prominent one the window's default (bordered) button.
// The identity modifier and the container change nothing.
class QAbstractButton;
class QPushButton;
class QWidget;

namespace OrvantaApp::LiquidGlass {

void button(QAbstractButton& button);
void prominentButton(QPushButton& button);
void sidebarHeader(QWidget& widget);
void bar(QWidget& widget);
void tabBar(QWidget& widget);
void ruler(QWidget& widget);

}  // namespace OrvantaApp::LiquidGlass
