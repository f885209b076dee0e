#pragma once
// GraphRenderer: the render side of an AudioGraph — the published plan and the guard that lets one
// thread render at a time. Rendering cuts a request into blocks of the plan's size.

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "Platform/Audio/Internal/PublishedPointer.h"
#include "Platform/Audio/Internal/RenderPlan.h"

namespace Platform::Audio::Internal {

class GraphRenderer {
public:
    GraphRenderer(std::unique_ptr<const RenderPlan> initial, int channelCount, std::size_t maxFramesPerBlock)
        : plans_(std::move(initial)), channelCount_(channelCount), maxFramesPerBlock_(maxFramesPerBlock) {}

    /// Renders `destination` (interleaved whole frames) with the newest plan; false, with nothing
    /// written, when another thread is rendering. `parallelBranches` is for offline rendering only
    /// (see RenderPlan::render): the device thread renders alone.
    bool render(std::span<float> destination, std::int64_t firstFrame, bool parallelBranches = false) noexcept;
    bool isRendering() const { return rendering_.load(); }

    PublishedPointer<RenderPlan>& plans() { return plans_; }

private:
    PublishedPointer<RenderPlan> plans_;
    const int channelCount_;
    const std::size_t maxFramesPerBlock_;
    std::atomic<bool> rendering_{false};
};

}  // namespace Platform::Audio::Internal
