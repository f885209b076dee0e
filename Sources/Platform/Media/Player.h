#pragma once
// Player: plays a PlayerItem (an asset or a composition) at rates from −32 to 32: 1 is normal play, 0
// pause, fractions slow motion, negative rates play backwards. Decoding runs ahead on the player's own
// worker threads; a presentation thread hands each frame to the item's video outputs when it is due on the
// player's clock, and drives the periodic time observers. The clock is the monotonic clock, or the audio
// sink's clock once a sink is set; sound plays only at rate 1. Backwards, runs of frames are decoded
// forward from key frames and shown last first; beyond twice normal speed (shuttle) the player shows
// frames near the moving time, jumping between key frames rather than decoding every frame. Paused, two frames
// are made ahead only for an item with a video output attached; without one, only each seek's frame.
//
// Threads: the control methods (play, pause, setRate, seek, currentTime, observers, audio sink) are safe
// from any thread. Callbacks (seek completions, observer ticks) run on the callback executor, the main
// executor unless the options name another. `replaceCurrentItem` and `currentItemChanged` belong to the
// main executor, like every Signal.
//
// Seeks: each seek delivers the frame at its time to the outputs, then calls its completion with
// `finished` true. A seek made while an earlier one is pending ends the earlier one: its completion is
// called with false. Completions are called in the order the seeks were requested.

#include <cstdint>
#include <functional>
#include <memory>

#include "Platform/Core/Executor.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Core/Signal.h"
#include "Platform/Media/AudioRenderSource.h"
#include "Platform/Media/PlaybackClock.h"
#include "Platform/Media/PlaybackStatistics.h"
#include "Platform/Media/PlayerItem.h"

namespace Platform::Media {

class DecoderShelf;

struct PlayerOptions {
    /// Threads decoding ahead (video and audio); at least 1.
    int workerThreads = 2;
    /// FFmpeg's own threads per video decoder; 0 lets FFmpeg choose.
    int decoderThreads = 0;
    /// Where completions and ticks run; null: the main executor (which must be installed).
    Core::Executor* callbackExecutor = nullptr;
    /// The clock without an audio sink; null: the monotonic clock.
    std::shared_ptr<const PlaybackClock> clock{};
    /// Decoders shared with the players before and after this one (see DecoderShelf); null: its own.
    std::shared_ptr<DecoderShelf> decoderShelf{};
};

/// Names one periodic time observer of one player; pass it back to `removeTimeObserver`.
class TimeObserverToken {
public:
    TimeObserverToken() = default;
    bool isValid() const { return id_ != 0; }
    friend bool operator==(const TimeObserverToken&, const TimeObserverToken&) = default;

private:
    friend class Player;
    explicit TimeObserverToken(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
};

class Player {
public:
    static constexpr double maximumRate = 32;

    explicit Player(std::shared_ptr<PlayerItem> item = nullptr, PlayerOptions options = {});
    /// Stops playback and waits for the worker and presentation threads. Seeks still pending are dropped
    /// without calling their completions; callbacks already posted to their executors still run.
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    std::shared_ptr<PlayerItem> currentItem() const;
    /// Plays `item` (or nothing) from time zero at the present rate; pending seeks end unfinished. Emits
    /// `currentItemChanged` when the item is a different one. Main executor only.
    void replaceCurrentItem(std::shared_ptr<PlayerItem> item);
    Core::Signal<const std::shared_ptr<PlayerItem>&>& currentItemChanged() { return currentItemChanged_; }

    /// setRate(1).
    void play();
    /// setRate(0).
    void pause();
    /// Clamped to ±maximumRate; not-a-number counts as 0.
    void setRate(double rate);
    double rate() const;

    /// The item time now: exact after a seek or while paused, otherwise in nanoseconds. While a seek is
    /// pending, its target. Invalid without an item.
    Core::MediaTime currentTime() const;

    /// Seeks with the default tolerance and no completion.
    void seek(const Core::MediaTime& time);
    /// Seeks to `time`, clamped to the item's range. Tolerances say how far before and after the time
    /// the player may land; this player always lands on the frame at the time. Not-numeric times end
    /// the seek unfinished.
    void seek(const Core::MediaTime& time, const Core::MediaTime& toleranceBefore,
              const Core::MediaTime& toleranceAfter, std::function<void(bool finished)> completion);

    /// Calls `callback` with the current time every `interval` of clock time while the rate is not 0, and
    /// once whenever the time jumps (seek, item change) or the rate changes. Runs on `executor`. After
    /// `removeTimeObserver` returns, the callback is not started again.
    TimeObserverToken addPeriodicTimeObserver(const Core::MediaTime& interval, Core::Executor& executor,
                                              std::function<void(const Core::MediaTime&)> callback);
    /// The same, on the callback executor.
    TimeObserverToken addPeriodicTimeObserver(const Core::MediaTime& interval,
                                              std::function<void(const Core::MediaTime&)> callback);
    /// Removes an observer of this player; a token of another player or an unknown one does nothing.
    void removeTimeObserver(const TimeObserverToken& token);

    /// Plays sound through `sink` (null: no sound) and runs on its clock; the time carries on unbroken.
    void setAudioSink(std::shared_ptr<AudioSink> sink);
    /// The source this player adds to its sink; for sinks and tests.
    std::shared_ptr<AudioRenderSource> audioSource() const;
    /// Plays `length` of the item's sound from `from` while the time holds (paused, or a seek pending), without
    /// moving the time: what scrubbing sounds like. A grain asked for while another sounds follows it, and only
    /// the newest waits. Nothing while sound plays at rate 1, muted, or without a sink.
    void playAudioGrain(const Core::MediaTime& from, const Core::MediaTime& length);
    void setMuted(bool muted);
    bool isMuted() const;

    PlaybackStatistics statistics() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    Core::Signal<const std::shared_ptr<PlayerItem>&> currentItemChanged_;
};

}  // namespace Platform::Media
