/*
 * Computes card sizes, port positions and connection curves from a node's port lists and its
 * centre, without keeping any state. The row order and heights assumed here must match the rows
 * NodeCardView lays out, or curves would end beside their ports.
 */
#include "OrvantaApp/NodeEditor/NodeEditorGeometry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "EffectsEngine/CompositorNode.h"

namespace OrvantaApp::NodeEditorGeometry {

namespace {

int portIndex(const std::vector<EffectsEngine::NodePortDescriptor>& ports, const std::string& name) {
    const auto found = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p.name == name; });
    // An unknown name counts as the first port, so a curve still gets an end point.
    return found == ports.end() ? 0 : int(found - ports.begin());
}

}  // namespace

int rows(const EffectsEngine::CompositorNode& node) {
    // A node without ports still gets the height of one row.
    return std::max<int>(1, int(node.inputDescriptors().size() + node.outputDescriptors().size()));
}

QSizeF cardSize(const EffectsEngine::CompositorNode& node) { return {cardWidth, rowHeight * rows(node) + 36}; }

double cardTop(const EffectsEngine::CompositorNode& node, QPointF centre) {
    return centre.y() - cardSize(node).height() / 2;
}

QPointF outputPortPosition(const EffectsEngine::CompositorNode& node, QPointF centre, const std::string& port) {
    // With two inputs, the second output is in row 2 + 1 = 3, its centre 3.5 row heights below the
    // header.
    const double row = double(node.inputDescriptors().size()) + portIndex(node.outputDescriptors(), port);
    return {centre.x() + cardWidth / 2, cardTop(node, centre) + headerHeight + rowHeight * row + rowHeight / 2};
}

QPointF inputPortPosition(const EffectsEngine::CompositorNode& node, QPointF centre, const std::string& port) {
    const double row = portIndex(node.inputDescriptors(), port);
    return {centre.x() - cardWidth / 2, cardTop(node, centre) + headerHeight + rowHeight * row + rowHeight / 2};
}

QPainterPath bezierPath(QPointF from, QPointF to) {
    // The absolute value keeps the curve leaving to the right and arriving from the left even when
    // the target lies behind: from x 300 to 100, d is 100 and the control points sit at 400 and 0.
    const double d = std::abs(to.x() - from.x()) / 2;
    QPainterPath path(from);
    path.cubicTo(QPointF(from.x() + d, from.y()), QPointF(to.x() - d, to.y()), to);
    return path;
}

// Steps diagonally so that new cards do not cover each other exactly: a count of 1 gives (300,
// 200), 3 gives (380, 280).
QPointF addedNodePosition(int count) { return {300.0 + 40.0 * (count - 1), 200.0 + 40.0 * (count - 1)}; }

}  // namespace OrvantaApp::NodeEditorGeometry
