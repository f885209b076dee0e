// The node editor of the Effects workspace in a real main window: adding nodes, connecting ports by dragging
// from one and tapping another, the silent refusal of a cycle, selecting and deleting connections and nodes,
// moving cards, what the canvas draws, and the card geometry the connections end on.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cstdlib>

#include "EffectsEngine/CompositorNodes.h"
#include "EffectsEngine/NodeGraph.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/NodeEditor/NodeCanvas.h"
#include "OrvantaApp/NodeEditor/NodeCardView.h"
#include "OrvantaApp/NodeEditor/NodeEditorGeometry.h"
#include "OrvantaApp/NodeEditor/NodeEditorView.h"
#include "OrvantaApp/WorkspaceManager.h"
#include "PanelTestSupport.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaApp;
using namespace EffectsEngine;
using Platform::Core::Uuid;
namespace Geometry = NodeEditorGeometry;

// Checks the card geometry with plain numbers. A card is 160 wide and 36 high plus 20 for each
// port row; the first row's middle is 38 below the top, and output rows follow the input rows.
// Blend at (500, 400) has three rows, so it is 96 high with its top at 352: background lies at
// 390, foreground at 410 and output at 430, inputs on the left edge at 420 and outputs on the
// right at 580.
TEST(NodeEditorGeometry, PortsLieOnTheCardEdgesAtTheMiddleOfTheirRows) {
    struct Case {
        std::shared_ptr<CompositorNode> node;
        QPointF centre;
        std::string port;
        bool isOutput;
        QPointF expected;
    };
    const auto input = std::make_shared<InputNode>(Uuid::random(), "Input 1", std::nullopt);
    const auto blend = std::make_shared<BlendNode>(Uuid::random(), "Blend", CoreMediaPlus::BlendMode::normal, 1.0);
    const auto keyer = std::make_shared<KeyerNode>(Uuid::random(), "Keyer");
    const Case cases[] = {
        {input, {300, 200}, "output", true, {380, 210}},
        {blend, {500, 400}, "background", false, {420, 390}},
        {blend, {500, 400}, "foreground", false, {420, 410}},
        {blend, {500, 400}, "output", true, {580, 430}},
        {keyer, {0, 0}, "input", false, {-80, -10}},
        {keyer, {0, 0}, "output", true, {80, 10}},
        {keyer, {0, 0}, "matte", true, {80, 30}},
        {keyer, {0, 0}, "nothing", true, {80, 10}},  // an unknown name: the first port of its side
        {blend, {500, 400}, "nothing", false, {420, 390}},
    };
    for (const auto& c : cases) {
        const QPointF got = c.isOutput ? Geometry::outputPortPosition(*c.node, c.centre, c.port)
                                       : Geometry::inputPortPosition(*c.node, c.centre, c.port);
        EXPECT_EQ(got, c.expected) << c.node->name() << " " << c.port;
    }
    // One row gives 36 + 20 = 56, three rows give 96, and the Output card stands at 76, the height
    // of two rows.
    EXPECT_EQ(Geometry::cardSize(*input).height(), 56);
    EXPECT_EQ(Geometry::cardSize(*blend).height(), 96);
    EXPECT_EQ(Geometry::cardSize(*std::make_shared<OutputNode>(Uuid::random(), "Output")).height(), 76);

    // Both control points take the x halfway between the ends, (380 + 420) / 2 = 400, and each
    // keeps the y of its own end, so the curve leaves and enters horizontally. The path has four
    // elements: the start, two control points and the end.
    const auto path = Geometry::bezierPath({380, 210}, {420, 390});
    ASSERT_EQ(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(400, 210));
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(400, 390));
    // The symmetric control points put the curve's middle at the average of its ends: y = (210 +
    // 3·210 + 3·390 + 390) / 8 = 300. The midpoint tap in a later test relies on this.
    EXPECT_EQ(path.pointAtPercent(0.5), QPointF(400, 300));
    // Lines stand 40 apart and both borders count: 4000 / 40 + 1 = 101 each way.
    EXPECT_EQ(NodeCanvas::gridLineCount({4000, 4000}), std::make_pair(101, 101));
}

/// Mouse events sent straight to the widget under a canvas point, as the window would route them.
class NodeEditorTest : public OrvantaAppTesting::PanelTest {
protected:
    // The switch comes before the lookup because an editor gets its graph only once it is on
    // screen; the tests that use this rely on graph() being set.
    NodeEditorView& editor() {
        window->workspace().switchTo(WorkspaceType::effects);
        auto* view = pane<NodeEditorView>("pane.nodeEditor");
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // The button that changed is the left one throughout, while buttons tells what is still held:
    // left during press and move, none on release. sendEvent delivers before it returns, so a test
    // can check the view's state straight after a gesture.
    static void send(QWidget* widget, QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, widget->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
    static QWidget* under(NodeEditorView& view, QPointF canvasPoint) {
        // childAt finds the deepest child at the point, such as a port row inside a card, and null
        // over bare canvas. The fallback sends taps on connections and empty space to the canvas
        // itself.
        QWidget* target = view.canvas()->childAt(canvasPoint.toPoint());
        return target ? target : view.canvas();
    }
    /// A tap at a canvas point.
    static void tap(NodeEditorView& view, QPointF canvasPoint) {
        // Press and release share one local position, so the pointer travels no distance and the
        // gesture cannot pass for a drag.
        QWidget* target = under(view, canvasPoint);
        const QPointF local = target->mapFrom(view.canvas(), canvasPoint);
        send(target, QEvent::MouseButtonPress, local, Qt::LeftButton);
        send(target, QEvent::MouseButtonRelease, local, Qt::NoButton);
    }
    /// A drag that starts at a canvas point and moves by the offsets in turn (the pressed widget keeps the mouse).
    static void drag(NodeEditorView& view, QPointF canvasPoint, std::initializer_list<QPointF> moves) {
        // The target is looked up once, at the press, and receives the whole gesture even when the
        // pointer leaves it, as Qt's implicit mouse grab does.
        QWidget* target = under(view, canvasPoint);
        send(target, QEvent::MouseButtonPress, target->mapFrom(view.canvas(), canvasPoint), Qt::LeftButton);
        QPointF last = canvasPoint;
        for (const QPointF offset : moves) {
            // Offsets count from the starting point, not from the previous move: {30, 10} then
            // {130, 90} ends at start + (130, 90). The local position is mapped afresh for each
            // event because a dragged card may have moved since the last one.
            last = canvasPoint + offset;
            send(target, QEvent::MouseMove, target->mapFrom(view.canvas(), last), Qt::LeftButton);
        }
        send(target, QEvent::MouseButtonRelease, target->mapFrom(view.canvas(), last), Qt::NoButton);
    }
    static void add(NodeEditorView& view, const char* item) {
        // Triggers the action without opening the menu, which would run its own event handling.
        // The text must match exactly; an item that is not found fails the test instead of passing
        // silently.
        for (auto* action : view.addNodeMenu()->actions())
            if (action->text() == item) return action->trigger();
        ADD_FAILURE() << "no menu item " << item;
    }
    // Returns the first node of that name, or null. Numbered names count the nodes in the graph,
    // so an Input added third is "Input 3" even if it is the only Input.
    static std::shared_ptr<CompositorNode> nodeNamed(NodeEditorView& view, const std::string& name) {
        for (const auto& node : view.graph()->nodes())
            if (node->name() == name) return node;
        return nullptr;
    }
    /// Places the cards side by side, apart, so that none covers another.
    static void spread(NodeEditorView& view) {
        // New cards stand only 40 apart and overlap, so a tap could land on the wrong one. Here
        // the centres go to (150, 150), (400, 270), (650, 150) and so on: 250 apart for cards 160
        // wide leaves a gap of 90.
        const auto& nodes = view.graph()->nodes();
        for (std::size_t i = 0; i < nodes.size(); ++i)
            view.moveNode(nodes[i]->id(), QPointF(150.0 + 250.0 * double(i), 150.0 + 120.0 * double(i % 2)));
    }
    /// A point inside the row of a port (the port itself lies on the card's edge).
    static QPointF inRow(QPointF port, bool isOutput) { return port + QPointF(isOutput ? -20 : 20, 0); }
};

TEST_F(NodeEditorTest, StartsWithoutAGraphAndMakesAnEmptyOneOnScreen) {
    // This editor is never shown, so it has no graph, and adding a node must neither crash nor
    // create one.
    NodeEditorView offScreen(app->context().engine);
    EXPECT_EQ(offScreen.graph(), nullptr);
    offScreen.addNode(NodeType::input);  // nothing to add to
    EXPECT_EQ(offScreen.graph(), nullptr);

    auto& view = editor();
    ASSERT_NE(view.graph(), nullptr);
    EXPECT_EQ(view.graph()->name(), "Node Graph");
    EXPECT_TRUE(view.graph()->nodes().empty());
    EXPECT_FALSE(view.deleteButton()->isEnabled());
    EXPECT_EQ(view.addNodeButton()->accessibleName(), "Add node");
    EXPECT_EQ(view.deleteButton()->accessibleName(), "Delete selected");
    QStringList items;
    for (auto* action : view.addNodeMenu()->actions()) items << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(items, (QStringList{"Input", "Output", "-", "Blend", "Transform", "Color Correction", "Blur", "Keyer"}));
}

TEST_F(NodeEditorTest, AddedNodesAreNamedAndPlacedInADiagonalRow) {
    auto& view = editor();
    add(view, "Input");
    add(view, "Output");
    add(view, "Input");
    const auto& nodes = view.graph()->nodes();
    ASSERT_EQ(nodes.size(), 3u);
    // The node at index i is centred at (300 + 40i, 200 + 40i). The number in a name is the node
    // count after adding, hence "Input 3" for the second Input, while Output takes no number.
    const std::pair<const char*, QPointF> expected[] = {
        {"Input 1", {300, 200}}, {"Output", {340, 240}}, {"Input 3", {380, 280}}};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        EXPECT_EQ(nodes[i]->name(), expected[i].first);
        EXPECT_EQ(view.position(nodes[i]->id()), expected[i].second);
        const auto* card = view.canvas()->card(nodes[i]->id());
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(QRectF(card->geometry()).center(), expected[i].second);
    }
    EXPECT_EQ(view.graph()->outputNodeID(), nodes[1]->id());
    // A second Output takes over as the graph's output node; the first stays in the graph.
    add(view, "Output");
    EXPECT_EQ(view.graph()->outputNodeID(), view.graph()->nodes().back()->id());
    // Adding a node does not select it.
    EXPECT_EQ(view.layout().selectedNodeID, std::nullopt);
}

// Connecting takes two gestures: a drag from a port leaves a pending connection after the release,
// and a tap on another port ends it, with or without an edge. Offsets of 8 pass the 5-point
// threshold and offsets of 3 do not.
TEST_F(NodeEditorTest, DraggingFromAPortThenTappingAnotherConnectsOnlyOutputToInput) {
    auto& view = editor();
    add(view, "Input");
    add(view, "Blend");
    spread(view);
    const auto input = nodeNamed(view, "Input 1");
    const auto blend = nodeNamed(view, "Blend");
    const QPointF inputOut = view.outputPortPosition(input->id(), "output");
    const QPointF background = view.inputPortPosition(blend->id(), "background");
    const QPointF blendOut = view.outputPortPosition(blend->id(), "output");

    // Output to output: nothing, and the pending connection ends.
    drag(view, inRow(inputOut, true), {{0, 3}, {0, 8}});
    ASSERT_TRUE(view.dragConnection());
    EXPECT_TRUE(view.dragConnection()->isFromOutput);
    // The connection starts at the port on the card's edge, although the press was 20 points
    // inside the row.
    EXPECT_EQ(view.dragConnection()->startPoint, inputOut);
    tap(view, inRow(blendOut, true));
    EXPECT_FALSE(view.dragConnection());
    EXPECT_TRUE(view.graph()->connections().empty());

    // A tap on a port of the source node itself: nothing.
    drag(view, inRow(background, false), {{0, 8}});
    // The two ends have opposite directions here, so only their being on the same node keeps the
    // edge from being made.
    tap(view, inRow(blendOut, true));
    EXPECT_TRUE(view.graph()->connections().empty());
    EXPECT_FALSE(view.dragConnection());

    // A drag that stays within 5 points starts nothing; a tap without a pending connection does nothing.
    drag(view, inRow(inputOut, true), {{0, 3}});
    EXPECT_FALSE(view.dragConnection());
    tap(view, inRow(background, false));
    EXPECT_TRUE(view.graph()->connections().empty());

    // Output, then input: connected. From the input side works too.
    drag(view, inRow(inputOut, true), {{0, 8}});
    tap(view, inRow(background, false));
    ASSERT_EQ(view.graph()->connections().size(), 1u);
    const auto& made = view.graph()->connections().front();
    EXPECT_EQ(made.sourceNodeID, input->id());
    EXPECT_EQ(made.sourcePort, "output");
    EXPECT_EQ(made.destNodeID, blend->id());
    EXPECT_EQ(made.destPort, "background");
    // The foreground input is a different port from background, so the same output may feed both
    // and the count rises to two.
    drag(view, inRow(view.inputPortPosition(blend->id(), "foreground"), false), {{0, 8}});
    tap(view, inRow(inputOut, true));
    EXPECT_EQ(view.graph()->connections().size(), 2u);
    // Taps on port rows, unlike taps on a card's header, leave the node selection alone.
    EXPECT_EQ(view.layout().selectedNodeID, std::nullopt);
}

TEST_F(NodeEditorTest, AConnectionThatWouldCloseACycleIsNotMadeAndNothingShows) {
    auto& view = editor();
    add(view, "Transform");
    add(view, "Blur");
    spread(view);
    const auto transform = nodeNamed(view, "Transform");
    const auto blur = nodeNamed(view, "Blur");
    drag(view, inRow(view.outputPortPosition(transform->id(), "output"), true), {{0, 8}});
    tap(view, inRow(view.inputPortPosition(blur->id(), "input"), false));
    ASSERT_EQ(view.graph()->connections().size(), 1u);
    // A copy, not a reference: compared with the list after the refused attempt, it shows that the
    // existing edge was neither replaced nor altered.
    const auto before = view.graph()->connections();

    // Transform already feeds Blur, so Blur into Transform would close the loop. The refusal still
    // ends the pending connection, so the next tap starts clean.
    drag(view, inRow(view.outputPortPosition(blur->id(), "output"), true), {{0, 8}});
    tap(view, inRow(view.inputPortPosition(transform->id(), "input"), false));
    EXPECT_EQ(view.graph()->connections(), before);
    EXPECT_FALSE(view.dragConnection());
    EXPECT_TRUE(view.findChildren<QMessageBox*>().isEmpty());

    // Into an input that is already fed: the new edge replaces the old one.
    add(view, "Input");
    // Spread again, since the third card appears at (380, 280), almost on top of Blur at (400,
    // 270), and would catch taps meant for it.
    spread(view);
    drag(view, inRow(view.outputPortPosition(nodeNamed(view, "Input 3")->id(), "output"), true), {{0, 8}});
    tap(view, inRow(view.inputPortPosition(blur->id(), "input"), false));
    ASSERT_EQ(view.graph()->connections().size(), 1u);
    EXPECT_EQ(view.graph()->connections().front().sourceNodeID, nodeNamed(view, "Input 3")->id());
}

TEST_F(NodeEditorTest, TappingAConnectionsMidpointSelectsItAndDeleteRemovesOnlyIt) {
    auto& view = editor();
    add(view, "Input");
    add(view, "Input");
    add(view, "Blend");
    spread(view);
    const auto blend = nodeNamed(view, "Blend");
    // Connected through the graph itself, not by gestures, so settle() lets the view catch up
    // before anything is drawn or tapped.
    ASSERT_TRUE(view.graph()->connect(nodeNamed(view, "Input 1")->id(), "output", blend->id(), "background"));
    ASSERT_TRUE(view.graph()->connect(nodeNamed(view, "Input 2")->id(), "output", blend->id(), "foreground"));
    settle();
    // Copied, because this connection is deleted below while its ID and ends are still needed.
    const auto first = view.graph()->connections().front();
    // Input 1's output is at (230, 160) and Blend's background at (570, 140), so the middle is
    // (400, 150). No card covers it: Input 2 sits below, centred at (400, 270), so the tap reaches
    // the canvas.
    const QPointF middle = (view.outputPortPosition(first.sourceNodeID, first.sourcePort) +
                            view.inputPortPosition(first.destNodeID, first.destPort)) /
                           2;

    // The curve is drawn through the midpoint in orange.
    const QImage drawn = view.canvas()->grab(QRect(middle.toPoint() - QPoint(12, 12), QSize(24, 24))).toImage();
    bool orange = false;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            // One matching pixel in the patch is enough, and the wide bounds allow for antialiased
            // edges.
            orange |= c.red() > 200 && c.green() > 100 && c.green() < 180 && c.blue() < 60;
        }
    EXPECT_TRUE(orange);

    // A node is selected first to show that selecting a connection clears the node selection: at
    // most one of the two is set.
    view.selectNode(blend->id());
    tap(view, middle);
    EXPECT_EQ(view.layout().selectedConnectionID, first.id);
    EXPECT_EQ(view.layout().selectedNodeID, std::nullopt);
    EXPECT_TRUE(view.deleteButton()->isEnabled());

    // Key events act on the focused widget, so the canvas must hold the focus for Delete to mean
    // the selected connection.
    view.canvas()->setFocus();
    QTest::keyClick(view.canvas(), Qt::Key_Delete);
    ASSERT_EQ(view.graph()->connections().size(), 1u);
    EXPECT_EQ(view.graph()->connections().front().destPort, "foreground");
    EXPECT_EQ(view.graph()->nodes().size(), 3u);
    EXPECT_FALSE(view.deleteButton()->isEnabled());

    // A tap on the empty canvas clears the selection.
    tap(view, middle);
    view.selectNode(blend->id());
    tap(view, {3000, 3000});
    EXPECT_EQ(view.layout().selectedNodeID, std::nullopt);
}

TEST_F(NodeEditorTest, TheDeleteKeyInTheEditorDeletesItsNodeAndLeavesTheSelectedClip) {
    // The clip is selected before the workspace changes, so one Delete key press has two
    // candidates; the focused canvas must take it for the node.
    const auto clip = selectedClip();
    auto& view = editor();
    add(view, "Keyer");
    view.selectNode(view.graph()->nodes().front()->id());
    view.canvas()->setFocus();
    QTest::keyClick(view.canvas(), Qt::Key_Delete);
    settle();
    EXPECT_TRUE(view.graph()->nodes().empty());
    EXPECT_NE(OrvantaAPI::liveTimeline(engine()).clip(clip), nullptr);
}

TEST_F(NodeEditorTest, DeletingANodeRemovesItsConnectionsPositionAndPendingConnection) {
    auto& view = editor();
    add(view, "Input");
    add(view, "Transform");
    add(view, "Output");
    spread(view);
    const auto input = nodeNamed(view, "Input 1");
    const auto transform = nodeNamed(view, "Transform");
    const auto output = nodeNamed(view, "Output");
    ASSERT_TRUE(view.graph()->connect(input->id(), "output", transform->id(), "input"));
    ASSERT_TRUE(view.graph()->connect(transform->id(), "output", output->id(), "input"));
    settle();

    // Pending from the transform, which is then deleted: no edge may name it afterwards.
    drag(view, inRow(view.outputPortPosition(transform->id(), "output"), true), {{0, 8}});
    ASSERT_TRUE(view.dragConnection());
    // 8 points below the card's top is in the header, since the first port row's middle is 38
    // down. A tap there selects the node instead of acting on a port.
    tap(view, QRectF(view.canvas()->card(transform->id())->geometry()).topLeft() + QPointF(60, 8));
    EXPECT_EQ(view.layout().selectedNodeID, transform->id());
    EXPECT_EQ(view.canvas()->card(transform->id())->accessibleName(), "Transform node, selected");
    view.deleteButton()->click();

    // The graph changes at once, but the card is looked for only after settle(), when the canvas
    // has followed. The local shared pointer keeps the deleted node alive so that its ID can still
    // be asked for.
    EXPECT_EQ(view.graph()->nodes().size(), 2u);
    EXPECT_TRUE(view.graph()->connections().empty());
    EXPECT_FALSE(view.layout().positions.count(transform->id()));
    EXPECT_FALSE(view.dragConnection());
    settle();
    EXPECT_EQ(view.canvas()->card(transform->id()), nullptr);
    // Had the pending connection outlived its source, this tap on a valid input would have tried
    // to complete it.
    tap(view, inRow(view.inputPortPosition(output->id(), "input"), false));
    EXPECT_TRUE(view.graph()->connections().empty());
}

TEST_F(NodeEditorTest, DraggingACardPutsItsCentreUnderThePointer) {
    auto& view = editor();
    add(view, "Blend");
    auto blend = nodeNamed(view, "Blend");
    blend->setEnabled(false);
    // The point is (250, 160), 8 below the top of a card that reaches from 152 to 248. The first
    // drag moves about 6.4 points, short of the 10 that move a card.
    const QPointF grab = QPointF(300, 200) + QPointF(-50, -40);  // the header, left of centre
    drag(view, grab, {{4, 5}});                                  // under 10 points: a tap, which selects
    EXPECT_EQ(view.position(blend->id()), QPointF(300, 200));
    EXPECT_EQ(view.layout().selectedNodeID, blend->id());
    // The centre jumps to the pointer and the grab offset is not kept: the card ends at (250 +
    // 130, 160 + 90) = (380, 250), not at (430, 290).
    drag(view, grab, {{30, 10}, {130, 90}});
    EXPECT_EQ(view.position(blend->id()), grab + QPointF(130, 90));
    EXPECT_EQ(QRectF(view.canvas()->card(blend->id())->geometry()).center(), grab + QPointF(130, 90));

    const auto* card = view.canvas()->card(blend->id());
    EXPECT_EQ(card->accessibleName(), "Blend node, selected, disabled");
    QStringList rows;
    for (const auto* row : card->rows()) rows << row->accessibleName();
    EXPECT_EQ(rows, (QStringList{"Input port: Background", "Input port: Foreground", "Output port: Output"}));
    // rgb() drops the alpha, so the colour and its 0.3 opacity are checked separately; the
    // tolerance covers QColor's integer storage of alpha.
    EXPECT_EQ(nodeHeaderColor(*blend).rgb(), QColor(255, 149, 0).rgb());
    EXPECT_NEAR(nodeHeaderColor(*blend).alphaF(), 0.3, 1e-3);
    // A node type without a colour of its own in this test's comparison, the filter node, has a
    // grey header.
    EXPECT_EQ(nodeHeaderColor(*std::make_shared<CIFilterNode>(Uuid::random(), "CIGaussianBlur", nullptr,
                                                              CoreMediaPlus::ParameterValues()))
                  .rgb(),
              QColor(142, 142, 147).rgb());
}

// Writes the Effects workspace with a graph of five nodes into $ORVANTA_SCREENSHOT_DIR.
TEST_F(NodeEditorTest, Screenshot) {
    // The test writes files, so it is skipped unless a folder is named. The folder must exist, as
    // saving an image does not create it.
    const char* target = std::getenv("ORVANTA_SCREENSHOT_DIR");
    if (!target) GTEST_SKIP() << "ORVANTA_SCREENSHOT_DIR is not set";
    window->resize(1600, 1000);
    auto& view = editor();
    for (const char* item : {"Input", "Input", "Transform", "Blend", "Output"}) add(view, item);
    const auto& nodes = view.graph()->nodes();
    // In the order added: two Inputs on the left, then Transform, Blend and Output. Columns are
    // 200 apart, leaving 40 between cards so that the gestures below hit the intended ports.
    const QPointF places[] = {{110, 60}, {110, 190}, {310, 190}, {510, 110}, {710, 110}};
    for (std::size_t i = 0; i < nodes.size(); ++i) view.moveNode(nodes[i]->id(), places[i]);
    // Joins by drag and tap, as a user would; from and to are indices in the order the nodes were
    // added.
    const auto join = [&](int from, const char* out, int to, const char* in) {
        drag(view, inRow(view.outputPortPosition(nodes[from]->id(), out), true), {{0, 8}});
        tap(view, inRow(view.inputPortPosition(nodes[to]->id(), in), false));
    };
    join(0, "output", 3, "background");
    join(1, "output", 2, "input");
    join(2, "output", 3, "foreground");
    join(3, "output", 4, "input");
    // Stops before saving if a gesture missed its port, so an incomplete graph is not written as a
    // picture.
    ASSERT_EQ(view.graph()->connections().size(), 4u);
    // Selected after the joins so that the picture shows the Blend card selected.
    view.selectNode(nodes[3]->id());
    settle();
    QCoreApplication::processEvents();
    ASSERT_TRUE(window->grab().save(QString::fromLocal8Bit(target) + "/main-effects-node-graph.png"));
    ASSERT_TRUE(view.grab().save(QString::fromLocal8Bit(target) + "/node-editor.png"));
}

}  // namespace
