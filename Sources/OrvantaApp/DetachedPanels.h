#pragma once
// DetachedPanels: which of the detachable panels (inspector, media browser, video scopes) stand in a window of
// their own. While one does, the main windows leave their docked copy out (the media browser's place in the
// sidebar says where it went), so the panel is on screen once; closing its window ("Re-dock") brings the docked
// copy back where the workspace shows it. Main thread only.
#include <QObject>

#include <array>

namespace OrvantaApp {

class DetachedPanels final : public QObject {
    Q_OBJECT
public:
    enum class Panel { inspector, browser, scopes };

    explicit DetachedPanels(QObject* parent = nullptr) : QObject(parent) {}

    bool isDetached(Panel panel) const { return detached_[static_cast<std::size_t>(panel)]; }
    /// Announces `changed` when the state changes.
    void setDetached(Panel panel, bool detached);

Q_SIGNALS:
    void changed();

private:
    std::array<bool, 3> detached_{};
};

}  // namespace OrvantaApp
