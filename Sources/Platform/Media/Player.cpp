#include "Platform/Media/Player.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/ThreadPool.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/Internal/FrameProducer.h"
#include "Platform/Media/Internal/PlaybackAudio.h"
#include "Platform/Media/Internal/PlayerItemLoader.h"
#include "Platform/Media/Internal/PresentationQueue.h"
#include "Platform/Media/Internal/TimeObservers.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media {

using Core::MediaTime;
using Internal::ProductionMode;
using Internal::QueuedFrame;

namespace {

constexpr std::size_t queueCapacity = 8;
// Paused: the frame on screen and the next two. Play starts from frames already made while production
// catches up, and a paused editor keeps no quarter second of composed frames (8 MB each at 1080p) ahead.
constexpr std::size_t pausedQueueCapacity = 3;
constexpr std::size_t shuttleQueueCapacity = 4;
// How far ahead of the present a shuttle aims, to make up for the time a jump takes to decode.
constexpr std::int64_t shuttleLeadNanoseconds = 30'000'000;
constexpr std::int64_t idleWakeNanoseconds = 100'000'000;
constexpr std::int64_t audioWakeNanoseconds = 20'000'000;
constexpr auto shuttleRetryDelay = std::chrono::milliseconds(4);

struct Restart {
    MediaTime time;
    std::uint64_t seekID = 0;
};

struct PendingSeek {
    std::uint64_t id;
    std::function<void(bool)> completion;
};

// One item as the player plays it. Fields marked "job" are used only by the one job running for the item.
struct PlayerSession {
    std::shared_ptr<PlayerItem> item;
    // Guarded by the player's lock.
    bool loaded = false;
    bool hasVideo = false;
    MediaTime duration;
    bool videoJobRunning = false;
    bool productionFinished = false;
    std::optional<Restart> restart;
    // Job.
    std::unique_ptr<Internal::PlaybackVideoSource> video;
    std::unique_ptr<Internal::FrameProducer> producer;
    std::map<PixelFormat, FrameConverter> converters;
};

}  // namespace

struct Player::State {
    PlayerOptions options;
    Core::Executor* callbacks = nullptr;
    std::unique_ptr<Core::ThreadPool> pool;
    std::thread presenter;
    std::shared_ptr<Internal::PlaybackAudio> audio = std::make_shared<Internal::PlaybackAudio>();

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool dirty = false;  // something changed since the presenter last looked

    std::shared_ptr<const PlaybackClock> baseClock;  // the clock without an audio sink
    Internal::PlaybackTimeline timeline;
    std::shared_ptr<AudioSink> sink;
    bool muted = false;

    std::shared_ptr<PlayerSession> session;
    std::uint64_t generation = 0;
    ProductionMode mode = ProductionMode::forward;
    Internal::PresentationQueue queue;

    std::deque<PendingSeek> seeks;
    std::uint64_t lastSeekID = 0;
    std::uint64_t pendingSeekID = 0;

    // Forward play: the end of the latest frame made (item nanoseconds), its duration, and how long making a
    // frame takes (clock nanoseconds, a running average), to tell when production falls behind the clock.
    std::optional<std::int64_t> producedUntil;
    std::int64_t producedDuration = 0;
    std::int64_t productionCost = 0;

    Internal::TimeObservers observers;
    bool jumpTickPending = false;
    bool audioJobRunning = false;
    PlaybackStatistics statistics;

    std::optional<QueuedFrame> onScreen;  // the frame presented last, for outputs attached later
    std::vector<std::weak_ptr<VideoOutput>> servedOutputs;

    // Presenter thread only.
    std::map<PixelFormat, FrameConverter> presenterConverters;

    // --- Everything below runs with `mutex` held unless it says otherwise. ---

    MediaTime currentTime() const { return session ? itemTimeAt(timeline.now()) : MediaTime(); }

    // The item time at a clock time, within the item: between two passes of the presenter a fast rate
    // runs the clock past either end before playback is stopped there.
    MediaTime itemTimeAt(std::int64_t now) const {
        MediaTime time = timeline.itemTimeAt(now);
        if (!time.isNumeric()) return time;
        time = laterOf(time, MediaTime(0, 1));
        if (session && session->loaded && session->duration.isNumeric()) time = earlierOf(time, session->duration);
        return time;
    }
    bool isReverse() const { return Internal::isReverse(mode); }

    void markDirty() {
        dirty = true;
        wake.notify_all();
    }

    // Tells the outputs and the audio how time runs now.
    void publishTiming() {
        const PlaybackTimebase now = timeline.timebase();
        if (session)
            for (const auto& output : session->item->outputs()) output->setTimebase(now);
        audio->setTiming(now, sink != nullptr && !muted && timeline.effectiveRate() == 1.0);
    }

    std::size_t capacity() const {
        if (Internal::isShuttle(mode)) return shuttleQueueCapacity;
        // Paused with no output attached nobody sees a frame before playing starts (or an output comes): the
        // frame of each seek is made, none ahead of it, so a headless engine composes nothing while it exports.
        if (timeline.effectiveRate() == 0) return session && !session->item->hasOutputs() ? 0 : pausedQueueCapacity;
        return queueCapacity;
    }

    bool sessionNeedsVideoWork() const {
        if (!session || session->videoJobRunning) return false;
        if (!session->loaded || session->restart) return true;
        if (!session->hasVideo || session->productionFinished || queue.size() >= capacity()) return false;
        return !(Internal::isShuttle(mode) && timeline.effectiveRate() == 0);
    }

    void startJobs() {
        if (stopping) return;
        if (sessionNeedsVideoWork()) {
            session->videoJobRunning = true;
            pool->post([this, session = session] { runVideoJob(session); });
        }
        if (sink && !audioJobRunning && audio->wantsFill()) {
            audioJobRunning = true;
            pool->post([this] {
                audio->fillAhead();
                std::lock_guard lock(mutex);
                audioJobRunning = false;
                // Asked for meanwhile (a scrub grain while the time holds): nothing else wakes the presenter.
                if (audio->wantsFill()) markDirty();
            });
        }
    }

    void restartProduction(const MediaTime& time, std::uint64_t seekID) {
        ++generation;
        queue.clear();
        producedUntil.reset();
        if (!session) return;
        session->productionFinished = false;
        session->restart = Restart{time, seekID};
    }

    void postCompletion(std::function<void(bool)> completion, bool finished) {
        if (completion) callbacks->post([completion = std::move(completion), finished] { completion(finished); });
    }

    void abandonPendingSeeks() {
        for (PendingSeek& seek : seeks) postCompletion(std::move(seek.completion), false);
        seeks.clear();
        pendingSeekID = 0;
        timeline.seekPending = false;
    }

    // The seek `id` has shown its frame (or has none to show): time runs on from its target.
    void completeSeek(std::uint64_t id, std::int64_t now, std::vector<std::function<void()>>& afterDelivery) {
        if (id == 0 || id != pendingSeekID) return;
        for (PendingSeek& seek : seeks)
            afterDelivery.push_back([this, completion = std::move(seek.completion)]() mutable {
                postCompletion(std::move(completion), true);
            });
        seeks.clear();
        pendingSeekID = 0;
        timeline.seekPending = false;
        timeline.anchorClockTime = now;
        publishTiming();
        jumpTickPending = true;
    }

    // --- The video job (a worker; takes the lock itself). ---

    void runVideoJob(const std::shared_ptr<PlayerSession>& job) {
        std::unique_lock lock(mutex);
        while (true) {
            if (stopping || job != session) {
                job->videoJobRunning = false;
                return;
            }
            if (!job->loaded) {
                lock.unlock();
                Internal::LoadedItem loaded = Internal::loadPlayerItem(
                    *job->item,
                    {.decoderThreads = options.decoderThreads,
                     .decoderShelf = options.decoderShelf,
                     // The frame a paused seek shows and those made after it: an effect edit composes them again.
                     .keptFramesAfterJump = static_cast<std::int64_t>(pausedQueueCapacity) + 1,
                     .forViewer = true});
                lock.lock();
                applyLoaded(job, std::move(loaded));
                continue;
            }
            std::optional<Restart> restart = std::exchange(job->restart, std::nullopt);
            if (!job->hasVideo) {
                std::vector<std::function<void()>> completions;
                if (restart) completeSeek(restart->seekID, timeline.now(), completions);
                for (auto& completion : completions) completion();
                job->videoJobRunning = false;
                return;
            }
            if (!restart && !canProduceMore()) {
                job->videoJobRunning = false;
                return;
            }
            const std::uint64_t startedGeneration = generation;
            const ProductionMode productionMode = mode;
            const MediaTime target = Internal::isShuttle(productionMode) ? shuttleTarget() : catchUpTarget();
            const std::vector<PixelFormat> formats = wantedFormats();
            const auto makers = pictureMakers();
            lock.unlock();
            const auto started = std::chrono::steady_clock::now();

            Internal::Production production;
            bool failed = false;
            try {
                if (restart) job->producer->restart(productionMode, restart->time);
                production = job->producer->produce(target);
            } catch (const std::exception&) {
                failed = true;  // a damaged stretch ends production; the last frame stays on screen
            }
            std::vector<QueuedFrame> frames = prepare(*job, std::move(production.frames), formats, makers);
            const auto cost =
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - started);

            lock.lock();
            if (generation != startedGeneration || job != session) continue;
            if (productionMode == ProductionMode::forward && !frames.empty()) {
                // Only ordinary frames: a catch-up decodes on through the frames it skips, and averaging its cost
                // in would make the next jump longer and costlier still.
                if (!restart && !target.isNumeric())
                    productionCost = productionCost == 0 ? cost.count() : (productionCost * 7 + cost.count()) / 8;
                producedUntil = frames.back().time + frames.back().duration;
                producedDuration = frames.back().duration;
            }
            if (restart && !frames.empty()) {
                frames.front().immediate = true;
                frames.front().seekID = restart->seekID;
            } else if (restart && restart->seekID != 0) {
                // The seek found no frame to show (a decoding failure): it still ends here.
                std::vector<std::function<void()>> completions;
                completeSeek(restart->seekID, timeline.now(), completions);
                for (auto& completion : completions) completion();
            }
            for (QueuedFrame& frame : frames) queue.push(std::move(frame));
            if (production.finished || failed) job->productionFinished = true;
            const bool waiting = frames.empty() && !production.finished && !failed;
            markDirty();
            if (waiting) {
                lock.unlock();
                std::this_thread::sleep_for(shuttleRetryDelay);
                lock.lock();
            }
        }
    }

    bool canProduceMore() const {
        if (session->productionFinished || queue.size() >= capacity()) return false;
        return !(Internal::isShuttle(mode) && timeline.effectiveRate() == 0);
    }

    // Going forward, where production should jump to when the next frame would be over before it is made:
    // the time due once a frame made now is shown. Invalid while production keeps up.
    MediaTime catchUpTarget() const {
        const double rateNow = timeline.effectiveRate();
        if (mode != ProductionMode::forward || rateNow <= 0 || !producedUntil || productionCost <= 0)
            return MediaTime();
        const std::int64_t position = timeline.itemNanosecondsAt(timeline.now());
        const auto cost = static_cast<std::int64_t>(rateNow * static_cast<double>(productionCost));
        if (*producedUntil + producedDuration > position + cost) return MediaTime();
        return fromNanoseconds(position + 2 * cost);
    }

    MediaTime shuttleTarget() const {
        if (!Internal::isShuttle(mode)) return MediaTime();
        const auto lead = static_cast<std::int64_t>(timeline.effectiveRate() * shuttleLeadNanoseconds);
        return fromNanoseconds(timeline.itemNanosecondsAt(timeline.now()) + lead);
    }

    std::vector<PixelFormat> wantedFormats() const {
        std::vector<PixelFormat> formats;
        for (const auto& output : session->item->outputs())
            if (const auto format = output->settings().pixelFormat;
                format && std::find(formats.begin(), formats.end(), *format) == formats.end())
                formats.push_back(*format);
        return formats;
    }

    // The outputs' picture makers, each once.
    std::vector<std::shared_ptr<const PictureMaker>> pictureMakers() const {
        std::vector<std::shared_ptr<const PictureMaker>> makers;
        for (const auto& output : session->item->outputs())
            if (auto maker = output->pictureMaker();
                maker && std::find(makers.begin(), makers.end(), maker) == makers.end())
                makers.push_back(std::move(maker));
        return makers;
    }

    // Without the lock: converts the frames for the outputs and makes their pictures, here rather than when each
    // frame is due, so an output's viewer has nothing left to do but draw it. A picture that cannot be made is
    // left out (the viewer makes its own from the frame).
    static std::vector<QueuedFrame> prepare(PlayerSession& job, std::vector<VideoFrame> frames,
                                            const std::vector<PixelFormat>& formats,
                                            const std::vector<std::shared_ptr<const PictureMaker>>& makers) {
        std::vector<QueuedFrame> prepared;
        for (VideoFrame& frame : frames) {
            QueuedFrame queued;
            queued.time = toNanoseconds(frame.time);
            queued.duration = std::max<std::int64_t>(toNanoseconds(frame.duration), 1);
            for (const PixelFormat format : formats)
                if (format != frame.format())
                    queued.conversions.emplace_back(
                        format, job.converters[format].convert(frame, format, frame.width(), frame.height()));
            for (const auto& maker : makers) try {
                    queued.pictures.emplace_back(maker, (*maker)(frame));
                } catch (const std::exception&) {
                }
            queued.frame = std::move(frame);
            prepared.push_back(std::move(queued));
        }
        return prepared;
    }

    void applyLoaded(const std::shared_ptr<PlayerSession>& job, Internal::LoadedItem loaded) {
        job->loaded = true;
        job->duration = loaded.duration;
        job->hasVideo = loaded.video != nullptr;
        if (loaded.video) {
            job->video = std::move(loaded.video);
            job->producer = std::make_unique<Internal::FrameProducer>(*job->video);
        }
        if (loaded.succeeded) job->item->markReady(loaded.duration);
        else job->item->markFailed(loaded.errorMessage);
        if (job != session) return;
        audio->setTracks(loaded.audio, loaded.audioMix);
        // A seek made before the duration was known may lie past the end.
        if (timeline.anchorItemTime.isNumeric() && loaded.duration.isNumeric() &&
            isBefore(loaded.duration, timeline.anchorItemTime)) {
            timeline.anchorItemTime = loaded.duration;
            if (job->restart) job->restart->time = loaded.duration;
        }
        publishTiming();
        markDirty();
    }

    // --- The presenter thread. ---

    void presenterLoop() {
        std::unique_lock lock(mutex);
        while (!stopping) {
            dirty = false;
            const std::int64_t now = timeline.now();
            std::vector<std::function<void()>> afterDelivery;
            stopAtItemEnd(now);
            std::optional<QueuedFrame> due =
                queue.takeDue(timeline, isReverse(), mode == ProductionMode::forward, now, statistics);
            if (due) {
                completeSeek(due->seekID, now, afterDelivery);
                onScreen = due;
            }
            tick(now);
            startJobs();
            const auto outputs = session ? session->item->outputs() : std::vector<std::shared_ptr<VideoOutput>>{};
            const auto newcomers = outputsNotServedYet(outputs);
            if (due || (!newcomers.empty() && onScreen)) {
                const QueuedFrame frame = due ? *due : *onScreen;
                lock.unlock();
                deliver(frame, due ? outputs : newcomers);
                for (auto& action : afterDelivery) action();
                lock.lock();
                continue;
            }
            for (auto& action : afterDelivery) action();
            const std::int64_t wakeIn = std::max<std::int64_t>(nextWake(now) - timeline.now(), 0);
            wake.wait_for(lock, std::chrono::nanoseconds(wakeIn), [&] { return stopping || dirty; });
        }
    }

    // Outputs attached to the item since the last look; they are given the timing (and, by the caller,
    // the frame on screen), so a viewer attached to a paused item shows its picture.
    std::vector<std::shared_ptr<VideoOutput>> outputsNotServedYet(
        const std::vector<std::shared_ptr<VideoOutput>>& outputs) {
        std::vector<std::shared_ptr<VideoOutput>> newcomers;
        for (const auto& output : outputs)
            if (std::none_of(servedOutputs.begin(), servedOutputs.end(),
                             [&](const auto& served) { return served.lock() == output; })) {
                output->setTimebase(timeline.timebase());
                newcomers.push_back(output);
            }
        servedOutputs.assign(outputs.begin(), outputs.end());
        return newcomers;
    }

    // At the end of the item (the start, backwards) playback stops there.
    void stopAtItemEnd(std::int64_t now) {
        const double rateNow = timeline.effectiveRate();
        if (rateNow == 0 || !session || !session->loaded || !session->duration.isNumeric()) return;
        const std::int64_t position = timeline.itemNanosecondsAt(now);
        if (rateNow > 0 && position >= toNanoseconds(session->duration)) timeline.jump(session->duration, now);
        else if (rateNow < 0 && position <= 0) timeline.jump(MediaTime(0, 1), now);
        else return;
        timeline.rate = 0;
        publishTiming();
        jumpTickPending = true;
    }

    void tick(std::int64_t now) {
        if (jumpTickPending) {
            jumpTickPending = false;
            observers.tickAll(itemTimeAt(now), now);
        } else if (timeline.effectiveRate() != 0) {
            observers.tickDue(itemTimeAt(now), now);
        }
    }

    std::int64_t nextWake(std::int64_t now) const {
        std::int64_t wakeAt = now + (sink ? audioWakeNanoseconds : idleWakeNanoseconds);
        if (timeline.effectiveRate() == 0) return wakeAt;
        wakeAt = std::min(wakeAt, observers.nextDue());
        if (const auto frameDue = queue.nextDue(timeline, isReverse())) wakeAt = std::min(wakeAt, *frameDue);
        return wakeAt;
    }

    // Without the lock.
    void deliver(const QueuedFrame& frame, const std::vector<std::shared_ptr<VideoOutput>>& outputs) {
        for (const auto& output : outputs) {
            const std::optional<PixelFormat> wanted = output->settings().pixelFormat;
            const VideoFrame& chosen = frame.in(wanted);
            const auto maker = output->pictureMaker();
            const auto picture = frame.pictureBy(maker);
            if (wanted && chosen.format() != *wanted)
                output->deliverFrame(
                    presenterConverters[*wanted].convert(chosen, *wanted, chosen.width(), chosen.height()), maker,
                    picture);
            else output->deliverFrame(chosen, maker, picture);
        }
    }
};

Player::Player(std::shared_ptr<PlayerItem> item, PlayerOptions options) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.options = options;
    s.callbacks = options.callbackExecutor ? options.callbackExecutor : &Core::mainExecutor();
    s.baseClock = options.clock ? options.clock : monotonicClock();
    s.timeline.clock = s.baseClock;
    s.timeline.anchorClockTime = s.timeline.now();
    s.pool = std::make_unique<Core::ThreadPool>(static_cast<std::size_t>(std::max(options.workerThreads, 1)));
    s.presenter = std::thread([&s] { s.presenterLoop(); });
    if (item) replaceCurrentItem(std::move(item));
}

Player::~Player() {
    State& s = *state_;
    std::shared_ptr<AudioSink> sink;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        s.observers.deactivateAll();
        sink = s.sink;
        s.wake.notify_all();
    }
    s.presenter.join();
    s.pool->shutdown();
    if (sink) sink->removeSource(*s.audio);
}

std::shared_ptr<PlayerItem> Player::currentItem() const {
    std::lock_guard lock(state_->mutex);
    return state_->session ? state_->session->item : nullptr;
}

void Player::replaceCurrentItem(std::shared_ptr<PlayerItem> item) {
    State& s = *state_;
    bool changed = false;
    {
        std::lock_guard lock(s.mutex);
        const std::shared_ptr<PlayerItem> previous = s.session ? s.session->item : nullptr;
        changed = previous != item;
        s.abandonPendingSeeks();
        s.session = item ? std::make_shared<PlayerSession>() : nullptr;
        s.queue.reset();
        s.onScreen.reset();
        s.servedOutputs.clear();
        s.timeline.jump(item ? MediaTime(0, 1) : MediaTime(), s.timeline.now());
        s.mode = Internal::productionModeFor(s.timeline.rate, ProductionMode::forward);
        if (s.session) s.session->item = std::move(item);
        s.restartProduction(MediaTime(0, 1), 0);
        s.audio->setTracks(nullptr, nullptr);
        s.publishTiming();
        s.jumpTickPending = true;
        s.startJobs();
        s.markDirty();
    }
    if (changed) currentItemChanged_.emit(currentItem());
}

void Player::play() { setRate(1.0); }
void Player::pause() { setRate(0.0); }

void Player::setRate(double rate) {
    if (std::isnan(rate)) rate = 0;
    rate = std::clamp(rate, -maximumRate, maximumRate);
    State& s = *state_;
    std::shared_ptr<AudioSink> pausedSink;
    {
        std::lock_guard lock(s.mutex);
        if (rate == s.timeline.rate) return;
        s.timeline.reanchor(s.timeline.now());
        s.timeline.rate = rate;
        const ProductionMode mode = Internal::productionModeFor(rate, s.mode);
        if (mode != s.mode) {
            s.mode = mode;
            s.restartProduction(s.timeline.anchorItemTime, s.pendingSeekID);
        }
        s.publishTiming();
        s.jumpTickPending = true;
        s.startJobs();
        s.markDirty();
        if (rate == 0) pausedSink = s.sink;
    }
    // After the audio renders silence: the sound rendered before the pause and still queued does not play on.
    if (pausedSink) pausedSink->dropQueued();
}

double Player::rate() const {
    std::lock_guard lock(state_->mutex);
    return state_->timeline.rate;
}

MediaTime Player::currentTime() const {
    std::lock_guard lock(state_->mutex);
    return state_->currentTime();
}

void Player::seek(const MediaTime& time) {
    seek(time, MediaTime::positiveInfinity(), MediaTime::positiveInfinity(), nullptr);
}

void Player::seek(const MediaTime& time, const MediaTime&, const MediaTime&,
                  std::function<void(bool finished)> completion) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!time.isNumeric() || !s.session) {
        s.postCompletion(std::move(completion), false);
        return;
    }
    for (PendingSeek& earlier : s.seeks) s.postCompletion(std::move(earlier.completion), false);
    s.seeks.clear();
    MediaTime target = laterOf(time, MediaTime(0, 1));
    if (s.session->loaded && s.session->duration.isNumeric()) target = earlierOf(target, s.session->duration);
    const std::uint64_t id = ++s.lastSeekID;
    s.seeks.push_back(PendingSeek{id, std::move(completion)});
    s.pendingSeekID = id;
    s.timeline.seekPending = true;
    s.timeline.jump(target, s.timeline.now());
    s.restartProduction(target, id);
    s.publishTiming();
    s.startJobs();
    s.markDirty();
}

TimeObserverToken Player::addPeriodicTimeObserver(const MediaTime& interval, Core::Executor& executor,
                                                  std::function<void(const MediaTime&)> callback) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    const std::int64_t period =
        interval.isNumeric() && interval.value > 0 ? toNanoseconds(interval) : 1'000'000'000 / 60;
    const TimeObserverToken token(s.observers.add(period, executor, std::move(callback), s.timeline.now()));
    s.markDirty();
    return token;
}

TimeObserverToken Player::addPeriodicTimeObserver(const MediaTime& interval,
                                                  std::function<void(const MediaTime&)> callback) {
    return addPeriodicTimeObserver(interval, *state_->callbacks, std::move(callback));
}

void Player::removeTimeObserver(const TimeObserverToken& token) {
    std::lock_guard lock(state_->mutex);
    state_->observers.remove(token.id_);
}

void Player::setAudioSink(std::shared_ptr<AudioSink> sink) {
    State& s = *state_;
    std::shared_ptr<AudioSink> previous;
    {
        std::lock_guard lock(s.mutex);
        if (sink == s.sink) return;
        previous = s.sink;
        // The time carries on from where it is, on the new clock.
        s.timeline.reanchor(s.timeline.now());
        s.sink = sink;
        s.timeline.clock = sink ? sink->clock() : s.baseClock;
        s.timeline.anchorClockTime = s.timeline.now();
        s.observers.restartPeriods(s.timeline.anchorClockTime);
        s.publishTiming();
        s.markDirty();
    }
    if (previous) previous->removeSource(*s.audio);
    if (sink) sink->addSource(s.audio);
}

std::shared_ptr<AudioRenderSource> Player::audioSource() const { return state_->audio; }

void Player::playAudioGrain(const MediaTime& from, const MediaTime& length) {
    State& s = *state_;
    std::lock_guard lock(s.mutex);
    if (!s.sink || s.muted || !s.session || !from.isNumeric() || !length.isNumeric()) return;
    s.audio->playGrain(toSeconds(from), toSeconds(length));
    s.markDirty();  // the presenter starts the fill
}

void Player::setMuted(bool muted) {
    std::lock_guard lock(state_->mutex);
    state_->muted = muted;
    state_->publishTiming();
}

bool Player::isMuted() const {
    std::lock_guard lock(state_->mutex);
    return state_->muted;
}

PlaybackStatistics Player::statistics() const {
    std::lock_guard lock(state_->mutex);
    return state_->statistics;
}

}  // namespace Platform::Media
