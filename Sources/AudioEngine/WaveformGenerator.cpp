#include "AudioEngine/WaveformGenerator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

#include "AudioEngine/AudioReadAhead.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"

namespace AudioEngine {

namespace {

// The running reduction of one bucket of one channel.
struct Bucket {
    float minimum = std::numeric_limits<float>::max();
    float maximum = std::numeric_limits<float>::lowest();
    double sumOfSquares = 0;

    WaveformSample finish(std::int64_t frames) const {
        if (frames == 0) return {};
        return {minimum, maximum, static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(frames)))};
    }
};

// Adds `frames` frames to the buckets of `Channels` channels, whose samples start at `sample` and lie `stride`
// apart from one frame to the next. Each bucket's sum runs in frame order (the same however the frames are split
// into runs); with several channels their reductions advance side by side in one pass.
template <int Channels>
void addFrames(Bucket* buckets, const float* sample, std::int64_t frames, int stride) {
    std::array<float, Channels> low;
    std::array<float, Channels> high;
    std::array<double, Channels> sum;
    for (int k = 0; k < Channels; ++k) {
        low[k] = buckets[k].minimum;
        high[k] = buckets[k].maximum;
        sum[k] = buckets[k].sumOfSquares;
    }
    for (std::int64_t f = 0; f < frames; ++f, sample += stride) {
        for (int k = 0; k < Channels; ++k) {
            const float value = sample[k];
            low[k] = std::min(low[k], value);
            high[k] = std::max(high[k], value);
            sum[k] += static_cast<double>(value) * value;
        }
    }
    for (int k = 0; k < Channels; ++k) buckets[k] = {low[k], high[k], sum[k]};
}

// Overviews longer than this many buckets per row are refused (about 4 GB at two channels).
constexpr std::int64_t maximumBuckets = std::int64_t(1) << 27;

}  // namespace

WaveformData WaveformGenerator::generateWaveform(const std::filesystem::path& url, int samplesPerSecond,
                                                 const std::atomic<bool>* cancelled) const {
    using Platform::Media::MediaError;
    std::unique_ptr<Platform::Media::AudioReader> reader;
    try {
        reader = std::make_unique<Platform::Media::AudioReader>(url);
    } catch (const MediaError& error) {
        if (error.kind() == MediaError::Kind::noSuchTrack)
            throw WaveformError(WaveformError::Kind::noAudioTrack, "The file has no audio track");
        throw WaveformError(WaveformError::Kind::readerFailed, error.what());
    }
    const int channels = reader->channelCount();
    const int rate = reader->sampleRate();
    if (channels <= 0 || rate <= 0) throw WaveformError(WaveformError::Kind::noAudioTrack, "The audio has no format");

    // With no rate asked for, one bucket takes every frame.
    const std::int64_t framesPerBucket =
        samplesPerSecond <= 0 ? std::numeric_limits<std::int64_t>::max() : std::max(1, rate / samplesPerSecond);
    std::vector<std::vector<WaveformSample>> rows(static_cast<std::size_t>(channels));
    std::vector<Bucket> open(static_cast<std::size_t>(channels));
    // Room for the buckets the stated duration promises (a little more), so the rows do not grow by
    // doubling past the memory the overview needs.
    if (const auto& duration = reader->track().duration; samplesPerSecond > 0 && duration.isNumeric()) {
        const double seconds = static_cast<double>(duration.value) / duration.timescale;
        const double expected = seconds * samplesPerSecond * 1.01 + 16;
        if (expected > 0 && expected < static_cast<double>(maximumBuckets))
            for (auto& row : rows) row.reserve(static_cast<std::size_t>(expected));
    }
    std::int64_t inBucket = 0;
    std::int64_t frames = 0;
    const auto close = [&] {
        for (int k = 0; k < channels; ++k) {
            rows[static_cast<std::size_t>(k)].push_back(open[static_cast<std::size_t>(k)].finish(inBucket));
            open[static_cast<std::size_t>(k)] = {};
        }
        inBucket = 0;
        if (static_cast<std::int64_t>(rows[0].size()) > maximumBuckets)
            throw std::invalid_argument("The waveform would be too large");
    };
    // Decoding runs a batch ahead on a second thread while this one reduces; a batch of about 0.7 s at 48 kHz
    // wakes this thread a few times a second, not for every packet, and four of them bound the memory.
    AudioReadAhead ahead(std::move(reader), 4, 32768);
    try {
        std::vector<float> batch;
        while (ahead.next(batch)) {
            if (cancelled && cancelled->load(std::memory_order_relaxed))
                throw WaveformError(WaveformError::Kind::readerFailed, "Cancelled");
            const float* sample = batch.data();
            std::int64_t count = static_cast<std::int64_t>(batch.size()) / channels;
            frames += count;
            // The frames up to the end of the open bucket or of the batch: stereo in one pass, other layouts one
            // channel at a time.
            while (count > 0) {
                const std::int64_t run = std::min(count, framesPerBucket - inBucket);
                if (channels == 2) addFrames<2>(open.data(), sample, run, 2);
                else
                    for (int k = 0; k < channels; ++k)
                        addFrames<1>(&open[static_cast<std::size_t>(k)], sample + k, run, channels);
                sample += run * channels;
                count -= run;
                inBucket += run;
                if (inBucket == framesPerBucket) close();
            }
        }
    } catch (const MediaError& error) {
        throw WaveformError(WaveformError::Kind::readerFailed, error.what());
    }

    // The number of whole buckets the length holds; an unfinished last bucket counts only when the file
    // is shorter than one bucket (all frames in the one bucket).
    const double wanted = samplesPerSecond <= 0
                              ? 1.0
                              : std::floor(static_cast<double>(frames) / static_cast<double>(rate) * samplesPerSecond);
    if (!(wanted <= static_cast<double>(maximumBuckets)))
        throw std::invalid_argument("The waveform would be too large");
    const auto buckets = std::max<std::int64_t>(1, static_cast<std::int64_t>(wanted));
    if (inBucket > 0 && static_cast<std::int64_t>(rows[0].size()) < buckets) close();
    for (auto& row : rows) row.resize(static_cast<std::size_t>(buckets));
    return WaveformData{channels, samplesPerSecond, std::move(rows)};
}

}  // namespace AudioEngine
