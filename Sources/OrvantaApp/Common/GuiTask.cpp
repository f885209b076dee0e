/*
 * Runs interface coroutines on the main executor, wrapped so that no exception escapes and a
 * shared counter tracks the unfinished ones.
 */
#include "OrvantaApp/Common/GuiTask.h"

#include <string>

#include "Platform/Core/Log.h"

namespace OrvantaApp {

namespace {

Platform::Core::Task<> guarded(Platform::Core::Task<> task, std::shared_ptr<std::atomic<int>> running) {
    try {
        co_await std::move(task);
    } catch (const GuiTaskCancelled&) {
    } catch (const std::exception& error) {
        Platform::Core::Log::line("[OrvantaApp] ", std::string("a user-interface task failed: ") + error.what());
    } catch (...) {
        Platform::Core::Log::line("[OrvantaApp] ", "a user-interface task failed");
    }
    // Reached after every outcome; the shared counter stays alive even when the scope is gone.
    running->fetch_sub(1);
}

}  // namespace

void GuiTaskScope::start(Platform::Core::Task<> task) const {
    running_->fetch_add(1);
    Platform::Core::spawn(Platform::Core::mainExecutor(), guarded(std::move(task), running_));
}

}  // namespace OrvantaApp
