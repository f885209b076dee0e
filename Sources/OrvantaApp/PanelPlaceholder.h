#pragma once
// Icons by the names the windows use, and the plainly labelled empty area that holds a panel's place in
// a layout until that panel exists.
#include <QFrame>
#include <QIcon>

namespace OrvantaApp {

/// The icon for one of the names the windows use ("film", "sidebar.left", …): a theme icon, else a
/// standard style icon, else an empty icon.
QIcon appIcon(const QString& name);

class PanelPlaceholder final : public QFrame {
    Q_OBJECT
public:
    /// An empty, framed area titled `title`; `objectName` names the pane for tests and styling.
    PanelPlaceholder(const QString& title, const QString& objectName, QWidget* parent = nullptr);
};

}  // namespace OrvantaApp
