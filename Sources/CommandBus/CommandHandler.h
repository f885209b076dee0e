#pragma once
// Handlers carry commands out; the dispatcher holds them type-erased.
//
// `CommandHandler<C>` is what a concrete handler implements for its one command type `C`:
//   - `validate` runs synchronously on the main executor and throws to refuse the command (usually a
//     CommandError `validationFailed`);
//   - `execute` starts on the main executor, so it may touch live models directly. Long work is awaited
//     on a worker (`co_await resumeOn(pool)`), and the handler hops back (`co_await
//     resumeOn(mainExecutor())`) before it touches live models again. It returns the inverse command
//     that undoes the step, or null when the step cannot be undone through the bus. The command
//     reference stays valid until the returned task has finished.
//
// `ErasedCommandHandler` is the same pair over `AnyCommand`; `AnyCommandHandler<H>` adapts a concrete
// handler to it and refuses a command of any other concrete type with executionFailed
// "Type mismatch: expected <bare name of H's command type>, got <bare name of the given type>" before
// the handler sees it.

#include "CommandBus/Command.h"
#include "CommandBus/CommandError.h"
#include "CommandBus/TypeName.h"
#include "Platform/Core/Task.h"

#include <concepts>
#include <memory>
#include <typeinfo>
#include <utility>

namespace CommandBus {

template <CommandRecord C>
class CommandHandler {
public:
    using CommandType = C;

    virtual ~CommandHandler() = default;
    virtual void validate(const C& command) = 0;
    virtual Platform::Core::Task<AnyCommand> execute(const C& command) = 0;
};

/// A handler object for some command type: derived from `CommandHandler<H::CommandType>`.
template <class H>
concept CommandHandlerObject = requires {
    typename H::CommandType;
}
&&CommandRecord<typename H::CommandType>&& std::derived_from<H, CommandHandler<typename H::CommandType>>;

class ErasedCommandHandler {
public:
    virtual ~ErasedCommandHandler() = default;
    virtual void validate(const AnyCommand& command) = 0;
    /// Takes the command by value so that it lives in the task's frame until the task ends.
    virtual Platform::Core::Task<AnyCommand> execute(AnyCommand command) = 0;
};

template <CommandHandlerObject H>
class AnyCommandHandler final : public ErasedCommandHandler {
public:
    using CommandType = typename H::CommandType;

    explicit AnyCommandHandler(std::shared_ptr<H> handler) : handler_(std::move(handler)) {}

    void validate(const AnyCommand& command) override { handler_->validate(typed(*command)); }

    Platform::Core::Task<AnyCommand> execute(AnyCommand command) override {
        const CommandType& value = typed(*command);
        co_return co_await handler_->execute(value);
    }

    const std::shared_ptr<H>& handler() const { return handler_; }

private:
    static const CommandType& typed(const Command& command) {
        if (typeid(command) != typeid(CommandType))
            throw CommandError::executionFailed("Type mismatch: expected " + bareTypeName(typeid(CommandType)) +
                                                ", got " + bareTypeName(typeid(command)));
        return static_cast<const CommandType&>(command);
    }

    std::shared_ptr<H> handler_;
};

}  // namespace CommandBus
