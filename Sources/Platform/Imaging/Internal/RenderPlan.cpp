/*
 * Turns a graph of image nodes into evaluators and runs them span by span. A plan first passes the
 * wanted region down from the root, growing each node's recorded region as requests meet there,
 * then builds evaluators from those regions. Rendering pulls pixels through the evaluators in
 * spans, with temporary buffers leased from a per-thread stack. Materializing splits a rectangle's
 * rows over threads and writes them into one float plane.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "Platform/Imaging/Internal/ImageNode.h"

namespace Platform::Imaging::Internal {

SpanScratch& SpanScratch::ofThisThread() {
    thread_local SpanScratch scratch;
    return scratch;
}

// Buffers are handed out by depth, so nested leases get different ones; growing the list moves
// only the owning pointers, and pointers already handed out stay valid.
float* SpanScratch::take() {
    // Uninitialised: every lease is written before it is read.
    if (depth_ == buffers_.size()) buffers_.push_back(std::make_unique_for_overwrite<float[]>(spanFloats));
    return buffers_[depth_++].get();
}

void Evaluator::renderPlanes(int x, int y, int width, float* out, SpanScratch& scratch) const {
    SpanScratch::Lease pixels(scratch);
    renderSpan(x, y, width, pixels.data(), scratch);
    splitIntoPlanes(pixels.data(), width, out);
}

// Pixel 3's blue, for instance, goes from rgba[14] to planes[2 * spanPlaneStride + 3].
void splitIntoPlanes(const float* rgba, int width, float* planes) {
    for (int i = 0; i < width; ++i)
        for (int c = 0; c < 4; ++c) planes[c * spanPlaneStride + i] = rgba[4 * i + c];
}

PixelRect unboundedPixels() { return PixelRect::enclosing(Rect::infinite()); }

RenderPlan::RenderPlan(const ImageNode& root, const PixelRect& region) {
    request(root, region);
    // Only after the request pass: evaluators are cached, so one built earlier would keep a region
    // that could still grow.
    root_ = &evaluator(root);
}

void RenderPlan::request(const ImageNode& node, const PixelRect& region) {
    const PixelRect clipped = region.intersection(node.pixelExtent());
    if (clipped.isEmpty()) return;
    auto [it, inserted] = regions_.try_emplace(&node, clipped);
    if (!inserted) {
        const PixelRect grown = it->second.unionWith(clipped);
        // Nothing new is needed, so the inputs have been asked already; this stops repeated walks
        // of shared subgraphs.
        if (grown == it->second) return;
        it->second = grown;
    }
    // Copy: the map may rehash while inputs are requested.
    const PixelRect current = it->second;
    node.requestInputs(current, *this);
}

PixelRect RenderPlan::regionOf(const ImageNode& node) const {
    const auto it = regions_.find(&node);
    return it == regions_.end() ? PixelRect{} : it->second;
}

const Evaluator& RenderPlan::evaluator(const ImageNode& node) {
    if (const auto it = evaluators_.find(&node); it != evaluators_.end()) return *it->second;
    const PixelRect region = regionOf(node);
    std::unique_ptr<Evaluator> made;
    if (region.isEmpty()) {
        made = std::make_unique<TransparentEvaluator>();
    } else {
        // May call evaluator() again for inputs and change the map, hence the entry is added only
        // afterwards.
        made = node.makeEvaluator(region, *this);
    }
    const Evaluator& result = *made;
    evaluators_.emplace(&node, std::move(made));
    return result;
}

PaintedRuns PaintedRuns::unionOf(const PaintedRuns& a, const PaintedRuns& b) {
    PaintedRuns both;
    const Run *i = a.begin(), *j = b.begin();
    while (i != a.end() || j != b.end()) {
        // Takes the run that begins first, a's on a tie: {0–4, 10–12} and {2–6} are added as 0–4,
        // 2–6, 10–12.
        const Run& next = j == b.end() || (i != a.end() && i->begin <= j->begin) ? *i++ : *j++;
        both.add(next.begin, next.end);
    }
    return both;
}

void TransparentEvaluator::renderSpan(int, int, int width, float* out, SpanScratch&) const {
    std::fill(out, out + std::size_t(width) * 4, 0.0f);
}

// Negative sizes count as 0, as converting them to size_t would give huge ones.
FloatPlane::FloatPlane(const PixelRect& rect, int channels)
    : rect_(rect),
      channels_(channels),
      stride_(std::size_t(std::max(rect.width, 0)) * std::size_t(channels)),
      data_(acquirePlaneMemory(stride_ * std::size_t(std::max(rect.height, 0)) + 4)) {}

// Expects four channels. For columns 0–3, a span of 8 from x = −2 gets two clear pixels, four
// copied and two clear.
void FloatPlane::readSpan(int x, int y, int width, float* out) const {
    if (y < rect_.y || y >= rect_.maxY()) {
        std::fill(out, out + std::size_t(width) * 4, 0.0f);
        return;
    }
    const int x0 = std::max(x, rect_.x);
    const int x1 = std::min(x + width, rect_.maxX());
    if (x1 <= x0) {
        std::fill(out, out + std::size_t(width) * 4, 0.0f);
        return;
    }
    std::fill(out, out + std::size_t(x0 - x) * 4, 0.0f);
    std::memcpy(out + std::size_t(x0 - x) * 4, pixel(x0, y), std::size_t(x1 - x0) * 4 * sizeof(float));
    std::fill(out + std::size_t(x1 - x) * 4, out + std::size_t(width) * 4, 0.0f);
}

void parallelRows(int begin, int end, int grain, const std::function<void(int, int)>& body) {
    if (end <= begin) return;
    tbb::parallel_for(tbb::blocked_range<int>(begin, end, std::max(grain, 1)),
                      [&](const tbb::blocked_range<int>& range) { body(range.begin(), range.end()); });
}

FloatPlane materialize(const Evaluator& evaluator, const PixelRect& rect) {
    FloatPlane plane(rect);
    if (rect.isEmpty()) return plane;
    parallelRows(rect.y, rect.maxY(), 4, [&](int y0, int y1) {
        // Fetched inside the body, because each worker thread needs its own buffers.
        SpanScratch& scratch = SpanScratch::ofThisThread();
        for (int y = y0; y < y1; ++y) {
            forEachSpan(rect.x, rect.maxX(),
                        [&](int x, int width) { evaluator.renderSpan(x, y, width, plane.pixel(x, y), scratch); });
        }
    });
    return plane;
}

}  // namespace Platform::Imaging::Internal
