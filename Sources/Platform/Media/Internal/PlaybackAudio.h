#pragma once
// Internal to Platform/Media: a player's sound, offered to the audio sink. Each audio track keeps a
// window of decoded samples around the play position; a worker of the player decodes ahead
// (`fillAhead`) while the sink's real-time thread only copies from the windows (`render`), so the
// device never waits for a file. Positions are samples counted from item time zero at the sink's rate.
//
// While the time holds (paused, seeking) a grain may sound: a short stretch of the sound from a given time,
// faded in and out, as scrubbing plays it. A grain starts once every track's window holds all of it, is copied
// out of the windows then (a later jump cannot cut it short) and plays to its end; a grain asked for while one
// sounds waits for it, and only the newest waits.

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Media/AudioMix.h"
#include "Platform/Media/AudioRenderSource.h"
#include "Platform/Media/Composition.h"
#include "Platform/Media/VideoOutput.h"

namespace Platform::Media::Internal {

class PlaybackAudio final : public AudioRenderSource {
public:
    PlaybackAudio();
    ~PlaybackAudio() override;

    /// How item time runs on the sink's clock, and whether sound is heard (rate 1, not muted, no seek
    /// pending). Called by the player whenever either changes.
    void setTiming(const PlaybackTimebase& timebase, bool audible);
    /// The audio tracks of a new item (null: none).
    void setTracks(std::shared_ptr<const Composition> composition, std::shared_ptr<const AudioMix> mix);

    std::vector<CompositionTrackID> trackIDs() const override;
    void render(const AudioRenderRequest& request, std::span<const CompositionTrackID> tracks,
                std::span<float* const> outputs) override;

    /// Plays `length` seconds of sound from item time `from` seconds while the time holds; nothing while
    /// sound plays at rate 1. Safe from any thread.
    void playGrain(double from, double length);

    /// True when some track's window does not reach far enough past the play position.
    bool wantsFill() const { return wantsFill_.load(std::memory_order_acquire); }
    /// Decodes until every track's window reaches a second past the play position. Worker threads only,
    /// one at a time.
    void fillAhead();

private:
    struct Track;
    // A grain in samples at the sink's rate; `played` counts the frames of the blocks placed since it started.
    struct Grain {
        std::uint64_t id = 0;
        std::int64_t first = 0;
        std::int64_t frames = 0;
        std::int64_t played = 0;
        bool started = false;
    };
    std::int64_t itemSampleAt(std::int64_t clockTime, int sampleRate) const;
    /// With `mutex_` held, at the start of each block while the time holds: retires a grain played out and
    /// starts the waiting one. The grain for this block, if any.
    std::optional<Grain> grainForBlock(const AudioRenderRequest& request);
    /// Copies the grain out of every track's window when all of them hold it; false while any does not.
    static bool startGrain(const Grain& grain, const AudioRenderRequest& request,
                           const std::vector<std::shared_ptr<Track>>& tracks);
    /// Copies this block's share of the started grain into `output`; the caller holds the track's window lock.
    static void placeGrain(Track& track, const Grain& grain, const AudioRenderRequest& request, float* output);

    mutable std::mutex mutex_;
    PlaybackTimebase timebase_;
    bool audible_ = false;
    int sampleRate_ = 0;  // of the sink, learnt from its first request
    int channelCount_ = 0;
    std::vector<std::shared_ptr<Track>> tracks_;
    std::shared_ptr<const AudioMix> mix_;
    std::int64_t wantedSample_ = 0;   // the position the sink played last, or was set by a jump
    std::int64_t expectedNext_ = -1;  // where the next request continues, to absorb clock rounding
    // The block placed last: a sink that asks for each track on its own asks for every track of one block
    // with the same clock time, and each of them starts where the first was placed.
    std::int64_t blockClockTime_ = 0;
    std::int64_t blockFirst_ = -1;
    std::atomic<bool> wantsFill_{false};
    // Scrubbing grains: the one asked for last (item seconds, length seconds) and the one sounding.
    std::optional<std::pair<double, double>> waitingGrain_;
    std::optional<Grain> grain_;
    std::uint64_t grainsMade_ = 0;
    std::int64_t grainBlockClockTime_ = -1;
    int grainBlockFrames_ = 0;
};

}  // namespace Platform::Media::Internal
