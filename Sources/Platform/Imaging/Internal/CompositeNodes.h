#pragma once
// Nodes with two or three image inputs: blend modes, dissolve and blend with a mask (formulas in
// BlendFilters.h).

#include <memory>

#include "Platform/Imaging/BlendFilters.h"
#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

class BlendNode final : public ImageNode {
public:
    BlendNode(std::shared_ptr<const ImageNode> source, std::shared_ptr<const ImageNode> backdrop, BlendMode mode)
        : source_(std::move(source)), backdrop_(std::move(backdrop)), mode_(mode) {}

    Rect extent() const override { return source_->extent().unionWith(backdrop_->extent()); }
    /// Source-over keeps what either input covers opaquely (the larger of the two); other modes claim none.
    PixelRect opaqueRegion() const override;
    /// Source-over paints where either input paints (the rectangle around both); other modes claim the extent.
    PixelRect paintedRegion() const override;
    /// Source-over does not read the backdrop where the source is opaque over all of it, nor the source where
    /// it paints nothing.
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> source_;
    std::shared_ptr<const ImageNode> backdrop_;
    BlendMode mode_;
};

class DissolveNode final : public ImageNode {
public:
    DissolveNode(std::shared_ptr<const ImageNode> from, std::shared_ptr<const ImageNode> to, float time)
        : from_(std::move(from)), to_(std::move(to)), time_(time) {}

    Rect extent() const override { return from_->extent().unionWith(to_->extent()); }
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> from_;
    std::shared_ptr<const ImageNode> to_;
    float time_;
};

class MaskBlendNode final : public ImageNode {
public:
    MaskBlendNode(std::shared_ptr<const ImageNode> foreground, std::shared_ptr<const ImageNode> background,
                  std::shared_ptr<const ImageNode> mask)
        : foreground_(std::move(foreground)), background_(std::move(background)), mask_(std::move(mask)) {}

    Rect extent() const override { return foreground_->extent().unionWith(background_->extent()); }
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> foreground_;
    std::shared_ptr<const ImageNode> background_;
    std::shared_ptr<const ImageNode> mask_;
};

}  // namespace Platform::Imaging::Internal
