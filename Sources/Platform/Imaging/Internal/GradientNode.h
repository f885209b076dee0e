/*
 * Describes a gradient between two coloured points that covers the infinite plane. It has no input
 * nodes, so requestInputs asks nothing of the plan, and its evaluator ignores the region because
 * any pixel can be computed from the points and colours alone.
 */
#pragma once
// The linear gradient generator (definition in GeneratorFilters.h).

#include "Platform/Imaging/Color.h"
#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

class LinearGradientNode final : public ImageNode {
public:
    LinearGradientNode(Point point0, Point point1, WorkingColor color0, WorkingColor color1)
        : point0_(point0), point1_(point1), color0_(color0), color1_(color1) {}

    Rect extent() const override { return Rect::infinite(); }
    void requestInputs(const PixelRect&, RenderPlan&) const override {}
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    Point point0_;
    Point point1_;
    WorkingColor color0_;
    WorkingColor color1_;
};

}  // namespace Platform::Imaging::Internal
