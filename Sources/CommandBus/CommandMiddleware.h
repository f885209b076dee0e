#pragma once
// A middleware watches every dispatch: `beforeExecute` runs before the handler is looked up and may
// stop the dispatch by answering false; `afterExecute` runs only after a successful execution. Both
// start on the main executor and may suspend; the dispatcher returns to the main executor afterwards.
// Parameters are taken by value so they live in the hook's frame for as long as it runs.

#include "CommandBus/Command.h"
#include "CommandBus/CommandResult.h"
#include "Platform/Core/Task.h"

namespace CommandBus {

class CommandMiddleware {
public:
    virtual ~CommandMiddleware() = default;
    virtual Platform::Core::Task<bool> beforeExecute(AnyCommand command) = 0;
    virtual Platform::Core::Task<void> afterExecute(AnyCommand command, CommandResult result) = 0;
};

}  // namespace CommandBus
