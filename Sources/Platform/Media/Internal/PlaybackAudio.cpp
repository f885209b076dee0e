/*
 * Keeps a window of rendered samples for each audio track, filled ahead by one method and copied
 * out by another, so that decoding stays out of the copying path. At normal rate, blocks come
 * straight from the windows; otherwise short faded grains are cut from them for scrubbing. Timing,
 * tracks, wanted position and grain state are shared under mutex_, and each window has a lock of
 * its own. The two kinds of lock are taken one after the other, never together. Rendering and
 * timing changes raise wantsFill_ when samples are needed, and fillAhead clears it.
 */
#include "Platform/Media/Internal/PlaybackAudio.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Platform/Media/Internal/AudioTrackRenderer.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media::Internal {

namespace {
// At 48000 Hz an empty window is filled to one second in 12 chunks: 11 full ones and a last one of
// 2944 frames.
constexpr int fillChunkFrames = 4096;
// A grain fades in and out over this long (or half its length), so grains join without clicks.
constexpr double grainFadeSeconds = 0.005;
}  // namespace

// One track's state, held by shared pointer so that a thread working from a snapshot can finish
// after setTracks has replaced the list. The window holds interleaved samples, and windowStart is
// the item position, in sample frames, of its first one.
struct PlaybackAudio::Track {
    CompositionTrack description;
    std::optional<CompositionTrack> handles;  // see AudioMix
    std::mutex windowMutex;                   // guards windowStart and window
    std::int64_t windowStart = 0;
    std::vector<float> window;
    std::vector<float> grain;  // the sounding grain's samples, faded; guarded by windowMutex; room made by playGrain
    // Used by fillAhead only.
    std::unique_ptr<AudioTrackRenderer> renderer;
    // The format the renderer was made for; fillAhead replaces the renderer when it differs from
    // the current one.
    int rendererRate = 0;
    int rendererChannels = 0;
};

PlaybackAudio::PlaybackAudio() = default;
PlaybackAudio::~PlaybackAudio() = default;

void PlaybackAudio::setTiming(const PlaybackTimebase& timebase, bool audible) {
    std::lock_guard lock(mutex_);
    // A change of rate with both anchors unchanged is not a jump, so the windows and the running
    // position stay in use.
    const bool jumped = !timebase_.anchorItemTime.isNumeric() || timebase.anchorItemTime != timebase_.anchorItemTime ||
                        timebase.anchorClockTime != timebase_.anchorClockTime;
    timebase_ = timebase;
    audible_ = audible;
    // Continuous sound takes over, so a grain waiting or sounding is dropped.
    if (audible) {
        waitingGrain_.reset();
        grain_.reset();
    }
    // Without a sample rate there is no sample position to work out yet; the first rendered block
    // sets both.
    if (jumped && sampleRate_ > 0 && timebase.clock) {
        wantedSample_ = itemSampleAt(timebase.clock->now(), sampleRate_);
        // -1 means there is no earlier block to continue and no block position to reuse, so the
        // next block is placed by the clock.
        expectedNext_ = -1;
        blockFirst_ = -1;
        wantsFill_.store(true, std::memory_order_release);
    }
}

void PlaybackAudio::setTracks(std::shared_ptr<const Composition> composition, std::shared_ptr<const AudioMix> mix) {
    // Built before the lock is taken, so a rendering thread waits only for the swap. The new
    // states have empty windows and no renderer, so every track is filled afresh.
    std::vector<std::shared_ptr<Track>> tracks;
    if (composition)
        for (const CompositionTrack* track : composition->tracks(MediaKind::audio)) {
            if (mix && mix->isHandleTrack(track->id)) continue;  // heard with its track
            auto state = std::make_shared<Track>();
            state->description = *track;
            state->handles = handleTrackOf(*composition, *track, mix.get());
            tracks.push_back(std::move(state));
        }
    std::lock_guard lock(mutex_);
    tracks_ = std::move(tracks);
    mix_ = std::move(mix);
    waitingGrain_.reset();
    grain_.reset();
    expectedNext_ = -1;
    blockFirst_ = -1;
    wantsFill_.store(!tracks_.empty(), std::memory_order_release);
}

std::vector<CompositionTrackID> PlaybackAudio::trackIDs() const {
    std::lock_guard lock(mutex_);
    std::vector<CompositionTrackID> ids;
    for (const auto& track : tracks_) ids.push_back(track->description.id);
    return ids;
}

// Reads timebase_, so callers hold mutex_. Half a second at 48000 Hz gives 24000; a time that is
// not numeric gives 0.
std::int64_t PlaybackAudio::itemSampleAt(std::int64_t clockTime, int sampleRate) const {
    const Core::MediaTime time = timebase_.itemTimeAt(clockTime);
    if (!time.isNumeric()) return 0;
    return static_cast<std::int64_t>(std::floor(toSeconds(time) * sampleRate));
}

void PlaybackAudio::playGrain(double from, double length) {
    if (!std::isfinite(from) || !std::isfinite(length) || length <= 0) return;
    std::vector<std::shared_ptr<Track>> tracks;
    std::size_t samples = 0;
    {
        std::lock_guard lock(mutex_);
        // At normal audible playback the tracks already sound continuously, so a grain is not
        // taken.
        if (audible_ && timebase_.rate == 1.0) return;
        // Only the newest request waits; an earlier one that has not been picked up is
        // overwritten.
        waitingGrain_ = std::pair{std::max(from, 0.0), length};
        // The fill that follows decodes from the grain's start (the sink's thread sets the same when the grain
        // starts, but nothing wakes a fill for it while the time holds).
        if (sampleRate_ > 0) wantedSample_ = static_cast<std::int64_t>(std::floor(std::max(from, 0.0) * sampleRate_));
        wantsFill_.store(true, std::memory_order_release);
        // Copied so that the window locks are taken after mutex_ is released.
        tracks = tracks_;
        // Scrubbing's grains last a frame or two; room for longer ones than a second is not made ahead.
        samples =
            static_cast<std::size_t>(std::max<std::int64_t>(std::llround(std::min(length, 1.0) * sampleRate_), 1)) *
            static_cast<std::size_t>(channelCount_);
    }
    // Room for the grain's copy is made here, so the sink's thread copies it without allocating.
    for (const auto& track : tracks) {
        std::lock_guard lock(track->windowMutex);
        track->grain.reserve(samples);
    }
}

// Called with mutex_ held, possibly several times for one block. The grain advances only when the
// clock time changes, so calls for different tracks of a block get the same part of it.
std::optional<PlaybackAudio::Grain> PlaybackAudio::grainForBlock(const AudioRenderRequest& request) {
    if (request.clockTime != grainBlockClockTime_) {
        // Counts the frames of the block before this one. A grain of 1920 frames in blocks of 512
        // is at 0, 512, 1024 and 1536, and is dropped when the count reaches 2048.
        if (grain_ && grain_->started) grain_->played += grainBlockFrames_;
        if (grain_ && grain_->played >= grain_->frames) grain_.reset();
        // A grain not started has made no sound yet: a newer one replaces it, so the fill follows one position.
        if (waitingGrain_ && (!grain_ || !grain_->started)) {
            // A grain already sounding is not cut short: the newer one waits until it has ended.
            const auto [from, length] = *std::exchange(waitingGrain_, std::nullopt);
            grain_ = Grain{.id = ++grainsMade_,
                           .first = static_cast<std::int64_t>(std::floor(from * sampleRate_)),
                           .frames = std::max<std::int64_t>(std::llround(length * sampleRate_), 1)};
        }
        grainBlockClockTime_ = request.clockTime;
        grainBlockFrames_ = request.frameCount;
    }
    // A grain not started yet waits for its samples: the fill starts there.
    if (grain_ && !grain_->started) wantedSample_ = grain_->first;
    return grain_;
}

// Copies the grain out of every track's window and fades the copies, so later window moves cannot
// disturb a sounding grain. False means some track lacks part of the grain, and the caller asks
// for a fill and tries again.
bool PlaybackAudio::startGrain(const Grain& grain, const AudioRenderRequest& request,
                               const std::vector<std::shared_ptr<Track>>& tracks) {
    const auto channels = static_cast<std::int64_t>(request.channelCount);
    // All tracks are checked before the first copy, so a missing track is normally found before
    // any work is done.
    for (const auto& track : tracks) {
        std::lock_guard lock(track->windowMutex);
        const std::int64_t windowEnd = track->windowStart + static_cast<std::int64_t>(track->window.size()) / channels;
        if (grain.first < track->windowStart || windowEnd < grain.first + grain.frames) return false;
    }
    // A grain of 1920 frames at 48000 Hz fades over 240 frames, one of 300 over 150. The minimum
    // of 1 keeps the division below valid.
    const std::int64_t fade = std::max<std::int64_t>(
        1, std::min<std::int64_t>(grain.frames / 2, std::llround(grainFadeSeconds * request.sampleRate)));
    for (const auto& track : tracks) {
        std::lock_guard lock(track->windowMutex);
        // The fill may have moved the window since the check above (a newer scrub position): look again.
        const std::int64_t windowEnd = track->windowStart + static_cast<std::int64_t>(track->window.size()) / channels;
        if (grain.first < track->windowStart || windowEnd < grain.first + grain.frames) return false;
        const auto from =
            track->window.begin() + static_cast<std::ptrdiff_t>((grain.first - track->windowStart) * channels);
        track->grain.assign(from, from + static_cast<std::ptrdiff_t>(grain.frames * channels));
        for (std::int64_t i = 0; i < grain.frames; ++i) {
            // Distance to the nearer end of the grain, so one formula serves both fades. With a
            // fade of 240, the gain is 0 at distance 0 and 0.5 at 120; from 240 on samples are
            // left as they are.
            const std::int64_t edge = std::min(i, grain.frames - 1 - i);
            if (edge >= fade) continue;
            const double gain =
                0.5 - 0.5 * std::cos(std::numbers::pi * static_cast<double>(edge) / static_cast<double>(fade));
            for (std::int64_t c = 0; c < channels; ++c)
                track->grain[static_cast<std::size_t>(i * channels + c)] *= static_cast<float>(gain);
        }
    }
    return true;
}

void PlaybackAudio::placeGrain(Track& track, const Grain& grain, const AudioRenderRequest& request, float* output) {
    const auto channels = static_cast<std::size_t>(request.channelCount);
    // The last block of a grain is usually partial; the rest of the output keeps the silence
    // render wrote.
    const std::int64_t count = std::min<std::int64_t>(request.frameCount, grain.frames - grain.played);
    const auto from = static_cast<std::size_t>(grain.played) * channels;
    // A track whose copy is too short for this part, such as one that never received the grain,
    // stays silent.
    if (count <= 0 || track.grain.size() < from + static_cast<std::size_t>(count) * channels) return;
    std::copy_n(track.grain.begin() + static_cast<std::ptrdiff_t>(from), static_cast<std::size_t>(count) * channels,
                output);
}

void PlaybackAudio::render(const AudioRenderRequest& request, std::span<const CompositionTrackID> tracks,
                           std::span<float* const> outputs) {
    const auto samplesPerBuffer =
        static_cast<std::size_t>(request.frameCount) * static_cast<std::size_t>(request.channelCount);
    // Silence comes first, so an unknown track, a gap in a window or an early return leaves no
    // stale samples in the output.
    for (float* output : outputs) std::fill(output, output + samplesPerBuffer, 0.0f);
    if (request.frameCount <= 0 || request.channelCount <= 0 || request.sampleRate <= 0) return;

    std::vector<std::shared_ptr<Track>> snapshot;
    std::int64_t first = 0;
    bool audible = false;
    std::optional<Grain> grain;
    {
        std::lock_guard lock(mutex_);
        // Positions counted in the old format mean nothing in the new one, so the next block is
        // placed by the clock.
        if (request.sampleRate != sampleRate_ || request.channelCount != channelCount_) {
            sampleRate_ = request.sampleRate;
            channelCount_ = request.channelCount;
            expectedNext_ = -1;
            blockFirst_ = -1;
        }
        audible = audible_ && timebase_.rate == 1.0;
        // Calls for the same clock time share one start position, which keeps the tracks of a
        // block aligned.
        if (blockFirst_ >= 0 && request.clockTime == blockClockTime_) {
            first = blockFirst_;  // another track of the block just placed
        } else {
            first = itemSampleAt(request.clockTime, sampleRate_);
            // Successive blocks continue each other; clock rounding of a few samples is not a jump.
            if (expectedNext_ >= 0 && std::abs(first - expectedNext_) <= sampleRate_ / 200) first = expectedNext_;
            // At 48000 Hz a block within 240 frames of the expected position was taken as its
            // continuation. While not audible nothing is expected, so the first block after a
            // pause follows the clock.
            expectedNext_ = audible ? first + request.frameCount : -1;
            wantedSample_ = first;
            blockClockTime_ = request.clockTime;
            blockFirst_ = audible ? first : -1;
        }
        if (!audible) grain = grainForBlock(request);
        snapshot = tracks_;
    }
    if (grain && !grain->started) {
        if (startGrain(*grain, request, snapshot)) {
            // Set on the local copy too, so the grain is heard from this very block.
            grain->started = true;
            std::lock_guard lock(mutex_);
            // The lock was released during the copy and another grain may have taken its place;
            // the id keeps the flag off that one.
            if (grain_ && grain_->id == grain->id) grain_->started = true;
        } else {
            wantsFill_.store(true, std::memory_order_release);
        }
    }

    bool shortOfSamples = false;
    for (std::size_t i = 0; i < tracks.size() && i < outputs.size(); ++i) {
        const auto found = std::find_if(snapshot.begin(), snapshot.end(),
                                        [&](const auto& track) { return track->description.id == tracks[i]; });
        if (found == snapshot.end()) continue;
        Track& track = **found;
        std::lock_guard lock(track.windowMutex);
        const std::int64_t windowFrames = static_cast<std::int64_t>(track.window.size()) / request.channelCount;
        const std::int64_t windowEnd = track.windowStart + windowFrames;
        // Asks for more while under half a second remains after this block. fillAhead fills to a
        // full second, so the request comes well before the window runs out.
        if (windowEnd < first + request.frameCount + request.sampleRate / 2 || first < track.windowStart)
            shortOfSamples = true;
        if (!audible) {
            if (grain && grain->started) placeGrain(track, *grain, request, outputs[i]);
            continue;
        }
        // Copies only the overlap of block and window. For a block of 512 frames at 900 and a
        // window starting at 1000, frames 1000 to 1411 go in at offset 100 and the first 100 stay
        // silent.
        const std::int64_t from = std::max(first, track.windowStart);
        const std::int64_t to = std::min(first + request.frameCount, windowEnd);
        if (from >= to) continue;
        std::copy_n(
            track.window.begin() + static_cast<std::ptrdiff_t>((from - track.windowStart) * request.channelCount),
            (to - from) * request.channelCount, outputs[i] + (from - first) * request.channelCount);
    }
    if (shortOfSamples) wantsFill_.store(true, std::memory_order_release);
}

// Brings every track's window up to one second past the wanted position. The renderers are used
// without a lock, so only one thread at a time may run this.
void PlaybackAudio::fillAhead() {
    std::vector<std::shared_ptr<Track>> snapshot;
    std::shared_ptr<const AudioMix> mix;
    int rate = 0, channels = 0;
    std::int64_t wanted = 0;
    {
        std::lock_guard lock(mutex_);
        snapshot = tracks_;
        mix = mix_;
        rate = sampleRate_;
        channels = channelCount_;
        wanted = std::max<std::int64_t>(wantedSample_, 0);
        // Cleared as the position is read, so a request raised during the fill stays set for the
        // next one.
        wantsFill_.store(false, std::memory_order_release);
    }
    if (rate <= 0 || channels <= 0) return;
    // A tenth of a second behind the position is kept, so a small step back finds its samples.
    const std::int64_t keepBehind = rate / 10;
    const std::int64_t fillTo = wanted + rate;
    std::vector<float> chunk;
    for (const auto& trackPointer : snapshot) {
        Track& track = *trackPointer;
        // A new format needs a new renderer, and the old samples go too, since their interleaving
        // and positions belong to the old format.
        if (!track.renderer || track.rendererRate != rate || track.rendererChannels != channels) {
            track.renderer =
                std::make_unique<AudioTrackRenderer>(track.description, mix, rate, channels, track.handles);
            track.rendererRate = rate;
            track.rendererChannels = channels;
            std::lock_guard lock(track.windowMutex);
            track.window.clear();
            track.windowStart = wanted;
        }
        while (true) {
            std::int64_t end = 0;
            {
                std::lock_guard lock(track.windowMutex);
                std::int64_t frames = static_cast<std::int64_t>(track.window.size()) / channels;
                // A position exactly at the window's end still continues it; one frame further
                // starts it over.
                if (wanted < track.windowStart || wanted > track.windowStart + frames) {
                    // A jump: start the window over at the wanted position.
                    track.window.clear();
                    track.windowStart = wanted;
                    frames = 0;
                }
                // At 48000 Hz, with wanted at 20000 and the window starting at 10000, 5200 frames
                // are dropped and the window starts at 15200.
                const std::int64_t drop = std::clamp<std::int64_t>(wanted - keepBehind - track.windowStart, 0, frames);
                track.window.erase(track.window.begin(),
                                   track.window.begin() + static_cast<std::ptrdiff_t>(drop * channels));
                track.windowStart += drop;
                end = track.windowStart + (frames - drop);
            }
            if (end >= fillTo) break;
            const int count = static_cast<int>(std::min<std::int64_t>(fillChunkFrames, fillTo - end));
            chunk.resize(static_cast<std::size_t>(count) * static_cast<std::size_t>(channels));
            // Rendered outside the lock, so a thread copying samples does not wait for decoding.
            track.renderer->render(end, count, chunk.data());
            std::lock_guard lock(track.windowMutex);
            // The chunk fits only if the window still ends where it did before rendering;
            // otherwise it is thrown away.
            if (track.windowStart + static_cast<std::int64_t>(track.window.size()) / channels != end)
                break;  // jumped meanwhile
            track.window.insert(track.window.end(), chunk.begin(), chunk.end());
        }
    }
}

}  // namespace Platform::Media::Internal
