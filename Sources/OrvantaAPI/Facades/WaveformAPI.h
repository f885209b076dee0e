#pragma once
// WaveformAPI: waveform overviews of media files for the user interface, each computed once per file and
// resolution. A request answers from the cache, else has the generator decode the file (reducing while it
// decodes) and keeps the result. Requests for the same file and resolution that arrive while one is being
// generated wait for that one instead of decoding the file again; a failure is passed to every one of
// them and nothing is kept. Also makes level meters and reads their levels.
//
// A request may carry a cancellation flag (a panel that closes sets it): the decode that request started stops
// at its next batch of buffers with readerFailed "Cancelled"; requests that were waiting on it and were not themselves
// cancelled start a decode of their own instead of sharing the failure.
//
// Generation runs in the calling task: start it on a worker executor. Thread-safe.
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "AudioEngine/AudioMeter.h"
#include "AudioEngine/WaveformCache.h"
#include "AudioEngine/WaveformGenerator.h"
#include "MediaManager/InFlightRequests.h"
#include "Platform/Core/Task.h"

namespace OrvantaAPI {

class WaveformAPI {
public:
    using DataPtr = AudioEngine::WaveformCache::DataPtr;

    /// A memory-only cache when none is given.
    explicit WaveformAPI(std::shared_ptr<AudioEngine::WaveformCache> cache = nullptr);
    WaveformAPI(const WaveformAPI&) = delete;
    WaveformAPI& operator=(const WaveformAPI&) = delete;

    using CancelFlag = std::shared_ptr<const std::atomic<bool>>;

    /// The cached overview, or a newly generated one that is then cached. Throws the generator's errors
    /// (AudioEngine::WaveformError), readerFailed "Cancelled" once `cancelled` is set.
    Platform::Core::Task<DataPtr> generateWaveform(std::filesystem::path url, int samplesPerSecond,
                                                   CancelFlag cancelled = nullptr);
    DataPtr cachedWaveform(const std::filesystem::path& url, int samplesPerSecond);
    void cacheWaveform(DataPtr data, const std::filesystem::path& url, int samplesPerSecond);
    void invalidateWaveform(const std::filesystem::path& url);
    void clearWaveformCache();

    std::unique_ptr<AudioEngine::AudioMeter> createMeter() const;
    float peakLevel(const AudioEngine::AudioMeter& meter) const { return meter.peakLevel(); }
    float rmsLevel(const AudioEngine::AudioMeter& meter) const { return meter.rmsLevel(); }

    /// How many times a file has been decoded (tests check that merged requests decode once).
    int generationCount() const { return generations_.load(); }
    /// Requests waiting for another request's generation.
    std::size_t waitingRequestCount() const { return inFlight_.waitingCount(); }

private:
    using Key = AudioEngine::WaveformCache::Key;
    using KeyHash = AudioEngine::WaveformCache::KeyHash;

    AudioEngine::WaveformGenerator generator_;
    std::shared_ptr<AudioEngine::WaveformCache> cache_;
    MediaManager::InFlightRequests<Key, DataPtr, KeyHash> inFlight_;
    std::atomic<int> generations_{0};
};

}  // namespace OrvantaAPI
