/*
 * Builds the node editor's toolbar and pages, and turns clicks, menu choices and keys into changes
 * of a node graph. An operation changes the graph, the stored layout or the pending connection and
 * then calls refresh(), which picks the page, enables Delete and syncs the canvas; beginning a
 * connection only repaints. Nodes and edges live in the graph while card centres and the selection
 * live in layout_ under the same ids, so a change to one often needs a matching change to the
 * other. The graph is made in showEvent, and the operations that use it return or skip their work
 * while it is null.
 */
#include "OrvantaApp/NodeEditor/NodeEditorView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/NodeGraph.h"
#include "OrvantaAPI/Facades/NodeGraphAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/Icons.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/LiquidGlass.h"
#include "OrvantaApp/NodeEditor/NodeCanvas.h"
#include "OrvantaApp/NodeEditor/NodeEditorGeometry.h"

namespace OrvantaApp {

namespace Geometry = NodeEditorGeometry;
using namespace EffectsEngine;
using Platform::Core::Uuid;

NodeEditorView::NodeEditorView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.nodeEditor");
    setAccessibleName("Node Editor");
    setMinimumHeight(200);
    // The delete keys delete the editor's selection, not the timeline's clips.
    setProperty("ownsDeleteKeys", true);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName("nodeToolbar");
    LiquidGlass::bar(*toolbar);
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(12);
    auto* title = new QLabel("Node Graph", toolbar);
    auto font = title->font();
    font.setBold(true);
    title->setFont(font);
    row->addWidget(title);
    row->addStretch(1);

    addButton_ = new QToolButton(toolbar);
    addButton_->setObjectName("nodeEditor.addNode");
    addButton_->setText("Add Node");
    addButton_->setIcon(Icons::icon("plus.circle"));
    addButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addButton_->setPopupMode(QToolButton::InstantPopup);
    addButton_->setAutoRaise(true);
    addButton_->setAccessibleName("Add node");
    addButton_->setAccessibleDescription("Add a new compositor node to the graph");
    addMenu_ = new QMenu(addButton_);
    const std::pair<const char*, NodeType> items[] = {{"Input", NodeType::input},
                                                      {"Output", NodeType::output},
                                                      {"Blend", NodeType::blend},
                                                      {"Transform", NodeType::transform},
                                                      {"Color Correction", NodeType::colorCorrection},
                                                      {"Blur", NodeType::blur},
                                                      {"Keyer", NodeType::keyer}};
    for (const auto& [text, type] : items) {
        // The init capture copies the type into the action: the loop's binding is gone when the
        // action fires, and C++17 does not let a lambda capture a structured binding by name.
        addMenu_->addAction(text, this, [this, type = type] { addNode(type); });
        if (type == NodeType::output) addMenu_->addSeparator();
    }
    addButton_->setMenu(addMenu_);
    row->addWidget(addButton_);

    deleteButton_ = new QToolButton(toolbar);
    deleteButton_->setObjectName("nodeEditor.delete");
    deleteButton_->setIcon(Icons::icon("trash"));
    deleteButton_->setToolTip("Delete selected node or connection");
    deleteButton_->setAccessibleName("Delete selected");
    deleteButton_->setAccessibleDescription("Remove the selected node or connection from the graph");
    LiquidGlass::button(*deleteButton_);
    connect(deleteButton_, &QToolButton::clicked, this, [this] { deleteSelected(); });
    row->addWidget(deleteButton_);
    stack->addWidget(toolbar);
    stack->addWidget(PanelWidgets::divider(this));

    pages_ = new QStackedWidget(this);
    // Page order matters: this empty state is index 0 and the scroll area below is index 1, the
    // numbers refresh() selects by.
    pages_->addWidget(PanelWidgets::emptyState("point.3.connected.trianglepath.dotted", "No Node Graph",
                                               "Use the toolbar to add nodes", pages_));
    scroll_ = new QScrollArea(pages_);
    scroll_->setObjectName("nodeCanvasScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setBackgroundRole(QPalette::Base);
    canvas_ = new NodeCanvas(*this);
    // The scroll area takes ownership of the canvas, so canvas_ is a borrowed pointer.
    scroll_->setWidget(canvas_);
    pages_->addWidget(scroll_);
    stack->addWidget(pages_, 1);

    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    // Comes last because it uses pages_, deleteButton_ and canvas_. With graph_ still null it
    // shows the empty page.
    refresh();
}

NodeEditorView::~NodeEditorView() = default;

void NodeEditorView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first time on screen only: showing the window again must not throw the user's graph away.
    if (!graph_) {
        graph_ = std::make_shared<NodeGraph>(Uuid::random(), "Node Graph");
        bridge_->unwatchAll();
        bridge_->watch(graph_->changed());
    }
    // Runs on every show, not just the first; cards that already have a centre keep it.
    initializeLayout();
    refresh();
}

// Places nodes that have no stored centre in a row, 200 apart at y = 300: index 0 goes to (200,
// 300), index 2 to (600, 300). The index counts all nodes, placed or not, and try_emplace leaves
// an existing centre alone.
void NodeEditorView::initializeLayout() {
    if (!graph_) return;
    const auto& nodes = graph_->nodes();
    for (std::size_t i = 0; i < nodes.size(); ++i)
        layout_.positions.try_emplace(nodes[i]->id(), QPointF(200.0 + 200.0 * double(i), 300.0));
}

void NodeEditorView::refresh() {
    pages_->setCurrentIndex(graph_ ? 1 : 0);
    deleteButton_->setEnabled(layout_.selectedNodeID || layout_.selectedConnectionID);
    canvas_->sync();
}

QPointF NodeEditorView::position(const Uuid& nodeID) const {
    const auto found = layout_.positions.find(nodeID);
    return found == layout_.positions.end() ? Geometry::defaultPosition : found->second;
}

// Port places are not stored but worked out from the card's current centre, so a moved card takes
// its curve ends along. With two inputs and one output centred at (300, 200), the card is 96 high
// with its top at 152; the output is in the third row, at (380, 230).
QPointF NodeEditorView::outputPortPosition(const Uuid& nodeID, const std::string& port) const {
    const auto node = graph_ ? graph_->node(nodeID) : nullptr;
    return node ? Geometry::outputPortPosition(*node, position(nodeID), port) : QPointF(0, 0);
}

QPointF NodeEditorView::inputPortPosition(const Uuid& nodeID, const std::string& port) const {
    const auto node = graph_ ? graph_->node(nodeID) : nullptr;
    return node ? Geometry::inputPortPosition(*node, position(nodeID), port) : QPointF(0, 0);
}

// Needs a live engine for every kind, though only the input and transform nodes come from its
// factories; without an engine or a graph nothing is added.
void NodeEditorView::addNode(NodeType type) {
    const auto engine = engine_.lock();
    if (!graph_ || !engine) return;
    auto& factories = engine->nodeGraph();
    std::shared_ptr<CompositorNode> node;
    switch (type) {
    case NodeType::input:
        // The number counts nodes of all kinds before this one is added: a graph holding a single
        // Blend node gives "Input 2". It is a label only; the id identifies the node.
        node = factories.makeInputNode("Input " + std::to_string(graph_->nodes().size() + 1));
        break;
    case NodeType::output:
        node = std::make_shared<OutputNode>(Uuid::random(), "Output");
        break;
    case NodeType::blend:
        node = std::make_shared<BlendNode>(Uuid::random(), "Blend", CoreMediaPlus::BlendMode::normal, 1.0);
        break;
    case NodeType::transform:
        node = factories.makeTransformNode();
        break;
    case NodeType::colorCorrection:
        node = std::make_shared<ColorCorrectionNode>(Uuid::random(), "Color Correction");
        break;
    case NodeType::blur:
        node = std::make_shared<BlurNode>(Uuid::random(), "Blur", 10.0);
        break;
    case NodeType::keyer:
        node = std::make_shared<KeyerNode>(Uuid::random(), "Keyer");
        break;
    }
    // Read before the move below, which leaves node null.
    const Uuid id = node->id();
    graph_->addNode(std::move(node));
    // Must follow the graph's addNode, since the count includes the new node: the first gets (300,
    // 200), the third (380, 280).
    layout_.positions[id] = Geometry::addedNodePosition(int(graph_->nodes().size()));
    // The output node added last becomes the graph's output, in place of one chosen earlier.
    if (type == NodeType::output) graph_->setOutputNodeID(id);
    refresh();
}

// Removes the selected connection, or else the selected node, and clears that selection so that it
// does not name something already deleted. With nothing selected it only refreshes.
void NodeEditorView::deleteSelected() {
    if (!graph_) return;
    if (layout_.selectedConnectionID) {
        graph_->disconnect(*layout_.selectedConnectionID);
        layout_.selectedConnectionID.reset();
    } else if (layout_.selectedNodeID) {
        // A copy, because the id is still needed for the pending-connection check after the
        // selection is reset.
        const Uuid id = *layout_.selectedNodeID;
        graph_->removeNode(id);
        // The layout keeps its own record of the node, so its centre is erased here along with the
        // graph's entry.
        layout_.positions.erase(id);
        layout_.selectedNodeID.reset();
        if (dragConnection_ && dragConnection_->sourceNodeID == id) dragConnection_.reset();
    }
    refresh();
}

void NodeEditorView::selectNode(const Uuid& nodeID) {
    layout_.selectedNodeID = nodeID;
    layout_.selectedConnectionID.reset();
    refresh();
}

void NodeEditorView::selectConnection(const Uuid& connectionID) {
    layout_.selectedConnectionID = connectionID;
    layout_.selectedNodeID.reset();
    refresh();
}

void NodeEditorView::clearSelection() {
    layout_.selectedNodeID.reset();
    layout_.selectedConnectionID.reset();
    refresh();
}

// Stores the centre as given, adding an entry if the node had none. Any limit to the canvas area
// has to be applied by the caller.
void NodeEditorView::moveNode(const Uuid& nodeID, QPointF centre) {
    layout_.positions[nodeID] = centre;
    refresh();
}

// Replaces a connection already pending. The fixed end is the port's place at this moment; without
// a pointer both ends coincide there, so the preview starts with no length.
void NodeEditorView::startConnectionDrag(const Uuid& nodeID, const std::string& port, bool isOutput,
                                         std::optional<QPointF> pointer) {
    if (!graph_) return;
    const QPointF at = isOutput ? outputPortPosition(nodeID, port) : inputPortPosition(nodeID, port);
    dragConnection_ = DragConnectionState{nodeID, port, isOutput, at, pointer.value_or(at)};
    // Only the preview curve has changed, so a repaint is enough and the cards need no sync.
    canvas_->update();
}

// Joins two ports of opposite kinds, whichever end the drag began at. The graph's connect takes
// the output end first, so a drag from input "in" of B finished on output "out" of A becomes
// connect(A, "out", B, "in"). Two outputs or two inputs connect nothing.
void NodeEditorView::completeConnection(const Uuid& nodeID, const std::string& port, bool isOutput) {
    if (!dragConnection_) return;
    const auto pending = *dragConnection_;
    // Reset before connecting, so the drag ends whether or not the ports match.
    dragConnection_.reset();
    if (graph_ && pending.isFromOutput && !isOutput)
        graph_->connect(pending.sourceNodeID, pending.sourcePort, nodeID, port);
    else if (graph_ && !pending.isFromOutput && isOutput)
        graph_->connect(nodeID, port, pending.sourceNodeID, pending.sourcePort);
    refresh();
}

// Qt offers a key as ShortcutOverride before it tries the shortcuts. Accepting it makes Delete and
// Backspace arrive as ordinary key presses in keyPressEvent instead of triggering a shortcut bound
// to them.
bool NodeEditorView::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        const auto key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

// Both keys are consumed even with nothing selected, so they do not travel on to a parent widget;
// other keys take Qt's usual path.
void NodeEditorView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        deleteSelected();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace OrvantaApp
