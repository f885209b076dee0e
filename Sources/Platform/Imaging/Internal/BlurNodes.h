#pragma once
// Neighbourhood nodes: Gaussian blur and luminance sharpening (definitions in BlurFilters.h). Both
// materialise the input they read and their result when the render is planned.

#include <memory>

#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

class GaussianBlurNode final : public ImageNode {
public:
    GaussianBlurNode(std::shared_ptr<const ImageNode> input, double sigma);

    Rect extent() const override;
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> input_;
    double sigma_;
    int reach_;
};

class SharpenLuminanceNode final : public ImageNode {
public:
    SharpenLuminanceNode(std::shared_ptr<const ImageNode> input, double sharpness, double sigma);

    Rect extent() const override { return input_->extent(); }
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override;
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    std::shared_ptr<const ImageNode> input_;
    float sharpness_;
    double sigma_;
    int reach_;
};

}  // namespace Platform::Imaging::Internal
