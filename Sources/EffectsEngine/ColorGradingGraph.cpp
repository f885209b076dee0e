/*
 * Holds a grade's node tree, runs images through its root and finds or copies nodes in it. Editing
 * works on the live nodes that findNode() returns, while snapshot() clones the tree so that later
 * edits to nodes do not reach the copy.
 */
#include "EffectsEngine/ColorGradingGraph.h"

namespace EffectsEngine {

namespace {

std::shared_ptr<ColorNode> find(const std::shared_ptr<ColorNode>& node, const Platform::Core::Uuid& id) {
    if (!node) return nullptr;
    if (node->id() == id) return node;
    // Nodes without a child list end the descent here.
    if (const auto* list = node->nodeList()) {
        for (const auto& child : *list) {
            if (auto hit = find(child, id)) return hit;
        }
    }
    return nullptr;
}

}  // namespace

Platform::Imaging::Image ColorGradingGraph::process(const Platform::Imaging::Image& image,
                                                    const CoreMediaPlus::ParameterValues& parameters) const {
    if (!enabled_ || !root_) return image;
    return root_->process(image, parameters);
}

std::shared_ptr<ColorNode> ColorGradingGraph::findNode(const Platform::Core::Uuid& id) const { return find(root_, id); }

std::shared_ptr<const ColorGradingGraph> ColorGradingGraph::snapshot() const {
    auto copy = std::make_shared<ColorGradingGraph>(root_ ? root_->clone() : nullptr);
    // A new graph starts enabled, so the switch has to be carried over separately from the nodes.
    copy->setEnabled(enabled_);
    return copy;
}

ColorGradingGraph ColorGradingGraph::serialPipeline(std::string name, ColorNode::Children nodes) {
    return ColorGradingGraph(
        std::make_shared<SerialNode>(Platform::Core::Uuid::random(), std::move(name), true, std::move(nodes)));
}

}  // namespace EffectsEngine
