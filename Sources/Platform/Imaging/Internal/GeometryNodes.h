#pragma once
// Nodes that move pixels: whole-pixel offsets, affine resampling, crops and clamping to the extent.

#include <memory>

#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/Internal/TranslationSampler.h"

namespace Platform::Imaging::Internal {

/// The input moved by whole pixels; pixels are copied exactly.
class OffsetNode final : public ImageNode {
public:
    OffsetNode(std::shared_ptr<const ImageNode> input, int dx, int dy) : input_(std::move(input)), dx_(dx), dy_(dy) {}

    Rect extent() const override;
    PixelRect opaqueRegion() const override;
    PixelRect paintedRegion() const override;
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

    const std::shared_ptr<const ImageNode>& input() const { return input_; }
    int dx() const { return dx_; }
    int dy() const { return dy_; }

private:
    std::shared_ptr<const ImageNode> input_;
    int dx_;
    int dy_;
};

/// The input under an invertible affine transform, sampled bilinearly at pixel centres (transparent
/// outside the input).
class ResampleNode final : public ImageNode {
public:
    /// `automatic` streams pure translations through a TranslationSampler and resamples everything else
    /// over a materialised plane; `general` always takes the plane (tests compare the two).
    enum class Sampling { automatic, general };

    ResampleNode(std::shared_ptr<const ImageNode> input, const AffineTransform& transform,
                 Sampling sampling = Sampling::automatic);

    Rect extent() const override;
    /// Where every sample reads four opaque input pixels (an axis-aligned transform, or an input opaque
    /// everywhere); none otherwise.
    PixelRect opaqueRegion() const override;
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    PixelRect inputRegionFor(const PixelRect& region) const;
    std::shared_ptr<const ImageNode> input_;
    AffineTransform transform_;
    AffineTransform inverse_;
    bool translationOnly_ = false;
    SplitOffset sourceX_;
    SplitOffset sourceY_;
};

/// Transparent outside a rectangle: pixels whose centre lies inside it are kept.
class CropNode final : public ImageNode {
public:
    CropNode(std::shared_ptr<const ImageNode> input, const Rect& rect);

    Rect extent() const override { return input_->extent().intersection(rect_); }
    PixelRect opaqueRegion() const override { return input_->opaqueRegion().intersection(kept_); }
    PixelRect paintedRegion() const override { return input_->paintedRegion().intersection(kept_); }
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> input_;
    Rect rect_;
    PixelRect kept_;
};

/// The input's edge pixels repeated outwards (infinite extent).
class ClampNode final : public ImageNode {
public:
    explicit ClampNode(std::shared_ptr<const ImageNode> input) : input_(std::move(input)) {}

    Rect extent() const override { return Rect::infinite(); }
    /// Everywhere when the input is opaque over its whole extent.
    PixelRect opaqueRegion() const override;
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> input_;
};

}  // namespace Platform::Imaging::Internal
