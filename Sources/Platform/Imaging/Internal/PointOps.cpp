#include "Platform/Imaging/Internal/PointOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/Internal/ColorCodec.h"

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

constexpr float kLumaR = 0.2126f;
constexpr float kLumaG = 0.7152f;
constexpr float kLumaB = 0.0722f;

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

Float4 zeroColorWhereTransparent(Float4 v) { return v[3] > 0.0f ? v : Float4{0.0f, 0.0f, 0.0f, v[3]}; }

void runAffine(const AffineColorOp& op, float* px, int width) {
    const AffineColumns c = columnsOf(op);
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        store(p, c.r * v[0] + c.g * v[1] + c.b * v[2] + c.a * v[3] + c.bias);
    }
}

// The affine step on premultiplied values: M·(a·c) + a·bias.
void runAffinePremultiplied(const AffineColorOp& op, float* px, int width) {
    const AffineColumns c = columnsOf(op);
    const Float4 biasAndAlpha = c.bias + c.a;
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        store(p, c.r * v[0] + c.g * v[1] + c.b * v[2] + biasAndAlpha * v[3]);
    }
}

void runMatrix(const MatrixOp& op, float* px, int width) {
    // Columns: the contribution of r, g, b and a to the four outputs.
    Float4 columns[4];
    for (std::size_t j = 0; j < 4; ++j) columns[j] = Float4{op.m[0][j], op.m[1][j], op.m[2][j], op.m[3][j]};
    const Float4 bias{op.bias[0], op.bias[1], op.bias[2], op.bias[3]};
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        store(p, zeroColorWhereTransparent(columns[0] * v[0] + columns[1] * v[1] + columns[2] * v[2] +
                                           columns[3] * v[3] + bias));
    }
}

void runPolynomial(const PolynomialOp& op, float* px, int width) {
    Float4 k[4];
    for (std::size_t j = 0; j < 4; ++j) k[j] = Float4{op.k[0][j], op.k[1][j], op.k[2][j], op.k[3][j]};
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 x = load(p);
        store(p, zeroColorWhereTransparent(k[0] + k[1] * x + k[2] * x * x + k[3] * x * x * x));
    }
}

void runClamp(const ClampOp& op, float* px, int width) {
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        for (std::size_t k = 0; k < 4; ++k) p[k] = std::min(std::max(p[k], op.low[k]), op.high[k]);
        if (!(p[3] > 0.0f)) p[0] = p[1] = p[2] = 0.0f;
    }
}

void runVibrance(const VibranceOp& op, float* px, int width) {
    const Float4 luma{kLumaR, kLumaG, kLumaB, 0.0f};
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        const float spread = std::clamp(std::max({v[0], v[1], v[2]}) - std::min({v[0], v[1], v[2]}), 0.0f, 1.0f);
        const float factor = 1.0f + op.amount * (1.0f - spread);
        const Float4 w = v * luma;
        const float l = w[0] + w[1] + w[2];
        Float4 out = l + factor * (v - l);
        out[3] = v[3];
        store(p, out);
    }
}

void runCurve(const CurveOp& op, float* px, int width) {
    const ComponentCurve& curve = *op.curve;
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        p[0] = curve(p[0]);
        p[1] = curve(p[1]);
        p[2] = curve(p[2]);
    }
}

void runChannelCurves(const ChannelCurvesOp& op, float* px, int width) {
    const ComponentCurve &red = *op.curves[0], &green = *op.curves[1], &blue = *op.curves[2];
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        p[0] = red(p[0]);
        p[1] = green(p[1]);
        p[2] = blue(p[2]);
    }
}

void runShaper(const ShaperOp& op, float* px, int width) {
    const float* rows = op.rows->data();
    const float top = float(op.size - 1);
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        if (op.codec != nullptr) op.codec->encodeColor(p[0], p[1], p[2]);
        for (int k = 0; k < 3; ++k) {
            const float t =
                std::clamp((p[k] - op.domain.minimum[std::size_t(k)]) * op.domain.scale[std::size_t(k)], 0.0f, 1.0f) *
                top;
            const int row = std::min(int(t), op.size - 2);
            const float f = t - float(row);
            const float a = rows[std::size_t(row) * 3 + std::size_t(k)];
            const float b = rows[std::size_t(row + 1) * 3 + std::size_t(k)];
            p[k] = a + (b - a) * f;
        }
        if (op.codec != nullptr) op.codec->decodeColor(p[0], p[1], p[2]);
    }
}

void runCube(const CubeOp& op, float* px, int width) {
    const std::size_t n = std::size_t(op.dimension);
    const std::uint8_t* base = op.data.bytes().data();
    const float scale = float(n - 1);
    const int top = op.dimension - 2;
    // Byte offsets of the seven other corners of a cell.
    const std::size_t dr = 16, dg = n * 16, db = n * n * 16;
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        float r = p[0], g = p[1], b = p[2];
        if (op.codec != nullptr) op.codec->encodeColor(r, g, b);
        const auto& d = op.domain;
        const float cr = std::clamp((r - d.minimum[0]) * d.scale[0], 0.0f, 1.0f) * scale,
                    cg = std::clamp((g - d.minimum[1]) * d.scale[1], 0.0f, 1.0f) * scale,
                    cb = std::clamp((b - d.minimum[2]) * d.scale[2], 0.0f, 1.0f) * scale;
        const int ir = std::min(int(cr), top), ig = std::min(int(cg), top), ib = std::min(int(cb), top);
        const float fr = cr - float(ir), fg = cg - float(ig), fb = cb - float(ib);
        const std::uint8_t* cell = base + ((std::size_t(ib) * n + std::size_t(ig)) * n + std::size_t(ir)) * 16;
        const Float4 c000 = load(reinterpret_cast<const float*>(cell));
        const Float4 c100 = load(reinterpret_cast<const float*>(cell + dr));
        const Float4 c010 = load(reinterpret_cast<const float*>(cell + dg));
        const Float4 c110 = load(reinterpret_cast<const float*>(cell + dg + dr));
        const Float4 c001 = load(reinterpret_cast<const float*>(cell + db));
        const Float4 c101 = load(reinterpret_cast<const float*>(cell + db + dr));
        const Float4 c011 = load(reinterpret_cast<const float*>(cell + db + dg));
        const Float4 c111 = load(reinterpret_cast<const float*>(cell + db + dg + dr));
        const Float4 x00 = c000 + (c100 - c000) * fr, x10 = c010 + (c110 - c010) * fr;
        const Float4 x01 = c001 + (c101 - c001) * fr, x11 = c011 + (c111 - c011) * fr;
        const Float4 y0 = x00 + (x10 - x00) * fg, y1 = x01 + (x11 - x01) * fg;
        const Float4 result = y0 + (y1 - y0) * fb;
        // Entries are premultiplied: divide their alpha out, and let it scale the pixel's.
        const float cubeAlpha = result[3];
        if (cubeAlpha > 0.0f) {
            const float inverse = 1.0f / cubeAlpha;
            r = result[0] * inverse;
            g = result[1] * inverse;
            b = result[2] * inverse;
            if (op.codec != nullptr) op.codec->decodeColor(r, g, b);
        } else {
            r = g = b = 0;
        }
        const float alpha = p[3] * cubeAlpha;
        if (alpha > 0.0f) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        } else {
            p[0] = p[1] = p[2] = 0.0f;
        }
        p[3] = alpha;
    }
}

void unpremultiply(float* px, int width) {
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        const float a = v[3];
        const float inverse = a > 0.0f ? 1.0f / a : 0.0f;
        store(p, v * Float4{inverse, inverse, inverse, 1.0f});
    }
}

void premultiply(float* px, int width) {
    for (int i = 0; i < width; ++i) {
        float* p = px + std::size_t(i) * 4;
        const Float4 v = load(p);
        const float a = v[3];
        store(p, v * Float4{a, a, a, 1.0f});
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
}

PowerCurve::PowerCurve(double power) : power_(power) {
    // Above 1/64 the table is within 10⁻⁶ for powers from 0.25 up; below, x^p may be too steep.
    tabulate(1.0f / 64);
}

FunctionCurve::FunctionCurve(std::function<double(double)> function) : function_(std::move(function)) {
    tabulate(1.0f / 64);
}

double PowerCurve::exact(double x) const { return x < 0 ? -std::pow(-x, power_) : std::pow(x, power_); }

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
}

void PointProgram::run(float* pixels, int width) const {
    if (operations_.empty()) return;
    if (affineOnly_) {
        runAffinePremultiplied(std::get<AffineColorOp>(operations_.front()), pixels, width);
        return;
    }
    unpremultiply(pixels, width);
    for (const PointOp& op : operations_) {
        std::visit(
            [&](const auto& step) {
                using Step = std::decay_t<decltype(step)>;
                if constexpr (std::is_same_v<Step, AffineColorOp>) runAffine(step, pixels, width);
                else if constexpr (std::is_same_v<Step, MatrixOp>) runMatrix(step, pixels, width);
                else if constexpr (std::is_same_v<Step, PolynomialOp>) runPolynomial(step, pixels, width);
                else if constexpr (std::is_same_v<Step, ClampOp>) runClamp(step, pixels, width);
                else if constexpr (std::is_same_v<Step, VibranceOp>) runVibrance(step, pixels, width);
                else if constexpr (std::is_same_v<Step, CurveOp>) runCurve(step, pixels, width);
                else if constexpr (std::is_same_v<Step, ChannelCurvesOp>) runChannelCurves(step, pixels, width);
                else if constexpr (std::is_same_v<Step, ShaperOp>) runShaper(step, pixels, width);
                else runCube(step, pixels, width);
            },
            op);
    }
    premultiply(pixels, width);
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
    return std::make_unique<PointChainEvaluator>(plan.evaluator(*source), source->pixelExtent(),
                                                 PointProgram(operations));
}

Image applyPointOp(const Image& image, PointOp operation) {
    if (image.isEmpty()) return image;
    return Image(std::make_shared<PointOpNode>(image.node(), std::move(operation)));
}

}  // namespace Platform::Imaging::Internal
