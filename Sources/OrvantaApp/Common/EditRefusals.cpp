/*
 * Awaits an edit and passes its failure message, or that of a std::exception it threw, to
 * UserNotices behind the caller's prefix; success shows nothing.
 */
#include "OrvantaApp/Common/EditRefusals.h"

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Common/UserNotices.h"

namespace OrvantaApp {

Platform::Core::Task<> showRefusal([[maybe_unused]] std::shared_ptr<OrvantaAPI::OrvantaEngine> engine,
                                   Platform::Core::Task<CommandBus::CommandResult> edit, std::string refused) {
    // This token belongs to no scope, so nothing can cancel the wait.
    const GuiTaskToken keep;
    try {
        const auto result = co_await onGui(keep, std::move(edit));
        if (result.isFailure()) UserNotices::refuse(refused + result.error().message());
    } catch (const std::exception& error) {  // onGui rethrows on the GUI thread
        UserNotices::refuse(refused + error.what());
    }
}

}  // namespace OrvantaApp
