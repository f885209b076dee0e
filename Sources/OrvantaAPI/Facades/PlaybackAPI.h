#pragma once
// PlaybackAPI: the transport as commands. Play, pause, stop, exact seeks and frame steps each dispatch one
// transport command through the engine's dispatcher (so middlewares see them; none is undoable) and return
// the dispatcher's result (a refusal is a failure result). The transport's state is read, and shuttling and the
// player set, directly on the engine's TransportController.
//
// Holds references to the engine's dispatcher and transport; the engine owns all three. Main executor only.
#include <cstdint>
#include <memory>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Task.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaAPI {

class PlaybackAPI {
public:
    PlaybackAPI(CommandBus::CommandDispatcher& dispatcher, ViewerKit::TransportController& transport);
    PlaybackAPI(const PlaybackAPI&) = delete;
    PlaybackAPI& operator=(const PlaybackAPI&) = delete;

    Platform::Core::Task<CommandBus::CommandResult> play();
    Platform::Core::Task<CommandBus::CommandResult> pause();
    Platform::Core::Task<CommandBus::CommandResult> stop();
    /// Finishes once the transport's seek has completed.
    Platform::Core::Task<CommandBus::CommandResult> seek(CoreMediaPlus::Rational time);
    /// Steps at the project's frame rate; the step's seek may still be running when the result arrives.
    Platform::Core::Task<CommandBus::CommandResult> stepForward(std::int64_t frames);
    /// The same backwards, stopping at zero.
    Platform::Core::Task<CommandBus::CommandResult> stepBackward(std::int64_t frames);

    const CoreMediaPlus::Rational& currentTime() const { return transport_.currentTime(); }
    bool isPlaying() const { return transport_.isPlaying(); }
    const ViewerKit::TransportState& transportState() const { return transport_.transportState(); }
    ViewerKit::TimePublisher& timePublisher() { return transport_.timePublisher(); }
    void shuttle(double speed) { transport_.shuttle(speed); }
    void setPlayer(std::shared_ptr<ViewerKit::PlaybackTarget> player) { transport_.setPlayer(std::move(player)); }

private:
    CommandBus::CommandDispatcher& dispatcher_;
    ViewerKit::TransportController& transport_;
};

}  // namespace OrvantaAPI
