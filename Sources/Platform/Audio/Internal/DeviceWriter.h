#pragma once
// DeviceWriter: the thread that feeds a device with a queue of its own (a ring the device plays from),
// apart from the device's calls, so that what happens on a drop can be shown with a device that only records.
// It renders a buffer, writes it, and again: a full ring blocks the write, so the device sets the pace.
//
// `dropQueued` (a pause) forgets what the device holds and what has been rendered but not yet written: a
// block whose rendering began before the drop is never written after it. A write blocked at the drop returns
// at once (the device's drop ends it); the writer readies the device again before the next block.

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioFormat.h"

namespace Platform::Audio::Internal {

/// What the writer needs of a device that queues what is written to it.
class QueuedDevice {
public:
    virtual ~QueuedDevice() = default;
    /// Writes up to `frames` interleaved frames; the frames written, or a negative error code. Blocks while
    /// the queue is full; returns (with an error) when `drop` is called meanwhile.
    virtual long write(const float* samples, unsigned long frames) = 0;
    /// After a failed write: whether writing may go on (an underrun is recovered from; a vanished device is not).
    virtual bool recover(long error) = 0;
    /// Forgets what is queued, unheard; ends a blocked write. Safe from any thread, during a write too.
    virtual void drop() = 0;
    /// Makes the device ready for writing, after a drop or before the first write; false when it refuses.
    virtual bool prepare() = 0;
};

class DeviceWriter {
public:
    using Render = std::function<void(std::span<float>)>;

    /// `device` must outlive the writer.
    DeviceWriter(QueuedDevice& device, AudioFormat format, std::size_t framesPerBuffer);
    ~DeviceWriter();
    DeviceWriter(const DeviceWriter&) = delete;
    DeviceWriter& operator=(const DeviceWriter&) = delete;

    /// Starts writing what `render` makes; false when the device does not get ready (nothing is called then).
    bool start(Render render);
    /// Drops what is queued and stops; when it returns no render call is running or will run. Idempotent.
    void stop();
    /// Forgets what is queued and the block in hand (see above). Safe from any thread.
    void dropQueued();

private:
    void play();
    // The frames of the buffer in hand, written unless a drop comes after `drops` were counted.
    bool writeBuffer(std::uint64_t drops);

    QueuedDevice& device_;
    const AudioFormat format_;
    std::vector<float> buffer_;
    Render render_;
    std::atomic<bool> running_{false};
    std::atomic<std::uint64_t> drops_{0};
    std::thread thread_;
};

}  // namespace Platform::Audio::Internal
