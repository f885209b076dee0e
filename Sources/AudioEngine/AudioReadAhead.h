#pragma once
// AudioReadAhead: decodes an audio reader's buffers on a thread of its own while the consumer works on the
// samples before, so decoding and what is done with the samples share two cores instead of taking turns on
// one. Samples are handed over in batches of at least `batchFrames` frames (one per buffer would wake the
// consumer for every packet of a PCM file), interleaved as the reader gives them; at most `depth` batches
// exist, each reused once the consumer hands it back, so memory stays bounded whatever the file's length
// and the two threads do not pass freed memory between them. The reader's error reaches the consumer after
// the samples decoded before it. Destroying it stops the decoding at its next buffer.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "Platform/Media/AudioReader.h"

namespace AudioEngine {

class AudioReadAhead {
public:
    /// Starts decoding at once.
    AudioReadAhead(std::unique_ptr<Platform::Media::AudioReader> reader, std::size_t depth, std::int64_t batchFrames);
    ~AudioReadAhead();
    AudioReadAhead(const AudioReadAhead&) = delete;
    AudioReadAhead& operator=(const AudioReadAhead&) = delete;

    /// Hands back the batch in `samples` (for reuse) and puts the next one there; false, with `samples`
    /// empty, after the last. Rethrows the reader's error once the samples before it have been taken.
    bool next(std::vector<float>& samples);

private:
    void decode(std::stop_token stop);
    std::vector<float> spareBatch(std::stop_token stop);
    void publish(std::vector<float> batch);

    std::unique_ptr<Platform::Media::AudioReader> reader_;
    std::int64_t batchSamples_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    std::deque<std::vector<float>> full_;
    std::vector<std::vector<float>> spare_;  // batches to fill; with full_ and the consumer's, `depth` in all
    bool ended_ = false;
    std::exception_ptr error_;
    std::jthread thread_;  // last: starts once everything above exists
};

}  // namespace AudioEngine
