#pragma once
// DetachedPanelWindow: the detached inspector, media browser or video scopes in a window of their own — a header
// with the title and a "Re-dock" button that closes the window, above a second instance of the panel.
#include <QWidget>

#include <memory>

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class DetachedPanelWindow final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { inspector, browser, scopes };
    DetachedPanelWindow(Kind kind, std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    /// "detached-inspector", "detached-browser" or "detached-scopes".
    static QString identifier(Kind kind);

private:
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine_;
};

}  // namespace OrvantaApp
