#pragma once
// NodeEditorView: the visual editor of a compositor node graph in the Effects workspace — a toolbar with the
// Add Node menu and the Delete button over a scrollable 4000-point canvas with a grid, the node cards, the
// connections as curves and a dashed curve for a connection being made.
//
// The graph is the editor's own: it makes an empty "Node Graph" when it first comes on screen and hands it
// to nothing else (it is not evaluated, saved or restored). Of the engine it uses the node-graph facade's
// input and transform factories. Nodes are added in a diagonal row from (300, 200); the user moves them by
// dragging, selects a node or a connection (by the square at its midpoint) with a tap, deletes the selection
// with the Delete button or key, and joins ports by dragging from one port and then tapping another. The graph
// refuses a connection that would close a cycle; the refusal is silent. Deleting a node also ends a pending
// connection from it, so no edge can name a deleted node. Main executor only.
#include <QPointF>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Uuid.h"

class QAbstractButton;
class QMenu;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace EffectsEngine {
class NodeGraph;
}
namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class NodeCanvas;
class RepaintBridge;

/// The kinds the Add Node menu offers, in menu order.
enum class NodeType { input, output, blend, transform, colorCorrection, blur, keyer };

/// Card centres and the selection: at most one of a node and a connection.
struct NodeEditorLayout {
    std::map<Platform::Core::Uuid, QPointF> positions;
    std::optional<Platform::Core::Uuid> selectedNodeID;
    std::optional<Platform::Core::Uuid> selectedConnectionID;
};

/// A connection begun at a port and not yet finished.
struct DragConnectionState {
    Platform::Core::Uuid sourceNodeID;
    std::string sourcePort;
    bool isFromOutput = false;
    QPointF startPoint;
    QPointF currentPoint;
};

class NodeEditorView final : public QWidget {
    Q_OBJECT
public:
    explicit NodeEditorView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~NodeEditorView() override;

    /// Null until the view has been on screen.
    const std::shared_ptr<EffectsEngine::NodeGraph>& graph() const { return graph_; }
    const NodeEditorLayout& layout() const { return layout_; }
    const std::optional<DragConnectionState>& dragConnection() const { return dragConnection_; }
    NodeCanvas* canvas() const { return canvas_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QToolButton* addNodeButton() const { return addButton_; }
    QMenu* addNodeMenu() const { return addMenu_; }
    QToolButton* deleteButton() const { return deleteButton_; }

    /// The card position of a node: its stored position, else (100, 100).
    QPointF position(const Platform::Core::Uuid& nodeID) const;
    /// Where a port of a node of the graph lies on the canvas; (0, 0) for a node the graph does not hold.
    QPointF outputPortPosition(const Platform::Core::Uuid& nodeID, const std::string& port) const;
    QPointF inputPortPosition(const Platform::Core::Uuid& nodeID, const std::string& port) const;

    // The editor's operations (what the toolbar, the cards and the canvas call).
    void addNode(NodeType type);
    void deleteSelected();
    void selectNode(const Platform::Core::Uuid& nodeID);
    void selectConnection(const Platform::Core::Uuid& connectionID);
    void clearSelection();
    void moveNode(const Platform::Core::Uuid& nodeID, QPointF centre);
    /// Begins (or restarts) a pending connection at the port; the preview curve ends at `pointer`.
    void startConnectionDrag(const Platform::Core::Uuid& nodeID, const std::string& port, bool isOutput,
                             std::optional<QPointF> pointer = std::nullopt);
    /// A tap on a port: completes the pending connection there (output to input only) and ends it.
    void completeConnection(const Platform::Core::Uuid& nodeID, const std::string& port, bool isOutput);

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void initializeLayout();
    /// Re-reads the graph into the canvas and the toolbar.
    void refresh();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::shared_ptr<EffectsEngine::NodeGraph> graph_;
    NodeEditorLayout layout_;
    std::optional<DragConnectionState> dragConnection_;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    NodeCanvas* canvas_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QMenu* addMenu_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    RepaintBridge* bridge_ = nullptr;
};

}  // namespace OrvantaApp
