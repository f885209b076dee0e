/*
 * Gives panels and buttons their shared look. The four panel helpers go through one function that
 * writes a translucent mid-grey style sheet and differ only in opacity and corner radius, while
 * the two button helpers just set Qt's own auto-raise, flat and default properties.
 */
#include "OrvantaApp/LiquidGlass.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QString>
#include <QToolButton>
#include <QWidget>

namespace OrvantaApp::LiquidGlass {

namespace {

void material(QWidget& widget, int alpha, int radius) {
    widget.setAttribute(Qt::WA_StyledBackground, true);
    // The name is read once, so set it before styling; without one the rule selects QWidget and
    // reaches the child widgets too.
    const auto name = widget.objectName().isEmpty() ? QString() : QStringLiteral("#") + widget.objectName();
    widget.setStyleSheet(QStringLiteral("%1 { background-color: rgba(128, 128, 128, %2); border-radius: %3px; }")
                             .arg(name.isEmpty() ? QStringLiteral("QWidget") : name)
                             .arg(alpha)
                             .arg(radius));
}

}  // namespace

void button(QAbstractButton& target) {
    if (auto* tool = qobject_cast<QToolButton*>(&target)) tool->setAutoRaise(true);
    if (auto* push = qobject_cast<QPushButton*>(&target)) push->setFlat(true);
}

void prominentButton(QPushButton& target) {
    target.setFlat(false);
    target.setDefault(true);
}

void sidebarHeader(QWidget& widget) { material(widget, 28, 0); }
void bar(QWidget& widget) { material(widget, 28, 0); }
void tabBar(QWidget& widget) { material(widget, 28, 8); }
void ruler(QWidget& widget) { material(widget, 60, 0); }

}  // namespace OrvantaApp::LiquidGlass
