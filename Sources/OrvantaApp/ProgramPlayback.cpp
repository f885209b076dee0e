#include "OrvantaApp/ProgramPlayback.h"

#include <algorithm>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Preferences.h"
#include "Platform/Media/Player.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp::ProgramPlayback {

using CoreMediaPlus::Rational;

void togglePlayback(OrvantaAPI::OrvantaEngine& engine) {
    auto& transport = engine.transport();
    if (transport.isPlaying()) return transport.pause();
    const int preRoll = Preferences::shared().number("preRollDuration");
    const Rational playhead = transport.stepOrigin();
    if (preRoll <= 0 || !playhead.isValid() || playhead <= Rational::zero()) return transport.play();
    transport.playFrom(std::max(playhead - Rational(preRoll, 1), Rational::zero()));
}

void scrubSound(OrvantaAPI::OrvantaEngine& engine, const Rational& time) {
    if (!Preferences::shared().flag("audioScrubbing") || !time.isValid()) return;
    const auto& target = engine.transport().currentPlayer();
    if (const auto player = target ? target->mediaPlayer() : nullptr)
        player->playAudioGrain(time.mediaTime(), Platform::Core::MediaTime::fromSeconds(scrubGrainSeconds, 600));
}

}  // namespace OrvantaApp::ProgramPlayback
