#include "OrvantaAPI/Facades/AudioAPI.h"

#include <atomic>

#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

using Platform::Core::Uuid;

// Shared by the render thread's tap and the main executor's deliveries. The peaks and the pending flag
// are atomics, so the render thread never waits; `handler` and `active` are touched on the main executor only.
struct AudioAPI::MeterRelay {
    explicit MeterRelay(MeteringHandler handler, Platform::Core::Executor& main)
        : handler(std::move(handler)), main(main) {}

    // Render thread.
    void measured(float left, float right, const std::shared_ptr<MeterRelay>& self) {
        leftPeak.store(left, std::memory_order_relaxed);
        rightPeak.store(right, std::memory_order_relaxed);
        if (pending.exchange(true, std::memory_order_acq_rel)) return;  // a delivery is on its way
        main.post([self] { self->deliver(); });
    }

    // Main executor.
    void deliver() {
        pending.store(false, std::memory_order_release);
        if (!active) return;
        handler(leftPeak.load(std::memory_order_relaxed), rightPeak.load(std::memory_order_relaxed));
    }

    MeteringHandler handler;
    Platform::Core::Executor& main;
    bool active = true;
    std::atomic<float> leftPeak{0};
    std::atomic<float> rightPeak{0};
    std::atomic<bool> pending{false};
};

AudioAPI::AudioAPI(AudioEngine::AudioMixer& mixer, TimelineKit::TimelineModel& timeline)
    : mixer_(mixer), timeline_(timeline) {}

AudioAPI::~AudioAPI() { removeMeteringTap(); }

void AudioAPI::setVolume(float linearGain, const Uuid& trackID) {
    for (const auto& track : timeline_.audioTracks())
        if (track->id() == trackID) return track->setVolume(linearGain);
    mixer_.setVolume(linearGain, trackID);
}

void AudioAPI::setPan(float pan, const Uuid& trackID) {
    for (const auto& track : timeline_.audioTracks())
        if (track->id() == trackID) return track->setPan(pan);
    mixer_.setPan(pan, trackID);
}

void AudioAPI::installMeteringTap(std::uint32_t bufferSize, MeteringHandler handler) {
    auto relay = std::make_shared<MeterRelay>(std::move(handler), Platform::Core::mainExecutor());
    // The tap keeps the relay alive for posts already made; the relay itself holds nothing of the facade.
    mixer_.installMeteringTap(bufferSize, [relay](float left, float right) { relay->measured(left, right, relay); });
    meterRelay_ = std::move(relay);
}

void AudioAPI::removeMeteringTap() {
    mixer_.removeMeteringTap();
    if (meterRelay_) meterRelay_->active = false;
    meterRelay_.reset();
}

}  // namespace OrvantaAPI
