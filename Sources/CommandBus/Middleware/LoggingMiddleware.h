#pragma once
// Writes one "[CommandBus] " line before and after each dispatched command (Platform::Core::Log):
//     [CommandBus] Executing: <id>
//     [CommandBus] Completed: <id>
//     [CommandBus] Completed with value: <id>        (the value itself is not printed)
//     [CommandBus] Failed: <id> - <error as text>
// It never stops a dispatch. The dispatcher calls the after-hook only after a successful execution, so
// a failing command shows only its executing line.

#include "CommandBus/CommandMiddleware.h"

namespace CommandBus {

class LoggingMiddleware final : public CommandMiddleware {
public:
    Platform::Core::Task<bool> beforeExecute(AnyCommand command) override;
    Platform::Core::Task<void> afterExecute(AnyCommand command, CommandResult result) override;
};

}  // namespace CommandBus
