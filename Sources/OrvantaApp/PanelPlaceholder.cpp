#include "OrvantaApp/PanelPlaceholder.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

namespace OrvantaApp {

QIcon appIcon(const QString& name) {
    struct Entry {
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    static const QHash<QString, Entry> icons{
        {"film", {"video-x-generic", QStyle::SP_MediaPlay}},
        {"paintpalette", {"applications-graphics", QStyle::SP_DesktopIcon}},
        {"waveform", {"audio-x-generic", QStyle::SP_MediaVolume}},
        {"sparkles", {"starred", QStyle::SP_DialogApplyButton}},
        {"square.and.arrow.up", {"document-send", QStyle::SP_ArrowUp}},
        {"sidebar.left", {"view-left-pane", QStyle::SP_ArrowLeft}},
        {"sidebar.right", {"view-right-pane", QStyle::SP_ArrowRight}},
        {"uiwindow.split.2x1", {"window-new", QStyle::SP_TitleBarNormalButton}},
        {"photo.on.rectangle", {"image-x-generic", QStyle::SP_DirIcon}},
        {"xmark.circle", {"window-close", QStyle::SP_DialogCloseButton}},
        {"rectangle.split.2x2", {"view-grid", QStyle::SP_FileDialogListView}},
        {"video", {"camera-video", QStyle::SP_MediaPlay}},
        {"arrow.uturn.backward", {"edit-undo", QStyle::SP_ArrowBack}},
        {"gear", {"preferences-system", QStyle::SP_ComputerIcon}},
        {"keyboard", {"input-keyboard", QStyle::SP_FileDialogDetailedView}},
        {"play.rectangle", {"media-playback-start", QStyle::SP_MediaPlay}},
        {"paintbrush", {"preferences-desktop-theme", QStyle::SP_DesktopIcon}},
    };
    const auto found = icons.constFind(name);
    if (found == icons.constEnd()) return {};
    auto icon = QIcon::fromTheme(QString::fromLatin1(found->theme));
    if (icon.isNull() && qApp) icon = qApp->style()->standardIcon(found->fallback);
    return icon;
}

PanelPlaceholder::PanelPlaceholder(const QString& title, const QString& objectName, QWidget* parent)
    : QFrame(parent) {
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
    note->setEnabled(false);
    layout->addStretch();
    layout->addWidget(label);
    layout->addWidget(note);
    layout->addStretch();
}

}  // namespace OrvantaApp
