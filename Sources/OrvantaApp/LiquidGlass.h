#pragma once
// Glass styling helpers: one consistent look for panel headers, bars, the workspace tab bar, the ruler
// and buttons. Qt offers no glass material, so each helper gives a plain translucent form: headers and bars a
// translucent grey, square-cornered background (a style sheet on the widget); the tab bar the same with
// corners of radius 8; the ruler a denser grey; buttons borderless (auto-raised or flat), the prominent one
// the window's default (bordered) button. These six functions are all there is.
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
