#pragma once
// WaveformGenerator: reduces the first audio track of a media file to a waveform overview while decoding
// it, so memory stays bounded by the overview's size whatever the file's length. A bucket holds
// ⌊rate ÷ samplesPerSecond⌋ frames (at least one); the overview has max(1, ⌊frames × samplesPerSecond ÷
// rate⌋) buckets per row: trailing frames past the last whole bucket belong to none, and a file with
// fewer frames than buckets gets one frame per bucket followed by empty (0, 0, 0) buckets.
//
// The generator holds no state: any number of generations may run at once. Each reduces in the calling thread
// while a thread of its own decodes the next batches (AudioReadAhead).
#include <atomic>
#include <filesystem>

#include "AudioEngine/WaveformData.h"

namespace AudioEngine {

class WaveformGenerator {
public:
    /// The overview of the file at `samplesPerSecond` buckets per second (0 or less: one bucket per row).
    /// Throws WaveformError: noAudioTrack when the file has no audio, readerFailed when it cannot be
    /// opened or decoded (a file that cannot be decoded is an error, never an empty overview), and
    /// std::invalid_argument when the overview would not fit in memory. `cancelled`, when set, stops
    /// the decoding with readerFailed at the next batch of buffers.
    WaveformData generateWaveform(const std::filesystem::path& url, int samplesPerSecond,
                                  const std::atomic<bool>* cancelled = nullptr) const;
};

}  // namespace AudioEngine
