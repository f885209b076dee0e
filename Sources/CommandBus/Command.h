#pragma once
// A command: one operation of the editor as a small, immutable value that can travel as JSON and is
// carried out by the one handler registered for its type identifier.
//
// The bus holds commands type-erased, as `AnyCommand` (a shared pointer to the value; its dynamic type
// is the concrete command type). A concrete command type
//   - derives from `TypedCommand<Self>` and is `final`,
//   - declares its identifier as a type-level constant, `static constexpr std::string_view
//     staticTypeIdentifier = "editing.splitClip";` (a domain and an action joined by a point),
//   - implements `undoDescription()`, `isMutating()` and `toJson()`, and
//   - provides `static Self fromJson(const Platform::Core::Json::Value&)`, which throws
//     `Platform::Core::Json::DecodeError` and builds nothing on failure.
// `TypedCommand` answers `typeIdentifier()` from the type's constant, so the identifier is always the
// one of the value's concrete type. JSON keys are the command's field names; dates are ISO 8601 text
// (Platform::Core::Dates) and times the [numerator, denominator] form of Rational.

#include "Platform/Core/Json.h"

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace CommandBus {

class Command {
public:
    virtual ~Command() = default;

    /// The identifier of the concrete command type, the same for every value of that type.
    virtual std::string_view typeIdentifier() const = 0;
    /// The user-visible name of the step, used as the description of its undo entry.
    virtual std::string undoDescription() const = 0;
    /// True when the command changes the document; only such commands are recorded for undo.
    virtual bool isMutating() const = 0;
    /// The command's own JSON object. Throws Platform::Core::Json::EncodeError when it has no JSON form.
    virtual Platform::Core::Json::Value toJson() const = 0;

protected:
    Command() = default;
    Command(const Command&) = default;
    Command& operator=(const Command&) = default;
};

/// A command held type-erased. Commands are immutable once made, so one value may be shared by the
/// dispatcher, its stacks and other threads. Where an "optional command" is meant (a handler's
/// inverse), a null pointer means none.
using AnyCommand = std::shared_ptr<const Command>;

/// Ties `typeIdentifier()` to the concrete type's `staticTypeIdentifier`.
template <class Self>
class TypedCommand : public Command {
public:
    std::string_view typeIdentifier() const final { return Self::staticTypeIdentifier; }
};

/// A concrete command type the bus can register, route and decode by type.
template <class T>
concept CommandRecord = std::derived_from<T, Command> && std::is_final_v<T> && std::copy_constructible<T> &&
    requires(const Platform::Core::Json::Value& json) {
    { T::staticTypeIdentifier } -> std::convertible_to<std::string_view>;
    { T::fromJson(json) } -> std::same_as<T>;
};

/// Wraps a command value as `AnyCommand`.
template <CommandRecord T>
AnyCommand makeCommand(T command) {
    return std::make_shared<const T>(std::move(command));
}

}  // namespace CommandBus
