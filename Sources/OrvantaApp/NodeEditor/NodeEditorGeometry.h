#pragma once
// The node editor's geometry, shared by the canvas, the cards and the tests. Canvas coordinates: 4000 × 4000
// points, origin top left, y down. A card is centred on its node's position, 160 wide: a 28-point header,
// then one 20-point row per input port and one per output port, then 8 points of padding, so a card with
// rows = max(1, inputs + outputs) is 20 · rows + 36 high. A port sits on the card's left (input) or right
// (output) edge, at the middle of its row.
#include <QPainterPath>
#include <QPointF>
#include <QSizeF>

#include <string>

namespace EffectsEngine {
class CompositorNode;
}

namespace OrvantaApp::NodeEditorGeometry {

inline constexpr double canvasSize = 4000;
inline constexpr double cardWidth = 160;
inline constexpr double headerHeight = 28;
inline constexpr double rowHeight = 20;
inline constexpr double gridSpacing = 40;
/// Where a card without a stored position is placed.
inline constexpr QPointF defaultPosition{100, 100};

int rows(const EffectsEngine::CompositorNode& node);
QSizeF cardSize(const EffectsEngine::CompositorNode& node);
/// The card's top edge for a card centred at `centre`.
double cardTop(const EffectsEngine::CompositorNode& node, QPointF centre);
/// The output port `port` of a card centred at `centre`; a name the node lacks is placed as its first output.
QPointF outputPortPosition(const EffectsEngine::CompositorNode& node, QPointF centre, const std::string& port);
/// The input port `port`; a name the node lacks is placed as its first input.
QPointF inputPortPosition(const EffectsEngine::CompositorNode& node, QPointF centre, const std::string& port);
/// One cubic segment that leaves `from` and enters `to` horizontally, with control points half the horizontal
/// distance in; it passes through the midpoint of the two.
QPainterPath bezierPath(QPointF from, QPointF to);
/// Where the n-th node added (1 for the first) is placed: (300, 200), then 40 right and down for each further.
QPointF addedNodePosition(int count);

}  // namespace OrvantaApp::NodeEditorGeometry
