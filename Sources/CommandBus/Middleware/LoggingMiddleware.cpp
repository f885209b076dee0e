/*
 * Turns the two dispatch hooks into log lines built from the command's type identifier, with the
 * after-hook choosing its wording by the result's kind. Nothing is kept between the hooks, so only
 * the identifier ties a completion line to its executing line.
 */
#include "CommandBus/Middleware/LoggingMiddleware.h"

#include "Platform/Core/Log.h"

namespace CommandBus {
namespace {

constexpr std::string_view logPrefix = "[CommandBus] ";

}  // namespace

Platform::Core::Task<bool> LoggingMiddleware::beforeExecute(AnyCommand command) {
    Platform::Core::Log::line(logPrefix, "Executing: " + std::string(command->typeIdentifier()));
    co_return true;
}

Platform::Core::Task<void> LoggingMiddleware::afterExecute(AnyCommand command, CommandResult result) {
    const std::string typeIdentifier(command->typeIdentifier());
    switch (result.kind()) {
    case CommandResult::Kind::success:
        Platform::Core::Log::line(logPrefix, "Completed: " + typeIdentifier);
        break;
    case CommandResult::Kind::successWithValue:
        Platform::Core::Log::line(logPrefix, "Completed with value: " + typeIdentifier);
        break;
    case CommandResult::Kind::failure:
        // The error is read under the failure kind alone; the other kinds log just the identifier.
        Platform::Core::Log::line(logPrefix, "Failed: " + typeIdentifier + " - " + toString(result.error()));
        break;
    }
    co_return;
}

}  // namespace CommandBus
