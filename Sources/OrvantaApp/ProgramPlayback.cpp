#include "OrvantaApp/ProgramPlayback.h"

#include <algorithm>
#include <optional>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Preferences.h"
#include "Platform/Media/Player.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp::ProgramPlayback {

using CoreMediaPlus::Rational;

namespace {
// Where this toggle last paused (main thread only): play resumes there without a pre-roll, so pausing and playing
// again never walks the playhead back a pre-roll each time.
std::optional<Rational> pausedAt;
// A pause settles on the frame shown; a playhead this close to where it paused is a resume, not a new start.
const Rational resumeTolerance(1, 4);
}  // namespace

void togglePlayback(OrvantaAPI::OrvantaEngine& engine) {
    auto& transport = engine.transport();
    if (transport.isPlaying()) {
        transport.pause();
        pausedAt = transport.stepOrigin();
        return;
    }
    const int preRoll = Preferences::shared().number("preRollDuration");
    const Rational playhead = transport.stepOrigin();
    // At the end there is nothing left to play (playback would stop at once): it starts over from the start.
    const auto& end = engine.timeline().duration();
    if (playhead.isValid() && end.isValid() && end > Rational::zero() && playhead >= end) {
        pausedAt.reset();
        return transport.playFrom(Rational::zero());
    }
    const bool resuming = pausedAt && pausedAt->isValid() && playhead.isValid() &&
                          playhead - *pausedAt < resumeTolerance && *pausedAt - playhead < resumeTolerance;
    pausedAt.reset();
    if (resuming || preRoll <= 0 || !playhead.isValid() || playhead <= Rational::zero()) return transport.play();
    transport.playFrom(std::max(playhead - Rational(preRoll, 1), Rational::zero()));
}

void scrubSound(OrvantaAPI::OrvantaEngine& engine, const Rational& time) {
    if (!Preferences::shared().flag("audioScrubbing") || !time.isValid()) return;
    const auto& target = engine.transport().currentPlayer();
    if (const auto player = target ? target->mediaPlayer() : nullptr)
        player->playAudioGrain(time.mediaTime(), Platform::Core::MediaTime::fromSeconds(scrubGrainSeconds, 600));
}

}  // namespace OrvantaApp::ProgramPlayback
