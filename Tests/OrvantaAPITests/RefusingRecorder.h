#pragma once
// A command middleware that records every command dispatched through it and refuses it, so a test can see
// what a facade would dispatch without anything being carried out.
#include <vector>

#include "CommandBus/CommandMiddleware.h"

namespace OrvantaAPITesting {

class RefusingRecorder final : public CommandBus::CommandMiddleware {
public:
    Platform::Core::Task<bool> beforeExecute(CommandBus::AnyCommand command) override {
        seen.push_back(std::move(command));
        co_return false;
    }
    Platform::Core::Task<void> afterExecute(CommandBus::AnyCommand, CommandBus::CommandResult) override { co_return; }
    std::vector<CommandBus::AnyCommand> seen;
};

}  // namespace OrvantaAPITesting
