/*
 * Renders a request of any length block by block through the current plan, turning away a second
 * caller instead of making it wait.
 */
#include "Platform/Audio/Internal/GraphRenderer.h"

#include <algorithm>

#include "Platform/Audio/Internal/DenormalGuard.h"

namespace Platform::Audio::Internal {

bool GraphRenderer::render(std::span<float> destination, std::int64_t firstFrame, bool parallelBranches) noexcept {
    // The flag was already set if another thread is inside; its acquire pairs with the release
    // store at the end.
    if (rendering_.exchange(true, std::memory_order_acquire)) return false;
    const DenormalGuard denormals;
    const auto channels = static_cast<std::size_t>(channelCount_);
    const std::size_t blockSamples = maxFramesPerBlock_ * channels;
    const std::size_t total = destination.size() / channels * channels;
    for (std::size_t offset = 0; offset < total; offset += blockSamples) {
        const std::size_t length = std::min(blockSamples, total - offset);
        // Each block picks up the newest plan, so an edit is heard from the next block on.
        const RenderPlan* plan = plans_.acquire();
        // Offsets count samples, positions count frames: with 2 channels and 512-frame blocks, the
        // second block starts at sample 1024, frame firstFrame + 512.
        plan->render(destination.subspan(offset, length), firstFrame + static_cast<std::int64_t>(offset / channels),
                     parallelBranches);
        plans_.release();
    }
    rendering_.store(false, std::memory_order_release);
    return true;
}

}  // namespace Platform::Audio::Internal
