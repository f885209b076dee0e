/*
 * Answers a waveform request from the cache, then from a decode already under way for the same
 * file and resolution, and only then by decoding. generateWaveform gives inFlight_ a lookup and a
 * decode job, awaits the result, and goes round again when the decode it shared was cancelled by
 * another requester. The cache methods forward to the same cache_, so a waveform stored or dropped
 * through them affects later requests.
 */
#include "OrvantaAPI/Facades/WaveformAPI.h"

#include <optional>

namespace OrvantaAPI {

namespace {

// The failure of a decode stopped by its requester's flag; waiters that were not cancelled try again.
class GenerationCancelled : public AudioEngine::WaveformError {
public:
    // Being a WaveformError, it reaches callers through their usual catch; its own type lets the
    // retry loop tell a cancelled decode from a file that cannot be read.
    GenerationCancelled() : WaveformError(Kind::readerFailed, "Cancelled") {}
};

// A null flag means the request cannot be cancelled. Relaxed order is enough because the flag
// publishes no other data.
bool isSet(const WaveformAPI::CancelFlag& flag) { return flag && flag->load(std::memory_order_relaxed); }

}  // namespace

WaveformAPI::WaveformAPI(std::shared_ptr<AudioEngine::WaveformCache> cache)
    : cache_(cache ? std::move(cache) : std::make_shared<AudioEngine::WaveformCache>()) {}

Platform::Core::Task<WaveformAPI::DataPtr> WaveformAPI::generateWaveform(std::filesystem::path url,
                                                                         int samplesPerSecond, CancelFlag cancelled) {
    const auto lookUp = [this, url, samplesPerSecond]() -> std::optional<DataPtr> {
        if (auto cached = cache_->get(url, samplesPerSecond)) return cached;
        return std::nullopt;
    };
    const auto work = [this, url, samplesPerSecond, cancelled]() -> DataPtr {
        ++generations_;
        std::optional<AudioEngine::WaveformData> generated;
        try {
            generated = generator_.generateWaveform(url, samplesPerSecond, cancelled.get());
        } catch (const AudioEngine::WaveformError&) {
            // This flag belongs to the request whose job is running, not to those waiting on it.
            // Without the translation, waiters would take the cancellation for a real failure and
            // give up.
            if (isSet(cancelled)) throw GenerationCancelled();
            throw;
        }
        auto data = std::make_shared<const AudioEngine::WaveformData>(std::move(*generated));
        cache_->store(data, url, samplesPerSecond);
        return data;
    };
    for (;;) {
        // Tested on every pass, so a cancelled request neither starts nor joins a decode.
        if (isSet(cancelled)) throw GenerationCancelled();
        // Named locals, not temporaries inside the co_await expression (which g++ 12 may destroy twice).
        Key key{url.lexically_normal().string(), samplesPerSecond};
        // The normalised key makes "a/./b.wav" and "a/b.wav" one request.
        auto obtained = inFlight_.obtain(std::move(key), lookUp, work);
        try {
            DataPtr data = co_await std::move(obtained);
            co_return data;
        } catch (const GenerationCancelled&) {
            // With this request's own flag unset, the cancellation came from another requester, so
            // the loop tries again.
            if (isSet(cancelled)) throw;
        }
    }
}

WaveformAPI::DataPtr WaveformAPI::cachedWaveform(const std::filesystem::path& url, int samplesPerSecond) {
    return cache_->get(url, samplesPerSecond);
}

void WaveformAPI::cacheWaveform(DataPtr data, const std::filesystem::path& url, int samplesPerSecond) {
    cache_->store(std::move(data), url, samplesPerSecond);
}

void WaveformAPI::invalidateWaveform(const std::filesystem::path& url) { cache_->invalidate(url); }

void WaveformAPI::clearWaveformCache() { cache_->clear(); }

std::unique_ptr<AudioEngine::AudioMeter> WaveformAPI::createMeter() const {
    return std::make_unique<AudioEngine::AudioMeter>();
}

}  // namespace OrvantaAPI
