/*
 * Draws the node graph and keeps one child widget per node and per connection in step with it.
 * Graph, layout, selection and pending drag are read from the editor; the canvas itself holds only
 * two maps of widgets by id, and it passes taps and drags back to the editor. The sync method
 * matches these maps to the graph and asks for a repaint, while paintEvent draws grid, curves and
 * drag preview from the editor's state. A repaint alone therefore moves the curves but not the
 * cards or squares.
 */
#include "OrvantaApp/NodeEditor/NodeCanvas.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <set>

#include "EffectsEngine/NodeGraph.h"
#include "OrvantaApp/NodeEditor/NodeCardView.h"
#include "OrvantaApp/NodeEditor/NodeEditorGeometry.h"
#include "OrvantaApp/NodeEditor/NodeEditorView.h"

namespace OrvantaApp {

namespace Geometry = NodeEditorGeometry;
using Platform::Core::Uuid;

namespace {

constexpr int targetSize = 20;

/// An invisible square that selects one connection.
class ConnectionTarget final : public QWidget {
public:
    ConnectionTarget(Uuid id, NodeEditorView& editor, QWidget* parent) : QWidget(parent), id_(id), editor_(editor) {
        setObjectName(QString::fromStdString("connection." + id.string()));
        setAccessibleName("Connection");
        setAccessibleDescription("Tap to select the connection");
        setFixedSize(targetSize, targetSize);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // The base handler is not called, so the press stays accepted here and does not travel up
        // to the canvas, which would clear the selection just made.
        if (event->button() == Qt::LeftButton) editor_.selectConnection(id_);
    }

private:
    Uuid id_;
    NodeEditorView& editor_;
};

}  // namespace

NodeCanvas::NodeCanvas(NodeEditorView& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("nodeCanvas");
    setAccessibleName("Node graph canvas");
    setFixedSize(int(Geometry::canvasSize), int(Geometry::canvasSize));
    setFocusPolicy(Qt::ClickFocus);
}

// The line at 0 counts too: with a spacing of 40, a width of 90 gives floor(2.25) + 1 = 3 lines,
// at 0, 40 and 80.
std::pair<int, int> NodeCanvas::gridLineCount(QSizeF size) {
    return {int(std::floor(size.width() / Geometry::gridSpacing)) + 1,
            int(std::floor(size.height() / Geometry::gridSpacing)) + 1};
}

NodeCardView* NodeCanvas::card(const Uuid& nodeID) const {
    const auto found = cards_.find(nodeID);
    return found == cards_.end() ? nullptr : found->second;
}

QWidget* NodeCanvas::connectionTarget(const Uuid& connectionID) const {
    const auto found = targets_.find(connectionID);
    return found == targets_.end() ? nullptr : found->second;
}

// Known ids keep their widget, new ids get one, and widgets whose id is gone are dropped; without
// a graph both id sets stay empty and everything is dropped. Reuse matters because a card holds
// its own press state, so replacing it in the middle of a drag would end the drag.
void NodeCanvas::sync() {
    const auto& graph = editor_.graph();
    std::set<Uuid> nodeIDs, connectionIDs;
    if (graph) {
        for (const auto& node : graph->nodes()) {
            const Uuid id = node->id();
            nodeIDs.insert(id);
            // For an unknown id operator[] inserts a null pointer, and the reference lets the new
            // card be stored in that same entry.
            auto*& card = cards_[id];
            if (!card) {
                NodeCardCallbacks callbacks{[this, id] { editor_.selectNode(id); },
                                            [this, id](const std::string& port, bool isOutput, QPointF pointer) {
                                                editor_.startConnectionDrag(id, port, isOutput, pointer);
                                            },
                                            [this, id](const std::string& port, bool isOutput) {
                                                editor_.completeConnection(id, port, isOutput);
                                            },
                                            [this, id](QPointF centre) { editor_.moveNode(id, centre); }};
                card = new NodeCardView(node, std::move(callbacks), this);
                // A child created after its parent is visible stays hidden until it is shown.
                card->show();
            }
            card->setSelected(editor_.layout().selectedNodeID == id);
            card->placeAt(editor_.position(id));
            // Raising in graph order makes the stacking follow that order: a later node's card
            // lies over an earlier one's.
            card->raise();
        }
        for (const auto& connection : graph->connections()) {
            connectionIDs.insert(connection.id);
            auto*& target = targets_[connection.id];
            if (!target) {
                target = new ConnectionTarget(connection.id, editor_, this);
                target->show();
            }
            // The mean of the two ends is also the curve's own midpoint, as its control points are
            // symmetric. Ends at (100, 50) and (300, 150) give (200, 100), and the square's corner
            // goes to (190, 90).
            const QPointF middle = (editor_.outputPortPosition(connection.sourceNodeID, connection.sourcePort) +
                                    editor_.inputPortPosition(connection.destNodeID, connection.destPort)) /
                                   2;
            target->move(int(std::lround(middle.x() - targetSize / 2.0)),
                         int(std::lround(middle.y() - targetSize / 2.0)));
        }
        // The squares lie over the cards, as they are listed after them.
        for (const auto& connection : graph->connections()) targets_[connection.id]->raise();
    }
    for (auto it = cards_.begin(); it != cards_.end();) {
        if (nodeIDs.count(it->first)) {
            ++it;
            continue;
        }
        // Deletion is deferred so that a sync reached from one of the card's own callbacks does
        // not free it while its handler runs; hiding makes it vanish at once.
        it->second->deleteLater();
        it->second->hide();
        it = cards_.erase(it);
    }
    // The same pass for the squares; erase returns the next entry, so only the kept branch
    // advances the iterator.
    for (auto it = targets_.begin(); it != targets_.end();) {
        if (connectionIDs.count(it->first)) {
            ++it;
            continue;
        }
        it->second->deleteLater();
        it->second->hide();
        it = targets_.erase(it);
    }
    update();
}

void NodeCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QRectF exposed = event->rect();
    painter.fillRect(exposed, palette().color(QPalette::Base));

    QColor gridColor = palette().color(QPalette::PlaceholderText);
    gridColor.setAlphaF(0.08f);
    painter.setPen(QPen(gridColor, 0.5));
    const double first = Geometry::gridSpacing;
    // Starts at the grid line on or before the exposed edge, so partial repaints hit the same
    // lines as a full one: a left edge of 130 gives floor(3.25) * 40 = 120.
    for (double x = std::floor(exposed.left() / first) * first; x <= std::min(exposed.right() + 1, double(width()));
         x += first)
        painter.drawLine(QPointF(x, exposed.top()), QPointF(x, exposed.bottom() + 1));
    for (double y = std::floor(exposed.top() / first) * first; y <= std::min(exposed.bottom() + 1, double(height()));
         y += first)
        painter.drawLine(QPointF(exposed.left(), y), QPointF(exposed.right() + 1, y));

    const auto& graph = editor_.graph();
    if (!graph) return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    for (const auto& connection : graph->connections()) {
        const auto path =
            Geometry::bezierPath(editor_.outputPortPosition(connection.sourceNodeID, connection.sourcePort),
                                 editor_.inputPortPosition(connection.destNodeID, connection.destPort));
        // The margin of 3 covers the pen, which at its widest reaches 1.5 points beyond the path;
        // without it a curve's rim could be missing after a partial repaint.
        if (!path.boundingRect().adjusted(-3, -3, 3, 3).intersects(exposed)) continue;
        const bool selected = editor_.layout().selectedConnectionID == connection.id;
        painter.setPen(selected ? QPen(palette().color(QPalette::Highlight), 3) : QPen(QColor(255, 149, 0), 2));
        painter.drawPath(path);
    }
    // Painted last and so over the connections, but still under the cards, since child widgets are
    // drawn on top of their parent.
    if (const auto& drag = editor_.dragConnection()) {
        QPen dashed(QColor(255, 204, 0, 178), 2, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
        dashed.setDashPattern({3, 1.5});  // 6 and 3 points at width 2
        dashed.setMiterLimit(10);
        painter.setPen(dashed);
        painter.drawPath(Geometry::bezierPath(drag->startPoint, drag->currentPoint));
    }
}

void NodeCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) editor_.clearSelection();
    // The base handler ignores the event, so the press also goes on to the parent widget.
    QWidget::mousePressEvent(event);
}

}  // namespace OrvantaApp
