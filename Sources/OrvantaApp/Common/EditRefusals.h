#pragma once
// Awaiting an edit that the window started through a facade or the dispatcher: a refusal, or an error the edit
// threw, reaches the user through UserNotices with the text after `refused` ("Not deleted: Clip not found").
#include <memory>
#include <string>

#include "CommandBus/CommandResult.h"
#include "Platform/Core/Task.h"

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

/// Awaits `edit` and shows why it was refused, if it was. The engine is held until the edit has run, since the
/// facade's task works on its members. Never cancelled: the edit finishes whatever the view does.
Platform::Core::Task<> showRefusal(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine,
                                   Platform::Core::Task<CommandBus::CommandResult> edit, std::string refused);

}  // namespace OrvantaApp
