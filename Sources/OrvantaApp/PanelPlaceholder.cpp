/*
 * Builds a sunken frame with a bold title and a dimmed note below it, both centred.
 */
#include "OrvantaApp/PanelPlaceholder.h"

#include <QLabel>
#include <QVBoxLayout>

namespace OrvantaApp {

PanelPlaceholder::PanelPlaceholder(const QString& title, const QString& objectName, QWidget* parent) : QFrame(parent) {
    setObjectName(objectName);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    auto font = label->font();
    font.setBold(true);
    label->setFont(font);
    auto* note = new QLabel(tr("(empty area: this panel is not part of the application yet)"), this);
    note->setAlignment(Qt::AlignCenter);
    // A disabled label is drawn in the palette's disabled colours, which sets the note off from
    // the title.
    note->setEnabled(false);
    // This stretch and the equal one at the end keep the labels vertically centred.
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(note);
    layout->addStretch();
}

}  // namespace OrvantaApp
