/*
 * Passes sample batches between a decoding thread and a consumer through two containers guarded by
 * one mutex and one condition variable. The decoder takes an emptied vector from spare_, fills it
 * and queues it on full_; next returns the consumer's previous vector to spare_ and pops the
 * oldest full one. With no spare left the decoder waits, which bounds the memory in use. ended_ is
 * set last, whether decoding finished, failed or was stopped, so a waiting consumer is released.
 */
#include "AudioEngine/AudioReadAhead.h"

#include <algorithm>
#include <utility>

namespace AudioEngine {

// A batchFrames of 4096 on a stereo reader gives 8192 interleaved samples. At least two batches
// exist, so one can be filled while the consumer holds the other.
AudioReadAhead::AudioReadAhead(std::unique_ptr<Platform::Media::AudioReader> reader, std::size_t depth,
                               std::int64_t batchFrames)
    : reader_(std::move(reader)),
      batchSamples_(std::max<std::int64_t>(batchFrames, 1) * std::max(reader_->channelCount(), 1)),
      spare_(std::max<std::size_t>(depth, 2)),
      thread_([this](std::stop_token stop) { decode(std::move(stop)); }) {}

AudioReadAhead::~AudioReadAhead() {
    // This also wakes a decoder waiting in spareBatch, because that wait takes the stop token.
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

std::vector<float> AudioReadAhead::spareBatch(std::stop_token stop) {
    std::unique_lock lock(mutex_);
    if (!changed_.wait(lock, stop, [&] { return !spare_.empty(); })) return {};
    std::vector<float> batch = std::move(spare_.back());
    spare_.pop_back();
    batch.clear();
    return batch;
}

void AudioReadAhead::publish(std::vector<float> batch) {
    const std::lock_guard lock(mutex_);
    full_.push_back(std::move(batch));
    changed_.notify_all();
}

void AudioReadAhead::decode(std::stop_token stop) {
    try {
        std::vector<float> batch = spareBatch(stop);
        while (!stop.stop_requested()) {
            const auto buffer = reader_->read();
            if (!buffer) break;
            batch.insert(batch.end(), buffer->samples.begin(), buffer->samples.end());
            if (static_cast<std::int64_t>(batch.size()) >= batchSamples_) {
                publish(std::move(batch));
                batch = spareBatch(stop);
            }
        }
        if (!batch.empty() && !stop.stop_requested()) publish(std::move(batch));
    } catch (...) {
        const std::lock_guard lock(mutex_);
        error_ = std::current_exception();
    }
    const std::lock_guard lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

bool AudioReadAhead::next(std::vector<float>& samples) {
    std::unique_lock lock(mutex_);
    if (samples.capacity() > 0) {
        spare_.push_back(std::move(samples));
        changed_.notify_all();
    }
    samples = {};
    // Queued batches are checked before ended_ and error_, so they drain first.
    changed_.wait(lock, [&] { return !full_.empty() || ended_; });
    if (!full_.empty()) {
        samples = std::move(full_.front());
        full_.pop_front();
        return true;
    }
    if (error_) std::rethrow_exception(error_);
    return false;
}

}  // namespace AudioEngine
