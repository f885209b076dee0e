#include "OrvantaAPI/Facades/AudioAPI.h"

#include <atomic>
#include <map>
#include <vector>

#include "OrvantaAPI/Facades/LoudestPeak.h"
#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

using Platform::Core::Uuid;

// Shared by the render thread's tap and the main executor's deliveries. The peaks and the pending flag
// are atomics, so the render thread never waits; `handlers` and `active` are touched on the main executor only.
struct AudioAPI::MeterRelay {
    explicit MeterRelay(Platform::Core::Executor& main) : main(main) {}

    // Render thread. The loudest block since the last delivery is the one delivered: a short sound measured
    // while the main executor was busy still shows.
    void measured(float left, float right, const std::shared_ptr<MeterRelay>& self) {
        leftPeak.raise(left);
        rightPeak.raise(right);
        if (pending.exchange(true, std::memory_order_acq_rel)) return;  // a delivery is on its way
        main.post([self] { self->deliver(); });
    }

    // Main executor. A handler may end any subscription, its own included: each is looked up again
    // before it is called, and its function is kept alive for the call. The peaks are taken before the
    // pending flag is cleared: a block measured in between is delivered with the next one, never lost.
    void deliver() {
        const float left = leftPeak.take();
        const float right = rightPeak.take();
        pending.store(false, std::memory_order_release);
        std::vector<MeteringSubscription> subscribers;
        for (const auto& [id, handler] : handlers) subscribers.push_back(id);
        for (const auto id : subscribers) {
            if (!active) return;
            const auto found = handlers.find(id);
            if (found == handlers.end()) continue;
            const auto handler = found->second;
            (*handler)(left, right);
        }
    }

    std::map<MeteringSubscription, std::shared_ptr<MeteringHandler>> handlers;
    Platform::Core::Executor& main;
    bool active = true;
    LoudestPeak leftPeak;
    LoudestPeak rightPeak;
    std::atomic<bool> pending{false};
};

AudioAPI::AudioAPI(AudioEngine::AudioMixer& mixer, TimelineKit::TimelineModel& timeline)
    : mixer_(mixer), timeline_(timeline) {}

AudioAPI::~AudioAPI() {
    removeMeteringTap();
    removeTrackMeteringTaps();
}

void AudioAPI::setVolume(float linearGain, const Uuid& trackID) {
    if (auto* track = timeline_.findMediaTrack(trackID)) return track->setVolume(linearGain);
    mixer_.setVolume(linearGain, trackID);
}

void AudioAPI::setPan(float pan, const Uuid& trackID) {
    if (auto* track = timeline_.findMediaTrack(trackID)) return track->setPan(pan);
    mixer_.setPan(pan, trackID);
}

AudioAPI::MeteringSubscription AudioAPI::installMeteringTap(std::uint32_t bufferSize, MeteringHandler handler) {
    if (!meterRelay_) {
        auto relay = std::make_shared<MeterRelay>(Platform::Core::mainExecutor());
        // The tap keeps the relay alive for posts already made; the relay itself holds nothing of the facade.
        mixer_.installMeteringTap(bufferSize,
                                  [relay](float left, float right) { relay->measured(left, right, relay); });
        meterRelay_ = std::move(relay);
    }
    const MeteringSubscription id = ++lastSubscription_;
    meterRelay_->handlers.emplace(id, std::make_shared<MeteringHandler>(std::move(handler)));
    return id;
}

void AudioAPI::removeMeteringTap(MeteringSubscription subscription) {
    if (!meterRelay_) return;
    meterRelay_->handlers.erase(subscription);
    if (meterRelay_->handlers.empty()) removeMeteringTap();
}

void AudioAPI::removeMeteringTap() {
    mixer_.removeMeteringTap();
    if (meterRelay_) {
        meterRelay_->active = false;
        meterRelay_->handlers.clear();
    }
    meterRelay_.reset();
}

std::size_t AudioAPI::meteringSubscriberCount() const { return meterRelay_ ? meterRelay_->handlers.size() : 0; }

AudioAPI::MeteringSubscription AudioAPI::installTrackMeteringTaps(std::uint32_t bufferSize,
                                                                  TrackMeteringHandler handler) {
    if (!trackMeterRelay_) {
        auto relay = std::make_shared<TrackMeterRelay>(Platform::Core::mainExecutor());
        mixer_.installTrackMeteringTaps(bufferSize, [this, relay](const Uuid& trackID) {
            // A track tapped anew: the meters of tracks the mixer no longer has are let go.
            relay->keepOnly([this](const Uuid& id) { return mixer_.playerNode(id) != nullptr; });
            return AudioEngine::AudioMixer::MeteringHandler(relay->meterOf(trackID));
        });
        trackMeterRelay_ = std::move(relay);
    }
    const MeteringSubscription id = ++lastSubscription_;
    trackMeterRelay_->subscribe(id, std::move(handler));
    return id;
}

void AudioAPI::removeTrackMeteringTaps(MeteringSubscription subscription) {
    if (!trackMeterRelay_) return;
    trackMeterRelay_->unsubscribe(subscription);
    if (!trackMeterRelay_->hasSubscribers()) removeTrackMeteringTaps();
}

void AudioAPI::removeTrackMeteringTaps() {
    mixer_.removeTrackMeteringTaps();
    if (trackMeterRelay_) trackMeterRelay_->close();
    trackMeterRelay_.reset();
}

std::size_t AudioAPI::trackMeteringSubscriberCount() const {
    return trackMeterRelay_ ? trackMeterRelay_->subscriberCount() : 0;
}

}  // namespace OrvantaAPI
