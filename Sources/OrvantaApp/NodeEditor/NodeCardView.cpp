/*
 * Draws a node as a card with one child widget per port and turns mouse events into callbacks. The
 * card and each row own a TapOrDrag, fed with press, move and release in that order, which decides
 * whether a gesture is a tap or a drag. Rows accept left presses on their own area, so the card
 * handles only those on the rest of its surface. Row positions must agree with NodeEditorGeometry,
 * because the ends of the connections are computed there and not taken from these widgets.
 */
#include "OrvantaApp/NodeEditor/NodeCardView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <typeinfo>

#include "EffectsEngine/CompositorNodes.h"
#include "OrvantaApp/NodeEditor/NodeEditorGeometry.h"

namespace OrvantaApp {

namespace Geometry = NodeEditorGeometry;
using namespace EffectsEngine;

namespace {

constexpr double cornerRadius = 8;

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}

double distance(QPointF a, QPointF b) {
    const QPointF d = a - b;
    return std::hypot(d.x(), d.y());
}

}  // namespace

void TapOrDrag::press(QPointF at) {
    pressed_ = true;
    dragging_ = false;
    pressedAt_ = at;
}

bool TapOrDrag::move(QPointF at) {
    // Without a press there is no drag; this covers moves after a press of another button, which
    // the widgets do not pass on to this class.
    if (!pressed_) return false;
    // The distance counts only until the threshold is first reached. With 10, a pointer 9 points
    // away is not yet dragging, at 10 it is, and coming back to 2 still belongs to the drag.
    if (!dragging_ && distance(at, pressedAt_) < threshold_) return false;
    dragging_ = true;
    return true;
}

bool TapOrDrag::release() {
    // Worked out before the reset below; a release without a press is no tap.
    const bool tap = pressed_ && !dragging_;
    pressed_ = dragging_ = false;
    return tap;
}

QColor nodeHeaderColor(const CompositorNode& node) {
    // typeid compares the exact dynamic type, so a class derived from BlurNode, for example, would
    // get the gray and not the blur colour.
    const auto& kind = typeid(node);
    QColor color(142, 142, 147);  // gray
    if (kind == typeid(InputNode)) color = QColor(0, 122, 255);
    else if (kind == typeid(OutputNode)) color = QColor(52, 199, 89);
    else if (kind == typeid(BlendNode)) color = QColor(255, 149, 0);
    else if (kind == typeid(TransformNode)) color = QColor(175, 82, 222);
    else if (kind == typeid(ColorCorrectionNode)) color = QColor(255, 204, 0);
    else if (kind == typeid(BlurNode)) color = QColor(50, 173, 230);
    else if (kind == typeid(KeyerNode)) color = QColor(0, 199, 190);
    return withOpacity(color, 0.3);
}

QString nodeAccessibleName(const CompositorNode& node, bool selected) {
    QString name = QString::fromStdString(node.name()) + " node";
    if (selected) name += ", selected";
    if (!node.isEnabled()) name += ", disabled";
    return name;
}

// --- PortRow ----------------------------------------------------------------------------------------------

PortRow::PortRow(std::string port, const QString& label, bool isOutput, QWidget* parent)
    : QWidget(parent), port_(std::move(port)), label_(label), isOutput_(isOutput) {
    // The prefix keeps an input and an output of the same name apart.
    setObjectName(QString::fromStdString((isOutput ? "port.output." : "port.input.") + port_));
    setAccessibleName(QString(isOutput ? "Output" : "Input") + " port: " + label);
    setAccessibleDescription("Drag to create a connection, or tap to connect to an active drag");
    setFixedSize(int(Geometry::cardWidth), int(Geometry::rowHeight));
    setCursor(Qt::CrossCursor);
}

void PortRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    // The marker's centre lies on the card's edge, where connections end.
    const QPointF marker(isOutput_ ? width() - 1 - 5.0 : 5.0, y);
    painter.setPen(QPen(withOpacity(Qt::white, 0.5), 0.5));
    painter.setBrush(isOutput_ ? QColor(255, 149, 0) : QColor(50, 173, 230));
    painter.drawEllipse(marker, 5, 5);
    auto font = painter.font();
    font.setPointSizeF(7);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    // 14 points stay free on both sides, which clears the marker of 10 points' diameter.
    const QRectF text(14, 0, width() - 28, height());
    painter.drawText(text, Qt::AlignVCenter | (isOutput_ ? Qt::AlignRight : Qt::AlignLeft), label_);
}

void PortRow::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base handler, which ignores the event and so lets it travel up to
    // the card. A left press stays accepted here, so the card does not start a gesture of its own.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    gesture_.press(event->position());
}

void PortRow::mouseMoveEvent(QMouseEvent* event) {
    // The row's parent is the card and the card's parent the canvas, hence two levels up. Putting
    // a widget in between would make the callback report coordinates of the wrong surface.
    if (gesture_.move(event->position()) && onDrag) onDrag(mapTo(parentWidget()->parentWidget(), event->position()));
}

void PortRow::mouseReleaseEvent(QMouseEvent* event) {
    // The release is evaluated before the callback is tested, so the gesture is reset even when no
    // callback is set. The end of a drag calls nothing.
    if (event->button() == Qt::LeftButton && gesture_.release() && onTap) onTap();
}

// --- NodeCardView -----------------------------------------------------------------------------------------

NodeCardView::NodeCardView(std::shared_ptr<CompositorNode> node, NodeCardCallbacks callbacks, QWidget* parent)
    : QWidget(parent), node_(std::move(node)), callbacks_(std::move(callbacks)) {
    setObjectName(QString::fromStdString("node." + node_->id().string()));
    setAccessibleDescription("Tap to select, drag to reposition");
    // Size and rows are taken from the node's ports once, here; setSelected does not read them
    // again, so a changed port list needs a new card.
    const QSizeF size = Geometry::cardSize(*node_);
    setFixedSize(size.toSize());
    // Rows start right under the header, so each port marker lies where connections end.
    int y = int(Geometry::headerHeight);
    const auto addRows = [&](const std::vector<NodePortDescriptor>& ports, bool isOutput) {
        for (const auto& port : ports) {
            auto* row = new PortRow(port.name, QString::fromStdString(port.label), isOutput, this);
            row->move(0, y);
            y += int(Geometry::rowHeight);
            // The name is copied into the handler, because port refers to a list element that need
            // not outlive this constructor.
            row->onTap = [this, name = port.name, isOutput] {
                if (callbacks_.onPortDragEnded) callbacks_.onPortDragEnded(name, isOutput);
            };
            row->onDrag = [this, name = port.name, isOutput](QPointF canvasPoint) {
                if (callbacks_.onPortDragStarted) callbacks_.onPortDragStarted(name, isOutput, canvasPoint);
            };
            // The card owns the row as its Qt parent; the list only points to it.
            rows_.push_back(row);
        }
    };
    // Inputs must come first: y runs on through both calls, and outputPortPosition counts the
    // input rows ahead of the outputs.
    addRows(node_->inputDescriptors(), false);
    addRows(node_->outputDescriptors(), true);
    // Also gives the card its first accessible name.
    setSelected(false);
}

void NodeCardView::setSelected(bool selected) {
    selected_ = selected;
    setAccessibleName(nodeAccessibleName(*node_, selected));
    update();
}

void NodeCardView::placeAt(QPointF centre) {
    // The top comes from the same function as the port positions, so curves meet the rows.
    // Rounding to whole pixels can shift the card by up to half a point against them.
    move(int(std::lround(centre.x() - width() / 2.0)), int(std::lround(Geometry::cardTop(*node_, centre))));
}

// The side is part of the key, since an input and an output may share a name; null when no row
// matches.
PortRow* NodeCardView::row(const std::string& port, bool isOutput) const {
    for (auto* row : rows_)
        if (row->port() == port && row->isOutput() == isOutput) return row;
    return nullptr;
}

void NodeCardView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The inset of 1 leaves room for the selection outline, whose 2-point pen reaches 1 point
    // beyond the path.
    const QRectF card = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(card, cornerRadius, cornerRadius);
    painter.fillPath(shape.translated(0, 2), QColor(0, 0, 0, 40));  // the shadow
    painter.fillPath(shape, palette().color(QPalette::Base));

    painter.save();
    // Clipping gives the rectangular header strip the card's round corners; it must be undone
    // before the outline is drawn, or the outer half of that line would be cut off.
    painter.setClipPath(shape);
    // The strip starts at 1 because of the inset, so a height of headerHeight - 1 ends it exactly
    // where the first row begins.
    painter.fillRect(QRectF(card.left(), card.top(), card.width(), Geometry::headerHeight - 1),
                     nodeHeaderColor(*node_));
    painter.restore();

    painter.setPen(Qt::NoPen);
    painter.setBrush(node_->isEnabled() ? QColor(52, 199, 89) : QColor(255, 59, 48));
    painter.drawEllipse(QPointF(12, Geometry::headerHeight / 2), 4, 4);
    auto font = painter.font();
    font.setPointSizeF(8.5);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::Text));
    // The title starts at 22, past the dot that ends at 16, and stops 8 points before the right
    // edge; a longer name is elided.
    const QRectF title(22, 0, width() - 30, Geometry::headerHeight);
    painter.drawText(
        title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(QString::fromStdString(node_->name()), Qt::ElideRight, int(title.width())));

    painter.setBrush(Qt::NoBrush);
    if (selected_) painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    else painter.setPen(QPen(withOpacity(palette().color(QPalette::PlaceholderText), 0.3), 1));
    painter.drawPath(shape);
}

void NodeCardView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    gesture_.press(event->position());
}

void NodeCardView::mouseMoveEvent(QMouseEvent* event) {
    // Mapped to the canvas through the card's present place, as local coordinates alone would lose
    // their meaning while the card moves under the pointer.
    if (gesture_.move(event->position()) && callbacks_.onMoved) callbacks_.onMoved(mapToParent(event->position()));
}

void NodeCardView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && gesture_.release() && callbacks_.onSelect) callbacks_.onSelect();
}

}  // namespace OrvantaApp
