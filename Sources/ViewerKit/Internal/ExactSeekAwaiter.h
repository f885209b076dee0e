#pragma once
// Awaiting a player's exact seek (zero tolerance both sides) from a coroutine on the main executor: the
// coroutine resumes when the seek's completion arrives, whether or not the seek finished. A completion
// the player drops without calling (a player destroyed mid-seek) still ends the wait, on the main
// executor, so no awaiting task is left hanging.

#include <coroutine>
#include <memory>
#include <utility>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/MediaTime.h"
#include "ViewerKit/PlaybackTarget.h"

namespace ViewerKit::Internal {

class ExactSeekAwaiter {
public:
    ExactSeekAwaiter(PlaybackTarget& player, Platform::Core::MediaTime time) : player_(player), time_(time) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        auto resumer = std::make_shared<Resumer>(awaiting);
        const Platform::Core::MediaTime zero(0, 1);
        // The completion may resume the coroutine (ending this awaiter) before `seek` returns.
        player_.seek(time_, zero, zero, [resumer](bool) { resumer->resume(); });
    }
    void await_resume() const noexcept {}

private:
    class Resumer {
    public:
        explicit Resumer(std::coroutine_handle<> awaiting) : awaiting_(awaiting) {}
        Resumer(const Resumer&) = delete;
        Resumer& operator=(const Resumer&) = delete;
        ~Resumer() {
            if (awaiting_ && Platform::Core::hasMainExecutor())
                Platform::Core::mainExecutor().post([awaiting = awaiting_] { awaiting.resume(); });
        }
        void resume() {
            if (auto awaiting = std::exchange(awaiting_, {})) awaiting.resume();
        }

    private:
        std::coroutine_handle<> awaiting_;
    };

    PlaybackTarget& player_;
    Platform::Core::MediaTime time_;
};

}  // namespace ViewerKit::Internal
