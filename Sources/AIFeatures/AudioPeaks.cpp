/*
 * Finds loud buffers in one pass: the reader delivers float samples, these become 16-bit integers,
 * and peakAmplitude turns them into one number to hold against the threshold. Cancellation is
 * checked before a buffer is read and progress is reported after it is measured, both through the
 * caller's control, on the calling thread. Peaks therefore come out in the order the reader
 * delivers buffers.
 */
#include "AIFeatures/AudioPeaks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "AIFeatures/MediaProgress.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/SampleConversion.h"

namespace AIFeatures {

float peakAmplitude(std::span<const std::int16_t> samples) {
    std::int32_t peak = 0;
    // Widened to 32 bits, where -32768 has a positive counterpart.
    for (const std::int16_t sample : samples) peak = std::max(peak, std::abs(static_cast<std::int32_t>(sample)));
    return static_cast<float>(peak) / 32767.0f;
}

std::vector<AudioPeak> detectAudioPeaks(const Platform::Media::MediaAsset& asset, float threshold,
                                        const AnalysisControl& control) {
    const auto info = asset.info();
    if (info->audioTracks.empty()) return {};
    Platform::Media::AudioReaderOptions options;
    options.sampleRate = audioPeakSampleRate;
    options.channelCount = 1;
    options.failOnDamage = true;
    Platform::Media::AudioReader reader(asset.path(), options);
    const MediaProgress progress(control, info->duration);

    std::vector<AudioPeak> peaks;
    std::vector<std::int16_t> samples;
    while (true) {
        control.checkpoint();
        const std::optional<Platform::Media::AudioBuffer> buffer = reader.read();
        if (!buffer) break;
        // An empty buffer is not the end of the track. It is skipped because its amplitude of 0
        // would pass as a peak at a threshold of 0 or less.
        if (buffer->samples.empty()) continue;
        // The vector is reused from buffer to buffer, so memory is allocated only when a larger
        // one arrives.
        samples.resize(buffer->samples.size());
        std::transform(buffer->samples.begin(), buffer->samples.end(), samples.begin(),
                       Platform::Media::signed16FromFloat);
        const float amplitude = peakAmplitude(samples);
        if (amplitude >= threshold) peaks.push_back({buffer->time, amplitude});
        progress.reach(buffer->time);
    }
    return peaks;
}

}  // namespace AIFeatures
