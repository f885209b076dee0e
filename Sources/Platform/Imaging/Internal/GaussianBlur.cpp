/*
 * Blurs a plane along its rows, then blurs that result along its columns, reading everything
 * outside the input as zero. Small deviations take a weighted sum over a sampled kernel; from
 * `recursiveBlurThreshold` on, each line runs once forward and once backward through a recursive
 * filter whose work per element is fixed. The row pass keeps every input row, because the column
 * pass reads rows above and below the output. Parallel tasks write separate rows or strips of the
 * output and have their own filter state and work buffers.
 */
#include "Platform/Imaging/Internal/GaussianBlur.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Platform/Imaging/BlurFilters.h"

namespace Platform::Imaging::Internal {

namespace {

// Fourth-order recursive approximation of the Gaussian (Deriche 1993), in parallel form: the impulse
// response for k ≥ 0 is the sum of two damped cosine/sine terms e^{-b·k/σ}(a·cos(w·k/σ) + c·sin(w·k/σ)),
// each a second-order section. The causal part of a section is b0·x[n] + b1·x[n−1] − a1·y[n−1] − a2·y[n−2]
// and its anticausal (mirrored, without the centre tap) part c1·x[n+1] + c2·x[n+2] − a1·z[n+1] − a2·z[n+2].
// Two well-conditioned sections run in single precision where one fourth-order recursion would not.
struct Section {
    float b0 = 0, b1 = 0, c1 = 0, c2 = 0, a1 = 0, a2 = 0;
};

struct RecursiveCoefficients {
    Section sections[2];
};

// Builds both sections for one deviation. A damping e and an angle w/σ give a1 = −2e·cos and a2 =
// e²; at σ = 3 the first term has e ≈ 0.552 and cos ≈ 0.978, so a1 ≈ −1.079 and a2 ≈ 0.305. The
// numerators stay in double until `normalise` scales them.
RecursiveCoefficients recursiveCoefficients(double sigma) {
    struct Term {
        double a, c, b, w;
    };
    constexpr Term terms[2] = {{1.680, 3.735, 1.783, 0.6318}, {-0.6803, -0.2598, 1.723, 1.997}};
    RecursiveCoefficients r;
    double numerators[2][2]{};
    for (int s = 0; s < 2; ++s) {
        const Term& t = terms[s];
        const double e = std::exp(-t.b / sigma), cw = std::cos(t.w / sigma), sw = std::sin(t.w / sigma);
        numerators[s][0] = t.a;
        numerators[s][1] = -e * (t.a * cw - t.c * sw);
        // Round the denominators first: the gain is normalised for the coefficients actually used.
        r.sections[s].a1 = float(-2 * e * cw);
        r.sections[s].a2 = float(e * e);
    }
    // Writes the numerators at the given scale into `r` and returns the sum of the resulting
    // impulse response, measured on the rounded floats. That sum is the gain on a constant
    // picture, so it has to be 1 for brightness to stay put.
    const auto normalise = [&](double scale) {
        double total = 0;
        for (int s = 0; s < 2; ++s) {
            Section& q = r.sections[s];
            const double a1 = q.a1, a2 = q.a2;
            q.b0 = float(numerators[s][0] * scale);
            q.b1 = float(numerators[s][1] * scale);
            // The mirrored half is the causal response less its centre tap b0: subtracting b0 from
            // (b0 + b1·z⁻¹)/(1 + a1·z⁻¹ + a2·z⁻²) leaves b1 − b0·a1 and −b0·a2 on top. With b0
            // left in, the centre sample would be counted twice.
            q.c1 = float(double(q.b1) - double(q.b0) * a1);
            q.c2 = float(-double(q.b0) * a2);
            // Sum of the causal response and of the anticausal one.
            total += (double(q.b0) + q.b1) / (1 + a1 + a2) + (double(q.c1) + q.c2) / (1 + a1 + a2);
        }
        return total;
    };
    // Three passes: the first measures the raw gain, the second scales by its inverse and measures
    // what float rounding left over, and the third folds that remainder in. The last return value
    // is not needed because the coefficients already sit in `r`.
    const double total = normalise(1.0);
    const double corrected = normalise(1.0 / total);
    normalise(1.0 / (total * corrected));
    return r;
}

// Runs the recursive filter along a line of `count` elements of `lanes` floats: `input(i)` gives
// element i (null for zero), `output(i)` where its result goes (null to drop it).
class RecursiveLine {
public:
    RecursiveLine(const RecursiveCoefficients& c, int lanes)
        : c_(c), lanes_(std::size_t(lanes)), state_(lanes_ * 12), zeros_(lanes_, 0.0f), discard_(lanes_) {}

    // Calls `input` and `output` twice for each index, so both must give the same pointers each
    // time. The forward pass assigns and the backward pass adds, so their order is fixed and the
    // target needs no clearing. Input and output must not overlap, because the backward pass reads
    // the input again after results have been written.
    template <typename Input, typename Output>
    void run(int count, Input input, Output output) {
        const std::size_t L = lanes_;
        // Zero state stands for zero input before the first and after the last element, and lets
        // one object filter line after line without carrying anything over.
        std::fill(state_.begin(), state_.end(), 0.0f);
        const Section& p = c_.sections[0];
        const Section& q = c_.sections[1];
        forward(count, input, output, p, q, L);
        backward(count, input, output, p, q, L);
    }

private:
    // Four lanes at a time as one vector (GCC vector extension; the same operations in the same order
    // as the scalar tail, so results do not depend on the lane position).
    using Float4 = float __attribute__((vector_size(16)));
    static Float4 load(const float* p) {
        Float4 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static void store(float* p, Float4 v) { std::memcpy(p, &v, sizeof v); }

    // One step of both sections for lanes [l, l + width): `in` the newest input, `older` the one before
    // it, `s` the section states (p1, p2, q1, q2), coefficient pairs (k0 on `in`, k1 on `older`).
    template <typename T>
    static T step(T in, T older, T& p1, T& p2, T& q1, T& q2, const Section& p, const Section& q, bool forward) {
        const float pk0 = forward ? p.b0 : p.c1, pk1 = forward ? p.b1 : p.c2;
        const float qk0 = forward ? q.b0 : q.c1, qk1 = forward ? q.b1 : q.c2;
        const T yp = pk0 * in + pk1 * older - p.a1 * p1 - p.a2 * p2;
        const T yq = qk0 * in + qk1 * older - q.a1 * q1 - q.a2 * q2;
        p2 = p1;
        p1 = yp;
        q2 = q1;
        q1 = yq;
        return yp + yq;
    }

    template <typename Input, typename Output>
    void forward(int count, Input input, Output output, const Section& p, const Section& q, std::size_t L) {
        float* previous = state_.data();
        float* s = state_.data() + L;  // p1, p2, q1, q2 blocks of L
        const std::size_t vectorLanes = L & ~std::size_t(3);
        for (int n = 0; n < count; ++n) {
            const float* x = input(n);
            float* out = output(n);
            // A null line still runs through the filter as zeros, since the state has to go on
            // decaying and its tail belongs to later elements.
            if (x == nullptr) x = zeros_.data();
            if (out == nullptr) out = discard_.data();
            std::size_t l = 0;
            for (; l < vectorLanes; l += 4) {
                Float4 p1 = load(s + l), p2 = load(s + L + l), q1 = load(s + 2 * L + l), q2 = load(s + 3 * L + l);
                const Float4 in = load(x + l);
                store(out + l, step(in, load(previous + l), p1, p2, q1, q2, p, q, true));
                store(previous + l, in);
                store(s + l, p1), store(s + L + l, p2), store(s + 2 * L + l, q1), store(s + 3 * L + l, q2);
            }
            for (; l < L; ++l) {
                out[l] = step(x[l], previous[l], s[l], s[L + l], s[2 * L + l], s[3 * L + l], p, q, true);
                previous[l] = x[l];
            }
        }
    }

    template <typename Input, typename Output>
    void backward(int count, Input input, Output output, const Section& p, const Section& q, std::size_t L) {
        // The backward blocks lie behind the five used by `forward`. They start at zero, so the
        // last element sees no input beyond it.
        float* next1 = state_.data() + 5 * L;
        float* next2 = state_.data() + 6 * L;
        float* s = state_.data() + 7 * L;
        const std::size_t vectorLanes = L & ~std::size_t(3);
        for (int n = count - 1; n >= 0; --n) {
            const float* x = input(n);
            float* out = output(n);
            if (x == nullptr) x = zeros_.data();
            const bool keep = out != nullptr;
            if (!keep) out = discard_.data();
            std::size_t l = 0;
            for (; l < vectorLanes; l += 4) {
                Float4 p1 = load(s + l), p2 = load(s + L + l), q1 = load(s + 2 * L + l), q2 = load(s + 3 * L + l);
                const Float4 n1 = load(next1 + l);
                // Works from x[n+1] and x[n+2] and leaves x[n] out: the forward pass has already
                // counted the centre tap. For that reason the current input enters `next1` only
                // after the step.
                const Float4 z = step(n1, load(next2 + l), p1, p2, q1, q2, p, q, false);
                store(out + l, load(out + l) + z);
                store(next2 + l, n1);
                store(next1 + l, load(x + l));
                store(s + l, p1), store(s + L + l, p2), store(s + 2 * L + l, q1), store(s + 3 * L + l, q2);
            }
            for (; l < L; ++l) {
                out[l] += step(next1[l], next2[l], s[l], s[L + l], s[2 * L + l], s[3 * L + l], p, q, false);
                next2[l] = next1[l];
                next1[l] = x[l];
            }
        }
    }

    RecursiveCoefficients c_;
    std::size_t lanes_;
    // Blocks of `lanes_` floats: block 0 the previous input, 1 to 4 the forward section states, 5
    // and 6 the next two inputs, 7 to 10 the backward section states.
    std::vector<float> state_;
    std::vector<float> zeros_;
    std::vector<float> discard_;
};

// Sampled kernel exp(−k²/2σ²) for k = −reach … reach, normalised.
std::vector<float> sampledKernel(double sigma, int reach) {
    // Weights for both sides of the centre, so the length is odd and the centre sits at index
    // `reach`. `sigma` must be above zero, or the centre weight itself would be 0/0.
    std::vector<double> weights(std::size_t(2 * reach + 1));
    double sum = 0;
    for (int k = -reach; k <= reach; ++k) {
        const double w = std::exp(-double(k) * k / (2 * sigma * sigma));
        weights[std::size_t(k + reach)] = w;
        sum += w;
    }
    std::vector<float> kernel(weights.size());
    // Division by the sum makes the weights add up to 1 before rounding to float: σ = 1 with reach
    // 1 gives 0.607, 1, 0.607 and a sum of 2.213, hence 0.274, 0.452, 0.274.
    for (std::size_t i = 0; i < weights.size(); ++i) kernel[i] = float(weights[i] / sum);
    return kernel;
}

// Rows: out(x, y) = Σ_k w_k · in(x + k, y) for the columns of `columns`, rows of the input.
FloatPlane blurRowsDirect(const FloatPlane& input, const PixelRect& columns, const std::vector<float>& kernel) {
    const int reach = int(kernel.size() / 2);
    const int channels = input.channels();
    const PixelRect in = input.rect();
    FloatPlane out({columns.x, in.y, columns.width, in.height}, channels);
    // The work row starts `reach` pixels left of the output, so tap k of output pixel i is at
    // index i + k and the inner loop needs no bounds test. With columns from 10 and reach 3 it
    // starts at 7, and pixel 10 reads 7 to 13.
    const int paddedX = columns.x - reach;
    const int paddedWidth = columns.width + 2 * reach;
    parallelRows(in.y, in.maxY(), 8, [&](int y0, int y1) {
        std::vector<float> padded(std::size_t(paddedWidth) * std::size_t(channels));
        for (int y = y0; y < y1; ++y) {
            std::fill(padded.begin(), padded.end(), 0.0f);
            const int x0 = std::max(paddedX, in.x), x1 = std::min(paddedX + paddedWidth, in.maxX());
            if (x1 > x0) {
                std::memcpy(padded.data() + std::size_t(x0 - paddedX) * std::size_t(channels), input.pixel(x0, y),
                            std::size_t(x1 - x0) * std::size_t(channels) * sizeof(float));
            }
            float* target = out.row(y);
            const std::size_t count = std::size_t(columns.width) * std::size_t(channels);
            std::fill(target, target + count, 0.0f);
            for (int k = 0; k <= 2 * reach; ++k) {
                const float w = kernel[std::size_t(k)];
                const float* source = padded.data() + std::size_t(k) * std::size_t(channels);
                for (std::size_t i = 0; i < count; ++i) target[i] += w * source[i];
            }
        }
    });
    return out;
}

// Columns: out(x, y) = Σ_k w_k · in(x, y + k), zero above and below the input's rows.
FloatPlane blurColumnsDirect(const FloatPlane& input, const PixelRect& output, const std::vector<float>& kernel) {
    const int reach = int(kernel.size() / 2);
    const int channels = input.channels();
    FloatPlane out(output, channels);
    const std::size_t count = std::size_t(output.width) * std::size_t(channels);
    parallelRows(output.y, output.maxY(), 4, [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y) {
            float* target = out.row(y);
            std::fill(target, target + count, 0.0f);
            for (int k = -reach; k <= reach; ++k) {
                const int source = y + k;
                // Rows outside the input are skipped without rescaling the other weights, which
                // equals adding zeros and makes borders fade out.
                if (source < input.rect().y || source >= input.rect().maxY()) continue;
                const float w = kernel[std::size_t(k + reach)];
                const float* row = input.pixel(output.x, source);
                for (std::size_t i = 0; i < count; ++i) target[i] += w * row[i];
            }
        }
    });
    return out;
}

FloatPlane blurRowsRecursive(const FloatPlane& input, const PixelRect& columns, const RecursiveCoefficients& c,
                             int reach) {
    const int channels = input.channels();
    const PixelRect in = input.rect();
    FloatPlane out({columns.x, in.y, columns.width, in.height}, channels);
    // The filter starts and ends `reach` pixels beyond the wanted columns to collect input from
    // there; input farther out is ignored.
    const int domainX = columns.x - reach, domainWidth = columns.width + 2 * reach;
    const int x0 = std::max(domainX, in.x), x1 = std::min(domainX + domainWidth, in.maxX());
    // Rows go through the filter four at a time, interleaved, so that one step works on four
    // independent recursions instead of waiting on one.
    constexpr int group = 4;
    const std::size_t C = std::size_t(channels), lanes = group * C;
    const int groups = (in.height + group - 1) / group;
    parallelRows(0, groups, 2, [&](int g0, int g1) {
        RecursiveLine line(c, int(lanes));
        std::vector<float> interleaved(std::size_t(domainWidth) * lanes);
        std::vector<float> result(std::size_t(columns.width) * lanes);
        for (int g = g0; g < g1; ++g) {
            const int firstRow = in.y + g * group;
            const int rows = std::min(group, in.maxY() - firstRow);
            // Clears pixels outside the input and also the lanes of missing rows in a short last
            // group, which would otherwise hold the group before.
            std::fill(interleaved.begin(), interleaved.end(), 0.0f);
            for (int r = 0; r < rows && x1 > x0; ++r) {
                const float* source = input.pixel(x0, firstRow + r);
                // Channel k of row r lies at column · lanes + r · C + k: with 4 channels, channel
                // 1 of row 2 at domain column 5 is float 5·16 + 2·4 + 1 = 89.
                float* target = interleaved.data() + std::size_t(x0 - domainX) * lanes + std::size_t(r) * C;
                for (int x = x0; x < x1; ++x, source += C, target += lanes) {
                    for (std::size_t k = 0; k < C; ++k) target[k] = source[k];
                }
            }
            line.run(
                domainWidth, [&](int i) -> const float* { return interleaved.data() + std::size_t(i) * lanes; },
                [&](int i) -> float* {
                    const int x = domainX + i;
                    return x >= columns.x && x < columns.maxX() ? result.data() + std::size_t(x - columns.x) * lanes
                                                                : nullptr;
                });
            for (int r = 0; r < rows; ++r) {
                float* target = out.row(firstRow + r);
                const float* source = result.data() + std::size_t(r) * C;
                for (int x = 0; x < columns.width; ++x, source += lanes, target += C) {
                    for (std::size_t k = 0; k < C; ++k) target[k] = source[k];
                }
            }
        }
    });
    return out;
}

// A strip's part of a row is already consecutive floats, so it serves directly as the lanes of one
// element and nothing is interleaved. The input must cover the output columns, as the result of
// the row pass does.
FloatPlane blurColumnsRecursive(const FloatPlane& input, const PixelRect& output, const RecursiveCoefficients& c,
                                int reach) {
    const int channels = input.channels();
    FloatPlane out(output, channels);
    const int domainY = output.y - reach, domainHeight = output.height + 2 * reach;
    constexpr int stripWidth = 64;
    // The last strip takes what is left: 150 columns give strips of 64, 64 and 22, hence a
    // `RecursiveLine` sized per strip.
    const int strips = (output.width + stripWidth - 1) / stripWidth;
    const PixelRect in = input.rect();
    parallelRows(0, strips, 1, [&](int s0, int s1) {
        for (int s = s0; s < s1; ++s) {
            const int x0 = output.x + s * stripWidth;
            const int width = std::min(stripWidth, output.maxX() - x0);
            RecursiveLine line(c, width * channels);
            line.run(
                domainHeight,
                [&](int i) -> const float* {
                    const int y = domainY + i;
                    return y >= in.y && y < in.maxY() ? input.pixel(x0, y) : nullptr;
                },
                [&](int i) -> float* {
                    const int y = domainY + i;
                    return y >= output.y && y < output.maxY() ? out.pixel(x0, y) : nullptr;
                });
        }
    });
    return out;
}

}  // namespace

FloatPlane gaussianBlurPlane(const FloatPlane& input, const PixelRect& output, double sigma) {
    const int reach = gaussianReach(sigma);
    const PixelRect columns{output.x, output.y, output.width, output.height};
    // A deviation equal to the threshold already goes the recursive way.
    if (sigma < recursiveBlurThreshold) {
        const std::vector<float> kernel = sampledKernel(sigma, reach);
        return blurColumnsDirect(blurRowsDirect(input, columns, kernel), output, kernel);
    }
    const RecursiveCoefficients c = recursiveCoefficients(sigma);
    return blurColumnsRecursive(blurRowsRecursive(input, columns, c, reach), output, c, reach);
}

}  // namespace Platform::Imaging::Internal
