#include "Platform/Media/Internal/AudioTrackRenderer.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media::Internal {

using Core::MediaTime;

namespace {

std::int64_t sampleAt(const MediaTime& time, int sampleRate) {
    return static_cast<std::int64_t>(std::llround(toSeconds(time) * sampleRate));
}

// Gain is evaluated at the ends of blocks this long and interpolated between. A block never reaches over the
// end of a segment: where one segment follows another the gain may step (a clip of another volume, a crossfade
// taking a sound over from the other lane), and each gets its own.
constexpr int volumeBlock = 256;

}  // namespace

// A reader over one segment's source with a window of recently read source frames, so that requests
// which step back a frame or two (resampling) do not seek.
struct AudioTrackRenderer::SegmentReader {
    std::unique_ptr<AudioReader> reader;
    std::filesystem::path path;  // what it reads: the file and its audio track
    int sourceTrack = 0;
    std::int64_t windowStart = 0;  // source frame of window[0]
    std::vector<float> window;
    bool positioned = false;  // false until the first seek
    bool exhausted = false;

    std::int64_t windowEnd(int channels) const {
        return windowStart + static_cast<std::int64_t>(window.size()) / channels;
    }

    // Source frames [from, from + count) into `out`; silence past the end of the media.
    void read(std::int64_t from, int count, int channels, int sampleRate, float* out) {
        const std::int64_t to = from + count;
        if (!positioned || from < windowStart || from > windowEnd(channels) + sampleRate / 10)
            restartAt(from, sampleRate);
        while (windowEnd(channels) < to && !exhausted) {
            std::optional<AudioBuffer> buffer = reader->read();
            if (!buffer) {
                exhausted = true;
                break;
            }
            window.insert(window.end(), buffer->samples.begin(), buffer->samples.end());
        }
        std::fill(out, out + static_cast<std::ptrdiff_t>(count) * channels, 0.0f);
        const std::int64_t available = std::min(to, windowEnd(channels));
        if (available > from) {
            const auto offset = static_cast<std::ptrdiff_t>((from - windowStart) * channels);
            std::copy_n(window.begin() + offset, (available - from) * channels, out);
        }
        // Keep a few frames before the next request's start.
        const std::int64_t keepFrom = std::clamp(to - 8, windowStart, windowEnd(channels));
        window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>((keepFrom - windowStart) * channels));
        windowStart = keepFrom;
    }

    void restartAt(std::int64_t from, int sampleRate) {
        from = std::max<std::int64_t>(from, 0);
        reader->seek(MediaTime(from, sampleRate));
        window.clear();
        windowStart = from;
        positioned = true;
        exhausted = false;
    }
};

AudioTrackRenderer::AudioTrackRenderer(CompositionTrack track, std::shared_ptr<const AudioMix> mix, int sampleRate,
                                       int channelCount, std::optional<CompositionTrack> handles)
    : main_{std::move(track), {}}, mix_(std::move(mix)), sampleRate_(sampleRate), channelCount_(channelCount) {
    if (handles && !handles->segments.empty()) handles_.emplace(Lane{std::move(*handles), {}});
}

AudioTrackRenderer::~AudioTrackRenderer() = default;

std::optional<CompositionTrack> handleTrackOf(const Composition& composition, const CompositionTrack& track,
                                              const AudioMix* mix) {
    if (!mix) return std::nullopt;
    const CompositionTrackID id = mix->handlesOf(track.id);
    const CompositionTrack* handles = id == 0 ? nullptr : composition.track(id);
    if (!handles || handles->kind != MediaKind::audio) return std::nullopt;
    return *handles;
}

AudioTrackRenderer::SegmentReader* AudioTrackRenderer::readerFor(Lane& lane, std::size_t segmentIndex) {
    auto found = lane.readers.find(segmentIndex);
    if (found == lane.readers.end()) {
        const CompositionSegment& segment = lane.track.segments[segmentIndex];
        std::unique_ptr<SegmentReader> reader = segment.asset ? earlierReader(lane, segment, segmentIndex) : nullptr;
        if (!reader) {
            reader = std::make_unique<SegmentReader>();
            if (segment.asset) {
                reader->path = segment.asset->path();
                reader->sourceTrack = segment.sourceTrack;
                try {
                    reader->reader = std::make_unique<AudioReader>(
                        segment.asset->path(), AudioReaderOptions{segment.sourceTrack, sampleRate_, channelCount_});
                } catch (const MediaError&) {
                    reader->reader.reset();
                }
            }
        }
        found = lane.readers.emplace(segmentIndex, std::move(reader)).first;
    }
    return found->second->reader ? found->second.get() : nullptr;
}

std::unique_ptr<AudioTrackRenderer::SegmentReader> AudioTrackRenderer::earlierReader(Lane& lane,
                                                                                     const CompositionSegment& segment,
                                                                                     std::size_t segmentIndex) {
    // A few of the nearest earlier ones: segments cut from a few files alternate between them.
    constexpr int looked = 8;
    auto it = lane.readers.lower_bound(segmentIndex);
    for (int n = 0; n < looked && it != lane.readers.begin(); ++n) {
        --it;
        SegmentReader& earlier = *it->second;
        if (!earlier.reader || earlier.sourceTrack != segment.sourceTrack || earlier.path != segment.asset->path())
            continue;
        // As it stands: it reads on where this segment continues the source, and seeks elsewhere.
        auto taken = std::move(it->second);
        lane.readers.erase(it);
        return taken;
    }
    return nullptr;
}

void AudioTrackRenderer::render(std::int64_t first, int count, float* out) {
    renderLane(main_, first, count, out);
    if (!handles_) return;
    const auto samples = static_cast<std::size_t>(count) * static_cast<std::size_t>(channelCount_);
    handleSound_.resize(samples);
    if (!renderLane(*handles_, first, count, handleSound_.data())) return;
    for (std::size_t i = 0; i < samples; ++i) out[i] += handleSound_[i];
}

bool AudioTrackRenderer::renderLane(Lane& lane, std::int64_t first, int count, float* out) {
    std::fill(out, out + static_cast<std::ptrdiff_t>(count) * channelCount_, 0.0f);
    const std::int64_t last = first + count;
    bool rendered = false;
    for (std::size_t i = 0; i < lane.track.segments.size(); ++i) {
        const CompositionSegment& segment = lane.track.segments[i];
        const std::int64_t segmentStart = sampleAt(segment.compositionRange.start, sampleRate_);
        const std::int64_t segmentEnd = sampleAt(segment.compositionRange.end(), sampleRate_);
        const std::int64_t from = std::max(first, segmentStart);
        const std::int64_t to = std::min(last, segmentEnd);
        if (from >= to) continue;
        float* piece = out + (from - first) * channelCount_;
        renderSegment(lane, i, from, static_cast<int>(to - from), piece);
        // The gain at the piece's ends: the segment's own where the piece ends with it.
        const MediaTime startTime = laterOf(MediaTime(from, sampleRate_), segment.compositionRange.start);
        const MediaTime endTime = to == segmentEnd ? segment.compositionRange.end() : MediaTime(to, sampleRate_);
        applyVolume(lane.track.id, from, to, startTime, endTime, piece);
        rendered = true;
    }
    return rendered;
}

void AudioTrackRenderer::renderSegment(Lane& lane, std::size_t segmentIndex, std::int64_t first, int count,
                                       float* out) {
    SegmentReader* reader = readerFor(lane, segmentIndex);
    if (!reader) return;
    const CompositionSegment& segment = lane.track.segments[segmentIndex];
    const std::int64_t segmentStart = sampleAt(segment.compositionRange.start, sampleRate_);
    const std::int64_t sourceStart = sampleAt(segment.sourceRange.start, sampleRate_);
    const double speed = segment.speed();
    if (std::abs(speed - 1.0) < 1e-9) {
        reader->read(sourceStart + (first - segmentStart), count, channelCount_, sampleRate_, out);
        return;
    }
    // Another speed: source position p(j) = sourceStart + (j − segmentStart) · speed, interpolated linearly.
    const double p0 = static_cast<double>(sourceStart) + static_cast<double>(first - segmentStart) * speed;
    const auto base = static_cast<std::int64_t>(std::floor(p0));
    const int span = static_cast<int>(std::ceil(static_cast<double>(count) * speed)) + 2;
    std::vector<float> source(static_cast<std::size_t>(span) * channelCount_);
    reader->read(base, span, channelCount_, sampleRate_, source.data());
    for (int j = 0; j < count; ++j) {
        const double position = p0 + j * speed - static_cast<double>(base);
        const auto index = std::min(static_cast<int>(position), span - 2);
        const auto fraction = static_cast<float>(position - index);
        for (int c = 0; c < channelCount_; ++c) {
            const float a = source[static_cast<std::size_t>(index * channelCount_ + c)];
            const float b = source[static_cast<std::size_t>((index + 1) * channelCount_ + c)];
            out[j * channelCount_ + c] = a + (b - a) * fraction;
        }
    }
}

void AudioTrackRenderer::applyVolume(CompositionTrackID gainTrack, std::int64_t from, std::int64_t to,
                                     const MediaTime& startTime, const MediaTime& endTime, float* out) const {
    if (!mix_) return;
    // Balance, with the mixer's law: the far side of a panned stereo track is scaled by cos(|pan|·π/2),
    // the near side kept, so a track sounds the same whichever of the two applies its pan.
    const float pan = channelCount_ == 2 ? mix_->panOf(main_.track.id) : 0.0f;
    const float farGain = std::cos(std::abs(pan) * std::numbers::pi_v<float> / 2.0f);
    const float channelGains[2] = {pan > 0 ? farGain : 1.0f, pan < 0 ? farGain : 1.0f};
    for (std::int64_t block = from; block < to; block += volumeBlock) {
        const std::int64_t end = std::min<std::int64_t>(block + volumeBlock, to);
        const float first = mix_->volumeAt(gainTrack, block == from ? startTime : MediaTime(block, sampleRate_));
        const float last = end == to ? mix_->volumeJustBefore(gainTrack, endTime)
                                     : mix_->volumeAt(gainTrack, MediaTime(end, sampleRate_));
        const auto length = static_cast<float>(end - block);
        for (std::int64_t j = block; j < end; ++j) {
            const float gain = first + (last - first) * static_cast<float>(j - block) / length;
            float* frame = out + (j - from) * channelCount_;
            for (int c = 0; c < channelCount_; ++c) frame[c] *= channelCount_ == 2 ? gain * channelGains[c] : gain;
        }
    }
}

}  // namespace Platform::Media::Internal
