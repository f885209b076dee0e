// What reaches a sound device around a pause: the device's queue is dropped, and a block rendered before the
// pause is never written after it, whether the pause comes while the block is rendered or while its write waits
// for room in the device's queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Audio/Internal/AudioSink.h"
#include "Platform/Audio/Internal/DeviceWriter.h"

namespace {

using Platform::Audio::AudioFormat;
using Platform::Audio::Internal::DeviceWriter;
using Platform::Audio::Internal::QueuedDevice;

constexpr std::size_t framesPerBlock = 64;

struct DeviceEvent {
    enum class Kind { write, drop, prepare };
    Kind kind;
    int block = -1;  // the block a write carries
};

// A device that records what reaches it, in order. Like an ALSA device it refuses writes between a drop and the
// next prepare, and a write it holds back (its queue full) ends when a drop comes.
class RecordingDevice final : public QueuedDevice {
public:
    long write(const float* samples, unsigned long frames) override {
        std::unique_lock lock(mutex_);
        const int block = static_cast<int>(samples[0]);
        if (block == heldBlock_ && !writeHeld_) {  // held once: a block written again goes through
            const std::size_t dropsBefore = count(DeviceEvent::Kind::drop);
            writeHeld_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return count(DeviceEvent::Kind::drop) != dropsBefore; });
            return -EBADFD;
        }
        if (!prepared_) return -EBADFD;
        events_.push_back({DeviceEvent::Kind::write, block});
        changed_.notify_all();
        return static_cast<long>(frames);
    }
    bool recover(long) override {
        std::lock_guard lock(mutex_);
        return prepared_ = true;
    }
    void drop() override {
        std::lock_guard lock(mutex_);
        prepared_ = false;
        events_.push_back({DeviceEvent::Kind::drop});
        changed_.notify_all();
    }
    bool prepare() override {
        std::lock_guard lock(mutex_);
        prepared_ = true;
        events_.push_back({DeviceEvent::Kind::prepare});
        return true;
    }

    /// The write of `block` waits for a drop, as a write into a full queue waits for room.
    void holdWriteOf(int block) {
        std::lock_guard lock(mutex_);
        heldBlock_ = block;
    }
    void waitForHeldWrite() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return writeHeld_; });
    }
    void waitForWriteOf(int block) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return std::ranges::any_of(
                events_, [&](const DeviceEvent& e) { return e.kind == DeviceEvent::Kind::write && e.block == block; });
        });
    }
    std::vector<DeviceEvent> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::size_t count(DeviceEvent::Kind kind) const {
        return static_cast<std::size_t>(
            std::ranges::count_if(events_, [kind](const DeviceEvent& e) { return e.kind == kind; }));
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<DeviceEvent> events_;
    bool prepared_ = false;
    int heldBlock_ = -1;
    bool writeHeld_ = false;
};

// Renders blocks numbered 0, 1, 2…, every sample of a block its number; the rendering of one chosen block waits
// until the test lets it finish.
class NumberedBlocks {
public:
    explicit NumberedBlocks(std::optional<int> heldBlock = std::nullopt) : heldBlock_(heldBlock) {}

    DeviceWriter::Render render() {
        return [this](std::span<float> buffer) {
            const int block = next_++;
            std::ranges::fill(buffer, static_cast<float>(block));
            if (block != heldBlock_) return;
            std::unique_lock lock(mutex_);
            rendering_ = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return released_; });
        };
    }
    void waitUntilHeldBlockRenders() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rendering_; });
    }
    void releaseHeldBlock() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

private:
    const std::optional<int> heldBlock_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool rendering_ = false;
    bool released_ = false;
};

// The events from the first drop on.
std::vector<DeviceEvent> fromFirstDrop(const std::vector<DeviceEvent>& events) {
    const auto drop =
        std::ranges::find_if(events, [](const DeviceEvent& e) { return e.kind == DeviceEvent::Kind::drop; });
    return {drop, events.end()};
}

bool writes(const std::vector<DeviceEvent>& events, int block) {
    return std::ranges::any_of(
        events, [block](const DeviceEvent& e) { return e.kind == DeviceEvent::Kind::write && e.block == block; });
}

TEST(DeviceWriter, APauseWhileABlockRendersDropsTheQueueAndThatBlock) {
    constexpr int pausedBlock = 3;
    RecordingDevice device;
    NumberedBlocks blocks(pausedBlock);
    DeviceWriter writer(device, AudioFormat{48000, 2}, framesPerBlock);
    ASSERT_TRUE(writer.start(blocks.render()));
    blocks.waitUntilHeldBlockRenders();
    writer.dropQueued();
    blocks.releaseHeldBlock();
    device.waitForWriteOf(pausedBlock + 1);  // playing goes on after the pause
    writer.stop();

    const auto events = device.events();
    EXPECT_TRUE(writes(events, pausedBlock - 1));
    EXPECT_FALSE(writes(events, pausedBlock)) << "a block rendered before the pause was written after it";
    const auto afterDrop = fromFirstDrop(events);
    ASSERT_GE(afterDrop.size(), 3u);
    EXPECT_EQ(afterDrop[1].kind, DeviceEvent::Kind::prepare);  // readied again before the next block
    EXPECT_EQ(afterDrop[2].kind, DeviceEvent::Kind::write);
    EXPECT_EQ(afterDrop[2].block, pausedBlock + 1);
}

TEST(DeviceWriter, APauseWhileAWriteWaitsForRoomEndsTheWriteAndDropsTheBlock) {
    constexpr int pausedBlock = 2;
    RecordingDevice device;
    device.holdWriteOf(pausedBlock);
    NumberedBlocks blocks;
    DeviceWriter writer(device, AudioFormat{48000, 2}, framesPerBlock);
    ASSERT_TRUE(writer.start(blocks.render()));
    device.waitForHeldWrite();
    writer.dropQueued();
    device.waitForWriteOf(pausedBlock + 1);
    writer.stop();

    const auto events = device.events();
    EXPECT_FALSE(writes(fromFirstDrop(events), pausedBlock));
    EXPECT_TRUE(writes(fromFirstDrop(events), pausedBlock + 1));
}

// Stopping drops what the device holds, and ends a write that waits for room rather than waiting with it.
TEST(DeviceWriter, StopDropsTheQueueAndEndsAWaitingWrite) {
    RecordingDevice device;
    device.holdWriteOf(1);
    NumberedBlocks blocks;
    DeviceWriter writer(device, AudioFormat{48000, 2}, framesPerBlock);
    ASSERT_TRUE(writer.start(blocks.render()));
    device.waitForHeldWrite();
    writer.stop();

    const auto events = device.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, DeviceEvent::Kind::drop);
    EXPECT_FALSE(writes(events, 1));
}

// The same calls on a real ALSA handle (its "null" output, which every ALSA configuration has): drops from another
// thread, in the middle of writes, never end the writer, and stop returns.
TEST(DeviceWriter, AnAlsaOutputPlaysOnAfterManyPauses) {
    std::string failure;
    auto sink = Platform::Audio::Internal::openAlsaSink("null", AudioFormat{48000, 2}, framesPerBlock, &failure);
    if (!sink) GTEST_SKIP() << failure;
    std::mutex mutex;
    std::condition_variable rendered;
    std::int64_t blocks = 0;
    ASSERT_TRUE(sink->start([&](std::span<float> buffer) {
        std::ranges::fill(buffer, 0.25f);
        std::lock_guard lock(mutex);
        ++blocks;
        rendered.notify_all();
    }));
    for (int pause = 0; pause < 200; ++pause) {
        std::unique_lock lock(mutex);
        const std::int64_t before = blocks;
        // A writer ended by a drop renders no more: a generous bound turns that hang into a failure.
        ASSERT_TRUE(rendered.wait_for(lock, std::chrono::seconds(60), [&] { return blocks > before + 1; }))
            << "the writer stopped after " << pause << " pauses";
        lock.unlock();
        sink->dropQueued();
    }
    sink->stop();
}

}  // namespace
