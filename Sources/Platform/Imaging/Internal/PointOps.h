#pragma once
// Point operations (one pixel in, one pixel out) and the node that carries one of them.
//
// A chain of point nodes is fused when rendered: the chain's operations are gathered once per render
// into a `PointProgram` (adjacent colour-only affine steps merged into one matrix) and run over each span
// of the chain's source while the span is in cache. Operations work on straight colour (alpha divided
// out once at the start, multiplied back at the end); an operation that can change alpha zeroes the
// colour where alpha drops to 0 or below, as separate filters would.

#include <array>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "Platform/Imaging/FilterValue.h"
#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

class ColorCodec;

/// c ← M·c + bias on colour; alpha untouched.
struct AffineColorOp {
    std::array<std::array<double, 3>, 3> m{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::array<double, 3> bias{0, 0, 0};

    /// This step followed by `next`.
    AffineColorOp then(const AffineColorOp& next) const;
    bool isIdentity() const;
};

/// out_k = V_k · (r, g, b, a) + bias_k for all four components.
struct MatrixOp {
    std::array<std::array<float, 4>, 4> m{};
    std::array<float, 4> bias{};
};

/// Per component (alpha included) x ← k0 + k1·x + k2·x² + k3·x³.
struct PolynomialOp {
    std::array<std::array<float, 4>, 4> k{};
};

struct ClampOp {
    std::array<float, 4> low{};
    std::array<float, 4> high{};
};

struct VibranceOp {
    float amount = 0;
};

/// A per-component curve on linear values, prepared as a table (exact evaluation outside [0, 1]).
class ComponentCurve {
public:
    virtual ~ComponentCurve() = default;
    float operator()(float x) const {
        if (x >= tableStart_ && x <= 1.0f) {
            const float f = x * float(kSegments);
            int i = int(f);
            if (i >= kSegments) i = kSegments - 1;
            const float t = f - float(i);
            return table_[std::size_t(i)] + (table_[std::size_t(i) + 1] - table_[std::size_t(i)]) * t;
        }
        if (lowTabulated_ && x >= 0.0f && x < tableStart_) {
            const float f = x * lowScale_;
            int i = int(f);
            if (i >= kLowSegments) i = kLowSegments - 1;
            const float t = f - float(i);
            return lowTable_[std::size_t(i)] + (lowTable_[std::size_t(i) + 1] - lowTable_[std::size_t(i)]) * t;
        }
        return float(exact(double(x)));
    }
    virtual double exact(double x) const = 0;

    /// The table behind operator(): kSegments + 1 samples of [0, 1], read from tableStart() up.
    static constexpr int kSegments = 4096;
    const float* table() const { return table_.data(); }
    float tableStart() const { return tableStart_; }
    /// A finer table of [0, tableStart()), read there when interpolating it is within 10⁻⁵ of the exact
    /// function at every segment's middle (not for curves as steep as x^0.5 at 0).
    static constexpr int kLowSegments = 1024;
    bool isLowTabulated() const { return lowTabulated_; }
    const float* lowTable() const { return lowTable_.data(); }
    float lowScale() const { return lowScale_; }

protected:
    /// Fills the table from `exact`; call at the end of a derived constructor. Below `tableStart` the
    /// exact function is used (for curves too steep near 0 to interpolate, such as x^0.5).
    void tabulate(float tableStart = 0.0f);

private:
    std::array<float, kSegments + 1> table_{};
    float tableStart_ = 0.0f;
    std::array<float, kLowSegments + 1> lowTable_{};
    float lowScale_ = 0.0f;
    bool lowTabulated_ = false;
};

/// sign(x)·|x|^power, the gamma adjustment.
class PowerCurve final : public ComponentCurve {
public:
    explicit PowerCurve(double power);
    double exact(double x) const override;

private:
    double power_;
};

/// Any function of one value, tabulated on [1/64, 1] and computed exactly elsewhere.
class FunctionCurve final : public ComponentCurve {
public:
    explicit FunctionCurve(std::function<double(double)> function);
    double exact(double x) const override { return function_(x); }

private:
    std::function<double(double)> function_;
};

struct CurveOp {
    std::shared_ptr<const ComponentCurve> curve;
};

/// Red, green and blue each through their own curve.
struct ChannelCurvesOp {
    std::array<std::shared_ptr<const ComponentCurve>, 3> curves;
};

/// Input range of a lookup: the encoded value v reads the table at (v − minimum)·scale, clamped to [0, 1].
struct LookupDomain {
    std::array<float, 3> minimum{0, 0, 0};
    std::array<float, 3> scale{1, 1, 1};
};

/// A per-channel table of `size` rows of (r, g, b), read with linear interpolation.
struct ShaperOp {
    int size = 2;
    std::shared_ptr<const std::vector<float>> rows;
    LookupDomain domain;
    const ColorCodec* codec = nullptr;  // null: the working space
};

/// A 3D lookup of premultiplied RGBA entries, optionally in another colour space.
struct CubeOp {
    int dimension = 2;
    DataBlob data;
    const ColorCodec* codec = nullptr;  // null: the working space
    LookupDomain domain;
};

using PointOp = std::variant<AffineColorOp, MatrixOp, PolynomialOp, ClampOp, VibranceOp, CurveOp, ChannelCurvesOp,
                             ShaperOp, CubeOp>;

/// The fused operations of a chain, ready to run on spans.
class PointProgram {
public:
    explicit PointProgram(const std::vector<const PointOp*>& operations);
    bool isEmpty() const { return operations_.empty(); }
    /// Runs the program in place on `width` premultiplied pixels.
    void run(float* pixels, int width) const;
    /// A layer's opacity (> 0) when the program is that alone or after one colour-only affine step, else 0; and that
    /// step, or null. Opaque pixels with finite values then take a shortcut (see runOpacityOnOpaque).
    float opacity() const { return opacity_; }
    const AffineColorOp* affineBeforeOpacity() const {
        return opacityAfterAffine_ ? &std::get<AffineColorOp>(operations_.front()) : nullptr;
    }
    /// The program's one step when it is a colour-only affine step alone, else null.
    const AffineColorOp* affineAlone() const {
        return affineOnly_ ? &std::get<AffineColorOp>(operations_.front()) : nullptr;
    }

private:
    std::vector<PointOp> operations_;
    bool affineOnly_ = false;  // one colour-only affine step: runs on premultiplied values directly
    // A layer's opacity (the alpha-scaling matrix), alone or after one affine step: opaque pixels take a shortcut
    // with the same result. 0 when the program is anything else.
    float opacity_ = 0;
    bool opacityAfterAffine_ = false;
};

/// One point operation applied to an input; keeps the input's extent (transparent outside it).
class PointOpNode final : public ImageNode {
public:
    PointOpNode(std::shared_ptr<const ImageNode> input, PointOp operation)
        : input_(std::move(input)), operation_(std::move(operation)) {}

    Rect extent() const override { return input_->extent(); }
    /// The input's when the operation is a layer's opacity (transparent stays transparent); the extent otherwise.
    PixelRect paintedRegion() const override;
    void requestInputs(const PixelRect& region, RenderPlan& plan) const override { plan.request(*input_, region); }
    std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const override;

    const PointOp& operation() const { return operation_; }
    const ImageNode& input() const { return *input_; }

private:
    std::shared_ptr<const ImageNode> input_;
    PointOp operation_;
};

/// `image` with `operation` applied (the empty image stays empty).
Image applyPointOp(const Image& image, PointOp operation);

}  // namespace Platform::Imaging::Internal
