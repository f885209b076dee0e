#pragma once
// The plainly labelled empty area that holds a panel's place in a layout until that panel exists.
#include <QFrame>

#include "OrvantaApp/Common/Icons.h"

namespace OrvantaApp {

class PanelPlaceholder final : public QFrame {
    Q_OBJECT
public:
    /// An empty, framed area titled `title`; `objectName` names the pane for tests and styling.
    PanelPlaceholder(const QString& title, const QString& objectName, QWidget* parent = nullptr);
};

}  // namespace OrvantaApp
