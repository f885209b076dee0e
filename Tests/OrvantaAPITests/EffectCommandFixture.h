#pragma once
// A headless engine whose handlers are registered, with helpers that dispatch, undo and redo through its
// dispatcher and check the refusals of the effect and transition commands.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "EngineFixture.h"
#include "OrvantaAPI/Facades/TransitionAPI.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"

namespace OrvantaAPITesting {

class CommandEngineTest : public ReadyEngineTest {
protected:
    template <class C>
    CommandBus::CommandResult dispatch(C command) {
        return attempt(CommandBus::makeCommand(std::move(command)));
    }
    /// A clip on a new video track (its media does not matter to effect commands).
    Platform::Core::Uuid makeClip() {
        if (!clipTrack_) clipTrack_ = timeline().requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        const auto start = CoreMediaPlus::Rational(static_cast<std::int64_t>(timeline().allClips().size()) * 10, 1);
        return *timeline().requestAddClip(Platform::Core::Uuid::random(), *clipTrack_, start,
                                          CoreMediaPlus::Rational(0, 1), CoreMediaPlus::Rational(5, 1));
    }

    std::size_t undoCount() const { return engine->dispatcher().undoEntries().size(); }

    /// The CommandError of the failure that dispatching `command` returns; fails the test when it succeeds.
    template <class C>
    CommandBus::CommandError refusal(C command) {
        const auto result = dispatch(std::move(command));
        if (result.isFailure()) return result.error();
        ADD_FAILURE() << "the command succeeded";
        return CommandBus::CommandError::executionFailed("");
    }

private:
    std::optional<Platform::Core::Uuid> clipTrack_;
};

inline CommandBus::CommandError validationError(std::string message) {
    return CommandBus::CommandError::validationFailed(std::move(message));
}
inline CommandBus::CommandError executionError(std::string message) {
    return CommandBus::CommandError::executionFailed(std::move(message));
}

}  // namespace OrvantaAPITesting
