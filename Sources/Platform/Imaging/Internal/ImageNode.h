#pragma once
// The recipe graph behind `Image`, and the per-render objects that evaluate it.
//
// An `ImageNode` is immutable and shared. Rendering happens in two passes over a `RenderPlan`:
// 1. regions: starting from the requested rectangle, every node is asked which rectangle of each input
//    it needs (`requestInputs`); a node reached along several paths gets the union, limited to its own
//    pixel extent;
// 2. evaluators: every node builds one `Evaluator` for its region (`makeEvaluator`), after its inputs.
//    Evaluators of neighbourhood steps (blur, resampling) materialise what they need right then, in
//    parallel; every other evaluator produces pixels on demand, one row span at a time.
// Evaluators are immutable once built and are called from many threads at once.

#include <cstddef>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Internal/PlaneMemory.h"

namespace Platform::Imaging::Internal {

class PointProgram;

/// Scratch span buffers for one thread: a stack of RGBA float arrays of `maxSpanWidth` pixels.
class SpanScratch {
public:
    /// The calling thread's own scratch, kept for the thread's life so that rendering a frame allocates no
    /// spans once the thread has rendered one; leases nest, so tasks run inside another on the same thread
    /// share it safely.
    static SpanScratch& ofThisThread();

    static constexpr int maxSpanWidth = 256;
    static constexpr std::size_t spanFloats = std::size_t(maxSpanWidth) * 4;

    /// A buffer held until the lease ends; leases end in reverse order of taking.
    class Lease {
    public:
        explicit Lease(SpanScratch& scratch) : scratch_(scratch), data_(scratch.take()) {}
        ~Lease() { scratch_.giveBack(); }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        float* data() const { return data_; }

    private:
        SpanScratch& scratch_;
        float* data_;
    };

private:
    float* take();
    void giveBack() { --depth_; }

    std::vector<std::unique_ptr<float[]>> buffers_;
    std::size_t depth_ = 0;
};

/// The columns of one span where a picture may paint: runs [begin, end) in image x, in order and apart; every pixel
/// of the span outside them is transparent (all four numbers zero). Runs fewer than `joinedGap` columns apart are
/// joined: rendering a few transparent pixels costs less than going down the graph for a second run.
class PaintedRuns {
public:
    struct Run {
        int begin, end;
    };
    static constexpr int joinedGap = 16;

    /// Adds [begin, end), which must not start before the last run begins; an empty run adds nothing.
    void add(int begin, int end) {
        if (end <= begin) return;
        if (count_ > 0 && begin - runs_[count_ - 1].end < joinedGap) {
            runs_[count_ - 1].end = end > runs_[count_ - 1].end ? end : runs_[count_ - 1].end;
            return;
        }
        runs_[count_++] = {begin, end};
    }
    int count() const { return count_; }
    const Run* begin() const { return runs_; }
    const Run* end() const { return runs_ + count_; }

    /// The runs of either.
    static PaintedRuns unionOf(const PaintedRuns& a, const PaintedRuns& b);

private:
    // Runs lie within a span of at most maxSpanWidth, at least `joinedGap` + 1 columns from one start to the next.
    Run runs_[SpanScratch::maxSpanWidth / (joinedGap + 1) + 1];
    int count_ = 0;
};

class Evaluator {
public:
    virtual ~Evaluator() = default;
    /// Writes pixels x … x + width − 1 of row y (premultiplied working RGBA, 4 floats each) to `out`;
    /// width ≤ SpanScratch::maxSpanWidth. Pixels outside the node's extent are transparent.
    virtual void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const = 0;

    /// Whether renderPlanes is a loop of this evaluator's own over planes all the way down (its inputs' too), not
    /// renderSpan split afterwards: a consumer that reads planes asks for them only then. Planes spare the loops the
    /// shuffles between four floats a pixel and one plane a component.
    virtual bool rendersPlanes() const { return false; }
    /// The pixels of renderSpan, the same numbers, as four planes `spanPlaneStride` floats apart in `out` (red, green,
    /// blue, alpha; one lease of SpanScratch holds them). By default renderSpan, split.
    virtual void renderPlanes(int x, int y, int width, float* out, SpanScratch& scratch) const;

    /// Appends to `runs` the columns of span x … x + width − 1 of row y where this evaluator may paint (see
    /// PaintedRuns), reading no more than it must: a source-over renders and blends the source only there. By default
    /// the whole span.
    virtual void paintedRuns(int x, int /*y*/, int width, PaintedRuns& runs) const { runs.add(x, x + width); }
};

/// Floats from one plane of a planar span to the next.
constexpr int spanPlaneStride = SpanScratch::maxSpanWidth;

/// `width` RGBA pixels to the four planes of a planar span.
void splitIntoPlanes(const float* rgba, int width, float* planes);

class RenderPlan;

/// The pixel rectangle of an infinite extent.
PixelRect unboundedPixels();

class ImageNode {
public:
    virtual ~ImageNode() = default;
    virtual Rect extent() const = 0;
    PixelRect pixelExtent() const { return PixelRect::enclosing(extent()); }

    /// Pixels known to be fully opaque (alpha 1), as one rectangle (possibly none of them): what lies under
    /// them in a source-over composite is never seen, so it is never rendered there. Unbounded for an
    /// opaque picture that covers everything (see `unboundedPixels`).
    virtual PixelRect opaqueRegion() const { return {}; }

    /// Pixels outside which the picture is known transparent (all four numbers zero), as one rectangle within the
    /// pixel extent: a source-over composite leaves its backdrop as it is there, so this picture is neither
    /// rendered nor blended there (a title covering a tenth of the frame costs a tenth of a full-frame blend).
    /// The pixel extent unless a node knows better.
    virtual PixelRect paintedRegion() const { return pixelExtent(); }

    /// Tells `plan` which part of each input producing `region` of this node reads.
    virtual void requestInputs(const PixelRect& region, RenderPlan& plan) const = 0;
    /// Builds this node's evaluator for `region`; input evaluators come from `plan.evaluator`.
    virtual std::unique_ptr<Evaluator> makeEvaluator(const PixelRect& region, RenderPlan& plan) const = 0;
    /// An evaluator of this node with a chain of point operations above it taken in the same pass (a source that
    /// can apply them while it decodes); null, the default, when this node cannot, and the chain runs on its own.
    virtual std::unique_ptr<Evaluator> makeEvaluatorWithStep(const PointProgram&) const { return nullptr; }
};

class RenderPlan {
public:
    /// Plans the render of `region` of `root` and builds every evaluator.
    RenderPlan(const ImageNode& root, const PixelRect& region);
    RenderPlan(const RenderPlan&) = delete;
    RenderPlan& operator=(const RenderPlan&) = delete;

    const Evaluator& root() const { return *root_; }

    /// Pass 1: `node` must produce `region` (clipped to its pixel extent).
    void request(const ImageNode& node, const PixelRect& region);
    /// Pass 2: the evaluator of `node`, built on first use; a node that was never requested (nothing of
    /// it is visible) gets a transparent evaluator.
    const Evaluator& evaluator(const ImageNode& node);
    PixelRect regionOf(const ImageNode& node) const;

private:
    std::unordered_map<const ImageNode*, PixelRect> regions_;
    std::unordered_map<const ImageNode*, std::unique_ptr<Evaluator>> evaluators_;
    std::vector<std::unique_ptr<Evaluator>> transparent_;
    const Evaluator* root_ = nullptr;
};

/// Transparent everywhere.
class TransparentEvaluator final : public Evaluator {
public:
    void renderSpan(int x, int y, int width, float* out, SpanScratch& scratch) const override;
    void paintedRuns(int, int, int, PaintedRuns&) const override {}
};

/// A materialised region of float pixels (premultiplied RGBA unless made with one channel); rows from
/// the bottom (row 0 is rect.y). The contents start undefined.
class FloatPlane {
public:
    FloatPlane() = default;
    explicit FloatPlane(const PixelRect& rect, int channels = 4);

    const PixelRect& rect() const { return rect_; }
    int channels() const { return channels_; }
    std::size_t stride() const { return stride_; }  // floats per row
    float* row(int y) { return data_.get() + std::size_t(y - rect_.y) * stride_; }
    const float* row(int y) const { return data_.get() + std::size_t(y - rect_.y) * stride_; }
    float* pixel(int x, int y) { return row(y) + std::size_t(x - rect_.x) * std::size_t(channels_); }
    const float* pixel(int x, int y) const { return row(y) + std::size_t(x - rect_.x) * std::size_t(channels_); }

    /// Copies a span of an RGBA plane out, transparent where it leaves the rectangle.
    void readSpan(int x, int y, int width, float* out) const;

private:
    PixelRect rect_;
    int channels_ = 4;
    std::size_t stride_ = 0;
    PlaneMemory data_;
};

/// Renders `rect` of an evaluator into a new plane, rows in parallel.
FloatPlane materialize(const Evaluator& evaluator, const PixelRect& rect);

/// Runs `body(y0, y1)` over row bands of [begin, end) in parallel.
void parallelRows(int begin, int end, int grain, const std::function<void(int, int)>& body);

/// Calls `body(x, width)` for consecutive spans of at most maxSpanWidth covering [x0, x1).
template <typename Body>
void forEachSpan(int x0, int x1, Body&& body) {
    for (int x = x0; x < x1; x += SpanScratch::maxSpanWidth) {
        const int width = x1 - x < SpanScratch::maxSpanWidth ? x1 - x : SpanScratch::maxSpanWidth;
        body(x, width);
    }
}

}  // namespace Platform::Imaging::Internal
