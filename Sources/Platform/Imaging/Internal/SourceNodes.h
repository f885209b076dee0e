#pragma once
// Leaf nodes: pixels from a buffer, and one colour everywhere.

#include <memory>

#include "Platform/Imaging/Color.h"
#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Internal/ImageNode.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/YCbCr.h"

namespace Platform::Imaging::Internal {

/// A pixel buffer placed with its bottom-left corner at the origin; decoded span by span when rendered.
/// `owner` keeps the viewed pixels alive.
class PixelSourceNode final : public ImageNode {
public:
    PixelSourceNode(std::shared_ptr<const PixelBuffer> pixels, ColorSpace space)
        : pixels_(pixels->view()), space_(space), owner_(std::move(pixels)) {}
    PixelSourceNode(const ConstPixelBufferView& pixels, ColorSpace space, std::shared_ptr<const void> owner)
        : pixels_(pixels), space_(space), owner_(std::move(owner)) {}

    Rect extent() const override { return {0, 0, double(pixels_.width), double(pixels_.height)}; }
    void requestInputs(const PixelRect&, RenderPlan&) const override {}
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    ConstPixelBufferView pixels_;
    ColorSpace space_;
    std::shared_ptr<const void> owner_;
};

/// 8-bit 4:2:0 Y'CbCr planes placed like a pixel buffer; each span goes through R'G'B' bytes to the working
/// space when rendered. `owner` keeps the planes alive.
class YCbCrSourceNode final : public ImageNode {
public:
    YCbCrSourceNode(const YCbCr420View& planes, const YCbCrEncoding& encoding, ColorSpace space,
                    std::shared_ptr<const void> owner)
        : planes_(planes), encoding_(encoding), space_(space), owner_(std::move(owner)) {}

    Rect extent() const override { return {0, 0, double(planes_.width), double(planes_.height)}; }
    /// Y'CbCr carries no alpha.
    PixelRect opaqueRegion() const override { return pixelExtent(); }
    void requestInputs(const PixelRect&, RenderPlan&) const override {}
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;
    /// An evaluator of this picture through `program` — a layer's opacity (PointProgram::opacity() > 0) or a lone
    /// colour step (PointProgram::affineAlone()) — that takes it while decoding, with the program's bits; null where
    /// it cannot (a space other than sRGB, another program).
    std::unique_ptr<Evaluator> makeEvaluatorWithStep(const PointProgram& program) const override;

private:
    YCbCr420View planes_;
    YCbCrEncoding encoding_;
    ColorSpace space_;
    std::shared_ptr<const void> owner_;
};

/// Y'CbCr planes of any layout and depth placed like a pixel buffer, with or without an alpha plane; each span goes
/// from its codes to the working space in floats when rendered. `owner` keeps the planes alive.
class PlanarYCbCrSourceNode final : public ImageNode {
public:
    PlanarYCbCrSourceNode(const YCbCrPlanesView& planes, const YCbCrEncoding& encoding, ColorSpace space,
                          std::shared_ptr<const void> owner)
        : planes_(planes), encoding_(encoding), space_(space), owner_(std::move(owner)) {}

    Rect extent() const override { return {0, 0, double(planes_.width), double(planes_.height)}; }
    /// Everything without an alpha plane; with one, nothing is known to be opaque without reading it.
    PixelRect opaqueRegion() const override { return planes_.alpha ? PixelRect{} : pixelExtent(); }
    void requestInputs(const PixelRect&, RenderPlan&) const override {}
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

private:
    YCbCrPlanesView planes_;
    YCbCrEncoding encoding_;
    ColorSpace space_;
    std::shared_ptr<const void> owner_;
};

/// One working-space colour everywhere (infinite extent).
class ConstantColorNode final : public ImageNode {
public:
    explicit ConstantColorNode(WorkingColor color) : color_(color) {}

    Rect extent() const override { return Rect::infinite(); }
    PixelRect opaqueRegion() const override;
    /// None when the colour is transparent (the clear colour under a title), everywhere otherwise.
    PixelRect paintedRegion() const override;
    void requestInputs(const PixelRect&, RenderPlan&) const override {}
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;
    const WorkingColor& color() const { return color_; }

private:
    WorkingColor color_;
};

/// Nothing: empty extent, transparent everywhere. Stands in for the empty image inside a recipe.
class EmptyNode final : public ImageNode {
public:
    static const std::shared_ptr<const ImageNode>& shared();

    Rect extent() const override { return Rect::empty(); }
    void requestInputs(const PixelRect&, RenderPlan&) const override {}
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect&, RenderPlan&) const override {
        return std::make_unique<TransparentEvaluator>();
    }
};

/// The image's recipe, or the empty node for the empty image.
std::shared_ptr<const ImageNode> nodeOrEmpty(const Image& image);

}  // namespace Platform::Imaging::Internal
