#pragma once
// MulticamViewerView: the window showing the angles of the selected multicam clip as tiles; clicking one cuts to
// that angle at the playhead.
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Uuid.h"

class QVBoxLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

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
