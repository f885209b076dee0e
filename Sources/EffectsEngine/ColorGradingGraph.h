#pragma once
// ColorGradingGraph: one clip's grade, an optional root node and a switch for the whole grade.

#include <memory>
#include <optional>
#include <string>

#include "EffectsEngine/ColorNode.h"

namespace EffectsEngine {

class ColorGradingGraph {
public:
    explicit ColorGradingGraph(std::shared_ptr<ColorNode> root = nullptr) : root_(std::move(root)) {}

    const std::shared_ptr<ColorNode>& root() const { return root_; }
    void setRoot(std::shared_ptr<ColorNode> root) { root_ = std::move(root); }
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    /// The image through the root; the image itself when the graph is disabled or has no root.
    Platform::Imaging::Image process(const Platform::Imaging::Image& image,
                                     const CoreMediaPlus::ParameterValues& parameters = {}) const;

    /// Depth-first pre-order search through serial children and parallel layers.
    std::shared_ptr<ColorNode> findNode(const Platform::Core::Uuid& id) const;
    /// A deep copy (same ids) for a renderer.
    std::shared_ptr<const ColorGradingGraph> snapshot() const;

    /// A graph whose root is a new enabled serial node holding `nodes`.
    static ColorGradingGraph serialPipeline(std::string name, ColorNode::Children nodes);

private:
    std::shared_ptr<ColorNode> root_;
    bool enabled_ = true;
};

}  // namespace EffectsEngine
