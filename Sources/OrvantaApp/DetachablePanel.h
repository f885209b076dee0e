#pragma once
// The auxiliary windows: the detached inspector, media browser and video scopes (a header with the
// title and a "Re-dock" button that closes the window, above a second instance of the panel), and the
// multicam viewer, which shows the angles of the selected multicam clip as tiles and cuts to an angle at
// the playhead when one is clicked.
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Uuid.h"

class QGridLayout;
class QVBoxLayout;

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

class MulticamViewerView final : public QWidget {
    Q_OBJECT
public:
    explicit MulticamViewerView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);

    /// The first selected clip (in the selection's order) that stands for a multicam clip, or none.
    std::optional<Platform::Core::Uuid> selectedMulticamClipID() const;
    /// Rebuilds the content from the selection, the multicam model and the playhead.
    void rebuild();
    /// Columns of the grid for `angleCount` angles: 2 up to four angles, else 3.
    static int columnCount(std::size_t angleCount) { return angleCount <= 4 ? 2 : 3; }

private:
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QVBoxLayout* contentLayout_ = nullptr;
    QWidget* content_ = nullptr;
    std::vector<Platform::Core::ScopedConnection> connections_;
    bool rebuildPending_ = false;
};

}  // namespace OrvantaApp
