#pragma once
// The loud moments of an asset's audio: its first audio track is read as 16 kHz mono signed 16-bit samples
// (Platform/Media/SampleConversion.h), buffer by buffer as the media layer delivers them. Each buffer is one measuring
// window: its loudest absolute sample over 32767 is its amplitude (so -32768 gives 32768/32767), and a buffer whose
// amplitude reaches the threshold is a peak at the buffer's start time (timescale 16000).
//
// No audio track gives no peaks; a file that cannot be read to its end throws Platform::Media::MediaError.

#include <cstdint>
#include <span>
#include <vector>

#include "AIFeatures/AnalysisControl.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaAsset.h"

namespace AIFeatures {

struct AudioPeak {
    Platform::Core::MediaTime time;
    float amplitude = 0;
};

inline constexpr int audioPeakSampleRate = 16000;

/// The amplitude of one buffer of signed 16-bit samples: its largest absolute value over 32767; 0 when empty.
float peakAmplitude(std::span<const std::int16_t> samples);

std::vector<AudioPeak> detectAudioPeaks(const Platform::Media::MediaAsset& asset, float threshold,
                                        const AnalysisControl& control = {});

}  // namespace AIFeatures
