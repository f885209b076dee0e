#include "Platform/Imaging/Internal/PointOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Internal/ColorCodec.h"
#include "Platform/Imaging/Internal/PointKernels.h"

namespace Platform::Imaging::Internal {

namespace {

// One pixel as a vector (GCC vector extension): r, g, b, a.
using Float4 = float __attribute__((vector_size(16)));

Float4 load(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

// Columns of a colour-only affine step (alpha column passes alpha through), and its bias.
struct AffineColumns {
    Float4 r, g, b, a, bias;
};

AffineColumns columnsOf(const AffineColorOp& op) {
    const auto& m = op.m;
    return {Float4{float(m[0][0]), float(m[1][0]), float(m[2][0]), 0.0f},
            Float4{float(m[0][1]), float(m[1][1]), float(m[2][1]), 0.0f},
            Float4{float(m[0][2]), float(m[1][2]), float(m[2][2]), 0.0f}, Float4{0.0f, 0.0f, 0.0f, 1.0f},
            Float4{float(op.bias[0]), float(op.bias[1]), float(op.bias[2]), 0.0f}};
}

// The affine step on premultiplied values: M·(a·c) + a·bias.
void runAffineOnPremultiplied(const AffineColorOp& op, float* px, int width) {
    const AffineColumns c = columnsOf(op);
    const Float4 biasAndAlpha = c.bias + c.a;
    alignas(16) float columns[16];
    store(columns, c.r);
    store(columns + 4, c.g);
    store(columns + 8, c.b);
    store(columns + 12, biasAndAlpha);
    for (int i = runAffinePremultiplied(columns, px, width); i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        store(p, c.r * v[0] + c.g * v[1] + c.b * v[2] + biasAndAlpha * v[3]);
    }
}

class PointChainEvaluator final : public Evaluator {
public:
    PointChainEvaluator(const Evaluator& source, PixelRect extent, PointProgram program)
        : source_(source), extent_(extent), program_(std::move(program)) {}

    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override {
        source_.renderSpan(x, y, width, out, scratch);
        // Pixels outside the chain's extent stay transparent.
        if (y < extent_.y || y >= extent_.maxY()) return;
        const int x0 = std::max(x, extent_.x);
        const int x1 = std::min(x + width, extent_.maxX());
        if (x1 > x0) program_.run(out + std::size_t(x0 - x) * 4, x1 - x0);
    }

private:
    const Evaluator& source_;
    PixelRect extent_;
    PointProgram program_;
};

}  // namespace

AffineColorOp AffineColorOp::then(const AffineColorOp& next) const {
    AffineColorOp r;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) {
            r.m[i][j] = next.m[i][0] * m[0][j] + next.m[i][1] * m[1][j] + next.m[i][2] * m[2][j];
        }
        r.bias[i] = next.m[i][0] * bias[0] + next.m[i][1] * bias[1] + next.m[i][2] * bias[2] + next.bias[i];
    }
    return r;
}

bool AffineColorOp::isIdentity() const { return m == AffineColorOp{}.m && bias == std::array<double, 3>{}; }

void ComponentCurve::tabulate(float tableStart) {
    tableStart_ = tableStart;
    for (int i = 0; i <= kSegments; ++i) table_[std::size_t(i)] = float(exact(double(i) / kSegments));
    if (!(tableStart > 0.0f)) return;
    lowScale_ = float(kLowSegments) / tableStart;
    const double step = double(tableStart) / kLowSegments;
    for (int i = 0; i <= kLowSegments; ++i) lowTable_[std::size_t(i)] = float(exact(i * step));
    lowTabulated_ = true;
    for (std::size_t i = 0; i < std::size_t(kLowSegments) && lowTabulated_; ++i) {
        const double middle = (double(lowTable_[i]) + double(lowTable_[i + 1])) / 2;
        lowTabulated_ = std::abs(middle - exact((double(i) + 0.5) * step)) <= 1e-5;  // false for NaN too
    }
}

PowerCurve::PowerCurve(double power) : power_(power) {
    // Above 1/64 the table is within 10⁻⁶ for powers from 0.25 up; below, x^p may be too steep.
    tabulate(1.0f / 64);
}

FunctionCurve::FunctionCurve(std::function<double(double)> function) : function_(std::move(function)) {
    tabulate(1.0f / 64);
}

double PowerCurve::exact(double x) const { return x < 0 ? -std::pow(-x, power_) : std::pow(x, power_); }

namespace {

// The opacity of a matrix that only scales alpha — colour rows the identity, every other entry and the bias +0 (a −0
// would turn a −0 colour's sum differently) — and positive; 0 for any other matrix.
float opacityOf(const MatrixOp& op) {
    const auto isPlusZero = [](float v) { return v == 0.0f && !std::signbit(v); };
    for (std::size_t k = 0; k < 4; ++k) {
        if (!isPlusZero(op.bias[k])) return 0;
        for (std::size_t j = 0; j < 4; ++j) {
            if (k == j && k < 3) {
                if (op.m[k][j] != 1.0f) return 0;
            } else if (k != j && !isPlusZero(op.m[k][j])) {
                return 0;
            }
        }
    }
    const float opacity = op.m[3][3];
    return opacity > 0.0f && std::isfinite(opacity) ? opacity : 0.0f;
}

}  // namespace

PointProgram::PointProgram(const std::vector<const PointOp*>& operations) {
    for (const PointOp* op : operations) {
        const auto* affine = std::get_if<AffineColorOp>(op);
        if (affine != nullptr && !operations_.empty()) {
            if (auto* previous = std::get_if<AffineColorOp>(&operations_.back())) {
                *previous = previous->then(*affine);
                continue;
            }
        }
        operations_.push_back(*op);
    }
    affineOnly_ = operations_.size() == 1 && std::holds_alternative<AffineColorOp>(operations_.front());
    const bool afterAffine = operations_.size() == 2 && std::holds_alternative<AffineColorOp>(operations_.front());
    if (operations_.size() == 1 || afterAffine)
        if (const auto* matrix = std::get_if<MatrixOp>(&operations_.back())) {
            opacity_ = opacityOf(*matrix);
            opacityAfterAffine_ = afterAffine && opacity_ > 0;
        }
}

void PointProgram::run(float* pixels, int width) const {
    if (operations_.empty()) return;
    if (opacity_ > 0) {
        const AffineColorOp* affine = opacityAfterAffine_ ? &std::get<AffineColorOp>(operations_.front()) : nullptr;
        for (int i = 0; i < width;) {
            i += runOpacityOnOpaque(affine, opacity_, pixels + std::size_t(i) * 4, width - i);
            if (i == width) return;
            // Pixels the shortcut refused (not opaque, or the tail): the whole program, a few at a time.
            const int count = std::min(16, width - i);
            runPointOperations(operations_.data(), operations_.size(), pixels + std::size_t(i) * 4, count);
            i += count;
        }
        return;
    }
    if (affineOnly_) {
        runAffineOnPremultiplied(std::get<AffineColorOp>(operations_.front()), pixels, width);
        return;
    }
    runPointOperations(operations_.data(), operations_.size(), pixels, width);
}

PixelRect PointOpNode::paintedRegion() const {
    const auto* matrix = std::get_if<MatrixOp>(&operation_);
    return matrix != nullptr && opacityOf(*matrix) > 0 ? input_->paintedRegion() : pixelExtent();
}

std::unique_ptr<Evaluator> PointOpNode::makeEvaluator(const PixelRect&, RenderPlan& plan) const {
    // Gather the whole chain of point nodes below this one, deepest first.
    std::vector<const PointOp*> operations{&operation_};
    const ImageNode* source = input_.get();
    while (const auto* point = dynamic_cast<const PointOpNode*>(source)) {
        operations.push_back(&point->operation());
        source = &point->input();
    }
    std::reverse(operations.begin(), operations.end());
    PointProgram program(operations);
    // A layer's opacity or a lone colour step over decoded video: taken while the pixels are decoded, in the same
    // pass.
    if (program.opacity() > 0 || program.affineAlone())
        if (auto fused = source->makeEvaluatorWithStep(program)) return fused;
    return std::make_unique<PointChainEvaluator>(plan.evaluator(*source), source->pixelExtent(), std::move(program));
}

Image applyPointOp(const Image& image, PointOp operation) {
    if (image.isEmpty()) return image;
    return Image(std::make_shared<PointOpNode>(image.node(), std::move(operation)));
}

}  // namespace Platform::Imaging::Internal
