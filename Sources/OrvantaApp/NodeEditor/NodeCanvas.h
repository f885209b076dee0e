#pragma once
// NodeCanvas: the node editor's 4000 × 4000 drawing surface. Bottom to top: the grid (a line every 40
// points), the connections (orange, the selected one thicker in the accent colour) with the dashed preview of
// a pending connection, one card per node, and one invisible 20-point square per connection at its midpoint
// that selects it. A tap that no card or square takes clears the selection. It paints only what is exposed.
#include <QWidget>

#include <map>
#include <utility>
#include <vector>

#include "Platform/Core/Uuid.h"

namespace OrvantaApp {

class NodeCardView;
class NodeEditorView;

class NodeCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit NodeCanvas(NodeEditorView& editor, QWidget* parent = nullptr);

    /// Brings cards and connection squares in line with the editor's graph and layout.
    void sync();
    NodeCardView* card(const Platform::Core::Uuid& nodeID) const;
    /// The square that selects a connection, or null.
    QWidget* connectionTarget(const Platform::Core::Uuid& connectionID) const;
    /// The grid lines a surface of `size` gets: (vertical, horizontal).
    static std::pair<int, int> gridLineCount(QSizeF size);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    NodeEditorView& editor_;
    std::map<Platform::Core::Uuid, NodeCardView*> cards_;
    std::map<Platform::Core::Uuid, QWidget*> targets_;
};

}  // namespace OrvantaApp
