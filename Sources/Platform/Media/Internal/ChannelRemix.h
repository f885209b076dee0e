#pragma once
// Internal to Platform/Media: how a resampler maps the source's channels onto the output's, for every remix the
// layer makes (reading sound, encoding it).
//
// - Mono spread to more channels puts the full signal on each (FFmpeg's default treats mono as a centre
//   channel and lowers it by 3 dB on each side), so a mono recording plays at its level.
// - Any other remix keeps FFmpeg's matrix (ITU-R BS.775: centre and surrounds at −3 dB into the fronts, LFE
//   left out) scaled so that no output channel's coefficients sum to more than 1, as FFmpeg does by default
//   for integer samples: a downmix then never exceeds full scale, whatever its source holds, and quiet sources
//   keep their balance. Our float samples would otherwise go unscaled (a 5.1 source at 0.5 on its five main
//   channels would peak at 1.21).

#include "Platform/Media/Internal/FFmpegHandles.h"

namespace Platform::Media::Internal {

/// Sets up `context` (allocated, not yet initialised) to remix `inputChannels` to `outputChannels` as above.
/// Returns FFmpeg's error code (0 on success).
int setUpChannelRemix(SwrContext& context, int inputChannels, int outputChannels);

}  // namespace Platform::Media::Internal
