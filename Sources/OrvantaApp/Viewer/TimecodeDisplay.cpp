/*
 * Formats a time as timecode through TimeMapping and shows it in a small fixed-font label.
 */
#include "OrvantaApp/Viewer/TimecodeDisplay.h"

#include <QFontDatabase>

#include "OrvantaApp/Common/TimeMapping.h"

namespace OrvantaApp {

TimecodeDisplay::TimecodeDisplay(QWidget* parent) : QLabel("00:00:00:00", parent) {
    auto font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(9);
    setFont(font);
    setStyleSheet(
        "QLabel { color: white; background-color: rgba(0, 0, 0, 153); border-radius: 4px; "
        "padding: 4px 8px; }");
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TimecodeDisplay::setTime(const CoreMediaPlus::Rational& time, const CoreMediaPlus::Rational& frameRate) {
    const auto text = QString::fromStdString(TimeMapping::timecode(time, frameRate));
    // Callers may set the time on every refresh; an unchanged text returns here, so the label is
    // neither laid out nor repainted again.
    if (text == this->text()) return;
    setText(text);
    setAccessibleDescription(text);
}

}  // namespace OrvantaApp
