/*
 * Builds a top-level window around a fresh inspector, media browser or scopes panel. The
 * constructor looks up the window's texts and sizes by kind, stacks a header with the re-dock
 * button over a divider, and then adds the panel itself. The panel shares the engine with the rest
 * of the application. Closing the window is all that the button does, so whoever opened it must
 * notice the close to bring the docked copy back.
 */
#include "OrvantaApp/DetachedPanelWindow.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"
#include "OrvantaApp/Scopes/ScopeView.h"

namespace OrvantaApp {

QString DetachedPanelWindow::identifier(Kind kind) {
    switch (kind) {
    case Kind::inspector:
        return "detached-inspector";
    case Kind::browser:
        return "detached-browser";
    case Kind::scopes:
        return "detached-scopes";
    }
    return {};
}

DetachedPanelWindow::DetachedPanelWindow(Kind kind, std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent, Qt::Window), engine_(std::move(engine)) {
    struct Layout {
        const char* title;
        const char* pane;
        const char* help;
        int minWidth, idealWidth, minHeight, idealHeight;
    };
    // Indexed by the numeric value of `kind`, so the rows must stay in the order of the
    // enumerators: inspector, browser, scopes. A new kind needs a row here and a case in both
    // switches.
    static const Layout layouts[] = {
        {"Inspector", "pane.inspector", "Return inspector to main window", 280, 320, 400, 600},
        {"Media Browser", "pane.mediaBrowser", "Return browser to main window", 280, 350, 400, 500},
        {"Video Scopes", "pane.scopes", "Return scopes to main window", 300, 400, 300, 350},
    };
    const auto& spec = layouts[static_cast<int>(kind)];
    setObjectName(identifier(kind));
    setWindowTitle(spec.title);
    setMinimumSize(spec.minWidth, spec.minHeight);
    resize(spec.idealWidth, spec.idealHeight);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    auto* redock = new QPushButton("Re-dock");
    redock->setObjectName("redock");
    redock->setToolTip(spec.help);
    LiquidGlass::button(*redock);
    // `close` hides the window; Qt deletes it as well only if `Qt::WA_DeleteOnClose` is set on it.
    connect(redock, &QPushButton::clicked, this, &QWidget::close);
    QHBoxLayout* row = nullptr;
    auto* header = PanelWidgets::headerBar(spec.title, this, &row);
    header->setObjectName("panelHeader");
    row->addWidget(redock);
    stack->addWidget(header);
    stack->addWidget(PanelWidgets::divider(this));
    QWidget* panel = nullptr;
    switch (kind) {
    case Kind::inspector:
        // Uses the member, because the constructor's `engine` parameter has been moved from by
        // now.
        panel = new InspectorView(engine_, this);
        break;
    case Kind::browser:
        panel = new MediaBrowserView(engine_, this);
        break;
    case Kind::scopes:
        panel = new ScopeView(engine_, this);
        break;
    }
    stack->addWidget(panel, 1);
}

}  // namespace OrvantaApp
