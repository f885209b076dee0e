/*
 * Carries two playback preferences over to the engine: proxy use is set at construction and on
 * each change, while looping is decided whenever the transport reports a new current time. A
 * restart runs as a coroutine, and the shared restarting_ flag spans it from the spawn to its end.
 */
#include "OrvantaApp/PlaybackPreferences.h"

#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Preferences.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "TimelineKit/TimelineModel.h"
#include "ProjectModel/Project.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

// Holds the engine weakly until it runs and shares the flag, so it does not depend on the
// PlaybackPreferences object. Play waits for the seek to finish.
Platform::Core::Task<> playFromTheStart(std::weak_ptr<OrvantaAPI::OrvantaEngine> weak, std::shared_ptr<bool> restarting) {
    if (const auto engine = weak.lock()) {
        co_await engine->transport().seek(CoreMediaPlus::Rational::zero());
        engine->transport().play();
    }
    *restarting = false;
}

}  // namespace

PlaybackPreferences::PlaybackPreferences(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QObject* parent)
    : QObject(parent), engine_(engine) {
    connect(&Preferences::shared(), &Preferences::changed, this, [this](const QString& key) {
        if (key == "proxyPlayback") applyProxyPlayback();
    });
    applyProxyPlayback();
    transportConnection_ = engine->transport().changed().connect([this](ViewerKit::TransportController::Property property) {
        if (property == ViewerKit::TransportController::Property::currentTime) loopAtTheEnd();
    });
}

void PlaybackPreferences::applyProxyPlayback() {
    if (const auto engine = engine_.lock()) engine->proxy().setUseProxy(Preferences::shared().flag("proxyPlayback"));
}

void PlaybackPreferences::loopAtTheEnd() {
    const auto engine = engine_.lock();
    // The flag keeps time changes reported during the seek from spawning a second restart.
    if (!engine || *restarting_ || !Preferences::shared().flag("loopPlayback")) return;
    const auto& transport = engine->transport();
    const auto end = engine->timeline().duration();
    // The player's last picture is one frame before the end.
    const auto rate = engine->project().settings.frameRate;
    // A frame lasts the inverse of the rate: at 25/1 it is 1/25 s, so a 10 s timeline restarts
    // from 9.96 s on. Without a valid positive rate, 1/24 s is used.
    const auto frame = rate.isValid() && rate > CoreMediaPlus::Rational::zero()
                           ? CoreMediaPlus::Rational(rate.denominator(), rate.numerator())
                           : CoreMediaPlus::Rational(1, 24);
    if (!transport.isPlaying() || end <= CoreMediaPlus::Rational::zero() || transport.currentTime() + frame < end) return;
    *restarting_ = true;
    Platform::Core::spawn(Platform::Core::mainExecutor(), playFromTheStart(engine_, restarting_));
}

}  // namespace OrvantaApp
