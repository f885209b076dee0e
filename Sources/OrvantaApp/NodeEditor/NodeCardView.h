#pragma once
// NodeCardView: one node of the node editor drawn as a card — a header tinted by the node's kind with a
// green (enabled) or red (disabled) dot and the name, then one row per port, inputs first, each with its
// round marker on its side of the card (cyan inputs on the left, orange outputs on the right). The card
// changes nothing itself: taps and drags go to the editor through its callbacks.
//
// Gestures: a tap on the card outside the rows selects; a drag of 10 points or more moves the card, its
// centre following the pointer. On a port row a tap completes a pending connection there, and a drag of
// 5 points or more starts one from it (every move reports again, with the pointer's place on the canvas).
#include <QColor>
#include <QPointF>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace EffectsEngine {
class CompositorNode;
}

namespace OrvantaApp {

/// Tells a tap from a drag: once the pointer has moved `threshold` points from the press, every further move
/// belongs to a drag and the release ends no tap.
class TapOrDrag {
public:
    explicit TapOrDrag(double threshold) : threshold_(threshold) {}
    void press(QPointF at);
    /// True when this move is part of a drag.
    bool move(QPointF at);
    /// True when the release ends a tap.
    bool release();

private:
    double threshold_;
    QPointF pressedAt_;
    bool pressed_ = false;
    bool dragging_ = false;
};

struct NodeCardCallbacks {
    std::function<void()> onSelect;
    /// (port name, is output, pointer on the canvas)
    std::function<void(const std::string&, bool, QPointF)> onPortDragStarted;
    /// (port name, is output): a tap on a port row.
    std::function<void(const std::string&, bool)> onPortDragEnded;
    /// The card's centre follows the pointer (canvas coordinates).
    std::function<void(QPointF)> onMoved;
};

/// The header colour of a node's kind, at opacity 0.3; gray for a kind the editor does not offer.
QColor nodeHeaderColor(const EffectsEngine::CompositorNode& node);
/// "<name> node", then ", selected" and ", disabled" as they apply.
QString nodeAccessibleName(const EffectsEngine::CompositorNode& node, bool selected);

class PortRow final : public QWidget {
    Q_OBJECT
public:
    PortRow(std::string port, const QString& label, bool isOutput, QWidget* parent);
    const std::string& port() const { return port_; }
    bool isOutput() const { return isOutput_; }

    std::function<void()> onTap;
    std::function<void(QPointF)> onDrag;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string port_;
    QString label_;
    bool isOutput_;
    TapOrDrag gesture_{5};
};

class NodeCardView final : public QWidget {
    Q_OBJECT
public:
    NodeCardView(std::shared_ptr<EffectsEngine::CompositorNode> node, NodeCardCallbacks callbacks, QWidget* parent);

    const std::shared_ptr<EffectsEngine::CompositorNode>& node() const { return node_; }
    bool isSelected() const { return selected_; }
    /// Shows the selection and re-reads the node's name and state.
    void setSelected(bool selected);
    /// Centres the card on `centre` (canvas coordinates).
    void placeAt(QPointF centre);
    const std::vector<PortRow*>& rows() const { return rows_; }
    PortRow* row(const std::string& port, bool isOutput) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<EffectsEngine::CompositorNode> node_;
    NodeCardCallbacks callbacks_;
    std::vector<PortRow*> rows_;
    bool selected_ = false;
    TapOrDrag gesture_{10};
};

}  // namespace OrvantaApp
