#pragma once
// SourceMixer: the sources an output plays and their sum. Edits (add, remove) come from any thread;
// the render thread mixes without taking a lock or allocating.
//
// The render thread reads an immutable list published through an atomic pointer. An edit publishes a
// new list and then waits until no render pass still reads the old one before freeing it, so once
// `remove` returns the removed source is never called again and its last reference is dropped on the
// editing thread, never on the render thread.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/AudioSource.h"

namespace Platform::Audio::Internal {

class SourceMixer {
public:
    using SourceId = std::uint64_t;

    /// Mixes in `format`; one source call covers at most `maxFramesPerCall` frames (longer requests are
    /// rendered in pieces), which sizes the scratch buffer once.
    SourceMixer(AudioFormat format, std::size_t maxFramesPerCall);
    ~SourceMixer();
    SourceMixer(const SourceMixer&) = delete;
    SourceMixer& operator=(const SourceMixer&) = delete;

    SourceId add(std::shared_ptr<AudioSource> source);
    /// False for an unknown id. Throws std::logic_error when called from inside a render pass (a source
    /// removing itself would wait for its own pass to end).
    bool remove(SourceId id);
    std::size_t sourceCount() const;
    /// True on the thread that is inside this mixer's render pass right now.
    bool isRenderingOnThisThread() const;

    /// Render thread: writes the sum of every source into `destination` (whole frames, interleaved),
    /// a block starting at `firstFrame` on the output's clock.
    void render(std::span<float> destination, std::int64_t firstFrame) noexcept;

private:
    struct Entry {
        SourceId id;
        std::shared_ptr<AudioSource> source;
    };
    using List = std::vector<Entry>;

    // Publishes `next` and frees the previous list once no render pass reads it. Holds editMutex_.
    void publish(std::unique_ptr<const List> next);
    void renderPiece(const List& sources, std::span<float> destination, std::int64_t firstFrame) noexcept;

    const AudioFormat format_;
    const std::size_t maxFramesPerCall_;

    mutable std::mutex editMutex_;
    std::unique_ptr<const List> current_;  // guarded by editMutex_
    SourceId nextId_ = 1;                  // guarded by editMutex_

    std::atomic<const List*> live_;
    // Render passes begun and ended; an edit waits until every pass begun before it published has ended.
    std::atomic<std::uint64_t> passesBegun_{0};
    std::atomic<std::uint64_t> passesEnded_{0};

    std::vector<float> scratch_;  // render thread only
};

}  // namespace Platform::Audio::Internal
