/*
 * Supplies small commands for the bus tests, along with the helpers to register and inspect them.
 * Each type pairs a static identifier with toJson and fromJson, which is what lets an encoded
 * command be turned back into the right type. A test that decodes calls registerTestCommandTypes
 * first, then uses as to get from the type-erased pointer to the concrete fields.
 */
#pragma once
// Command types used only by the command-bus tests.
//
//   PlayCommand      "playback.play"   not mutating; text, integer and Boolean fields (the envelope fixture)
//   PauseCommand     "playback.pause"  not mutating; no fields
//   SetLevelCommand  "test.setLevel"   sets LevelModel::level; mutating unless its `mutating` field is false
//   MarkCommand      "test.mark"       mutating; its handler returns an UnmarkCommand, which has no handler
//   UnmarkCommand    "test.unmark"

#include "CommandBus/Command.h"
#include "CommandBus/CommandRegistry.h"
#include "Platform/Core/Json.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace CommandBusTests {

namespace Json = Platform::Core::Json;

// The one command here with an equality operator, so a test can compare a decoded copy with its
// source in one step.
struct PlayCommand final : CommandBus::TypedCommand<PlayCommand> {
    static constexpr std::string_view staticTypeIdentifier = "playback.play";

    std::string mediaPath;
    std::int64_t startFrame = 0;
    bool loop = false;

    PlayCommand() = default;
    PlayCommand(std::string path, std::int64_t frame, bool looping)
        : mediaPath(std::move(path)), startFrame(frame), loop(looping) {}

    std::string undoDescription() const override { return "Play"; }
    bool isMutating() const override { return false; }
    Json::Value toJson() const override {
        // Every inner list is a pair that starts with a string, which makes nlohmann::json build
        // an object here rather than an array of arrays.
        return Json::Value{{"mediaPath", mediaPath}, {"startFrame", startFrame}, {"loop", loop}};
    }
    // Reads the same three keys that toJson writes; a key renamed on one side only would break the
    // round trip.
    static PlayCommand fromJson(const Json::Value& json) {
        return PlayCommand(Json::stringAt(json, "mediaPath"), Json::int64At(json, "startFrame"),
                           Json::boolAt(json, "loop"));
    }
    // Covers all three fields. A field added to the command belongs here too, or losing it in a
    // round trip would go unnoticed.
    friend bool operator==(const PlayCommand& a, const PlayCommand& b) {
        return a.mediaPath == b.mediaPath && a.startFrame == b.startFrame && a.loop == b.loop;
    }
};

struct PauseCommand final : CommandBus::TypedCommand<PauseCommand> {
    static constexpr std::string_view staticTypeIdentifier = "playback.pause";

    std::string undoDescription() const override { return "Pause"; }
    bool isMutating() const override { return false; }
    // An empty object, not null, because fromJson insists on an object even though it reads
    // nothing from it.
    Json::Value toJson() const override { return Json::Value::object(); }
    static PauseCommand fromJson(const Json::Value& json) {
        Json::requireObject(json);
        return {};
    }
};

// Carries its mutating flag as data, so one type can stand for both kinds of command. The flag is
// part of the JSON and therefore survives encoding and decoding.
struct SetLevelCommand final : CommandBus::TypedCommand<SetLevelCommand> {
    static constexpr std::string_view staticTypeIdentifier = "test.setLevel";

    std::int64_t level = 0;
    bool mutating = true;

    SetLevelCommand() = default;
    // Mutating by default; explicit keeps a bare integer from turning into a command unnoticed.
    explicit SetLevelCommand(std::int64_t newLevel, bool isMutatingCommand = true)
        : level(newLevel), mutating(isMutatingCommand) {}

    // The level is part of the text, for example "Set Level 3", so descriptions of different
    // commands can be told apart.
    std::string undoDescription() const override { return "Set Level " + std::to_string(level); }
    bool isMutating() const override { return mutating; }
    Json::Value toJson() const override { return Json::Value{{"level", level}, {"mutating", mutating}}; }
    static SetLevelCommand fromJson(const Json::Value& json) {
        return SetLevelCommand(Json::int64At(json, "level"), Json::boolAt(json, "mutating"));
    }
};

struct UnmarkCommand final : CommandBus::TypedCommand<UnmarkCommand> {
    static constexpr std::string_view staticTypeIdentifier = "test.unmark";

    std::string undoDescription() const override { return "Unmark"; }
    bool isMutating() const override { return true; }
    Json::Value toJson() const override { return Json::Value::object(); }
    // Takes any JSON without looking at it, as MarkCommand does too, unlike PauseCommand, which
    // checks the shape.
    static UnmarkCommand fromJson(const Json::Value&) { return {}; }
};

struct MarkCommand final : CommandBus::TypedCommand<MarkCommand> {
    static constexpr std::string_view staticTypeIdentifier = "test.mark";

    std::string undoDescription() const override { return "Mark"; }
    bool isMutating() const override { return true; }
    Json::Value toJson() const override { return Json::Value::object(); }
    static MarkCommand fromJson(const Json::Value&) { return {}; }
};

/// Registers the test types above with the shared registry (repeating it is harmless).
inline void registerTestCommandTypes() {
    // Has to run before anything is decoded, since an envelope whose type is not registered is
    // refused with CommandError. A new test command that is to be decoded needs a line here.
    auto& registry = CommandBus::CommandRegistry::shared();
    registry.registerType<PlayCommand>();
    registry.registerType<PauseCommand>();
    registry.registerType<SetLevelCommand>();
    registry.registerType<MarkCommand>();
    registry.registerType<UnmarkCommand>();
}

/// The typed value behind `command`, or a test failure when it is of another type.
template <class T>
const T& as(const CommandBus::AnyCommand& command) {
    // The cast also yields null when command itself is null, so both cases end in the same
    // exception.
    auto typed = std::dynamic_pointer_cast<const T>(command);
    if (!typed) throw std::runtime_error("The command is not a " + std::string(T::staticTypeIdentifier));
    // Refers to the object that command owns, not to a copy. The local pointer's share ends on
    // return, so the result is valid only while the command, or another owner, is alive.
    return *typed;
}

}  // namespace CommandBusTests
