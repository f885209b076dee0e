/*
 * Checks the JSON form of CommandMacro in both directions. Encoding wraps each contained command
 * in its own base64 envelope, and decoding resolves each envelope's type identifier, so the tests
 * that decode elements register the test types first. One element that cannot be resolved fails
 * the whole macro, and that includes a macro placed inside another.
 */
#include "TestCommands.h"

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandMacro.h"
#include "CommandBus/CommandSerializer.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace CommandBusTests;
using CommandBus::CommandError;
using CommandBus::CommandMacro;
using CommandBus::makeCommand;
namespace CommandSerializer = CommandBus::CommandSerializer;

namespace {

// Goes through written text rather than handing the JSON value straight back, so the writer and
// the parser take part in the round trip.
CommandMacro readBack(const CommandMacro& macro) {
    return CommandMacro::fromJson(Json::parse(CommandSerializer::writeJson(macro.toJson())));
}

}  // namespace

TEST(CommandMacro, AnEmptyMacroRoundTrips) {
    CommandMacro macro({}, "Nothing");
    // Both keys are written even when there is nothing to carry; the empty list appears as [].
    EXPECT_EQ(CommandSerializer::writeJson(macro.toJson()), R"({"commands":[],"undoDescription":"Nothing"})");
    CommandMacro back = readBack(macro);
    EXPECT_TRUE(back.commands().empty());
    EXPECT_EQ(back.undoDescription(), "Nothing");
    // A macro counts as mutating even when it contains no commands.
    EXPECT_TRUE(back.isMutating());
}

// Each element is base64 of a complete envelope, whose payload is base64 of the command's JSON.
TEST(CommandMacro, CarriesEachCommandAsAnEnvelope) {
    registerTestCommandTypes();
    const PlayCommand play("/clips/a.mov", 3, false);
    CommandMacro macro({makeCommand(play), makeCommand(PauseCommand())}, "Play and Pause");

    const std::string text = CommandSerializer::writeJson(macro.toJson());
    // The order of the keys in the text is checked on the raw string, before parsing.
    EXPECT_LT(text.find("\"commands\""), text.find("\"undoDescription\""));
    const Json::Value json = Json::parse(text);
    ASSERT_EQ(json.at("commands").size(), 2u);
    // Undoing one base64 layer must give exactly the bytes that encode produces for the command on
    // its own.
    EXPECT_EQ(Json::base64Decode(json.at("commands")[0].get<std::string>()), CommandSerializer::encode(play));

    CommandMacro back = readBack(macro);
    ASSERT_EQ(back.commands().size(), 2u);
    EXPECT_EQ(as<PlayCommand>(back.commands()[0]), play);
    // PauseCommand has no fields to compare, so its dynamic type is all there is to check.
    EXPECT_EQ(typeid(*back.commands()[1]), typeid(PauseCommand));
    EXPECT_EQ(back.undoDescription(), "Play and Pause");
}

TEST(CommandMacro, DecodingFailsOnAnElementOfAnUnknownType) {
    registerTestCommandTypes();
    Json::Value json = Json::Value::object();
    json["undoDescription"] = "Mixed";
    // The first element is decodable and the second is not, which shows that a macro is refused as
    // a whole instead of being returned with the good part.
    json["commands"] = Json::Value::array();
    json["commands"].push_back(Json::base64Encode(CommandSerializer::encode(PauseCommand())));
    json["commands"].push_back(
        Json::base64Encode(std::string_view(R"({"payload":"e30=","typeIdentifier":"test.stranger"})")));
    try {
        CommandMacro::fromJson(json);
        // FAIL records the failure and returns from the test, so the catch block is reached only
        // when decoding throws.
        FAIL() << "decoding should have thrown";
    } catch (const CommandError& error) {
        EXPECT_EQ(error, CommandError::serializationFailed("Unknown command type: test.stranger"));
    }
}

TEST(CommandMacro, ANestedMacroEncodesButDoesNotDecode) {
    registerTestCommandTypes();
    auto inner = makeCommand(CommandMacro({makeCommand(PauseCommand())}, "Inner"));
    CommandMacro outer({inner}, "Outer");
    // Encoding stays outside the try block: a nested macro must be writable, and only reading it
    // back is expected to fail.
    const std::string text = CommandSerializer::writeJson(outer.toJson());
    try {
        CommandMacro::fromJson(Json::parse(text));
        FAIL() << "decoding should have thrown";
    } catch (const CommandError& error) {
        EXPECT_EQ(error, CommandError::serializationFailed("Unknown command type: builtin.macro"));
    }
}
