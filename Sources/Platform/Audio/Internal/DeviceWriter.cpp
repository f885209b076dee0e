#include "Platform/Audio/Internal/DeviceWriter.h"

#include <utility>

namespace Platform::Audio::Internal {

DeviceWriter::DeviceWriter(QueuedDevice& device, AudioFormat format, std::size_t framesPerBuffer)
    : device_(device), format_(format), buffer_(format.sampleCount(framesPerBuffer > 0 ? framesPerBuffer : 512)) {}

DeviceWriter::~DeviceWriter() { stop(); }

bool DeviceWriter::start(Render render) {
    stop();
    if (!device_.prepare()) return false;
    render_ = std::move(render);
    running_ = true;
    thread_ = std::thread([this] { play(); });
    return true;
}

void DeviceWriter::stop() {
    if (!thread_.joinable()) return;
    running_ = false;
    dropQueued();  // also ends a write waiting for room
    thread_.join();
    render_ = nullptr;
}

void DeviceWriter::dropQueued() {
    // Counted before the device drops: a writer that sees the old count may still write, and the drop then
    // takes that block with the rest of the queue; one that sees the new count writes nothing of its block.
    drops_.fetch_add(1);
    device_.drop();
}

void DeviceWriter::play() {
    std::uint64_t handled = drops_.load();
    while (running_) {
        const std::uint64_t drops = drops_.load();
        if (drops != handled) {
            if (!device_.prepare()) return;
            handled = drops;
        }
        render_(buffer_);
        if (!writeBuffer(drops)) return;
    }
}

bool DeviceWriter::writeBuffer(std::uint64_t drops) {
    const auto channels = static_cast<std::size_t>(format_.channelCount);
    const float* next = buffer_.data();
    auto left = static_cast<unsigned long>(buffer_.size() / channels);
    while (left > 0 && running_ && drops_.load() == drops) {
        const long written = device_.write(next, left);
        if (written < 0) {
            if (drops_.load() != drops) break;  // the drop ended the write: the block goes with the queue
            if (!device_.recover(written)) return false;
            continue;
        }
        left -= static_cast<unsigned long>(written);
        next += static_cast<std::size_t>(written) * channels;
    }
    return true;
}

}  // namespace Platform::Audio::Internal
