/*
 * Checks how a command becomes envelope text and is read back. Encoding puts the command's JSON,
 * as base64, next to its type identifier; decoding reads the envelope, looks the identifier up in
 * a registry and then lets that type read the payload. A failure at the lookup is a CommandError,
 * while text that cannot be read gives the JSON reader's DecodeError. The registry is also
 * exercised from several threads, and the last test fixes the codes and text of CommandError.
 */
#include "TestCommands.h"

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandRegistry.h"
#include "CommandBus/CommandSerializer.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <typeinfo>

using namespace CommandBusTests;
using CommandBus::CommandError;
using CommandBus::CommandRegistry;
namespace CommandSerializer = CommandBus::CommandSerializer;

namespace {

// A second type under PlayCommand's identifier, to see which registration wins.
struct AlternatePlayCommand final : CommandBus::TypedCommand<AlternatePlayCommand> {
    static constexpr std::string_view staticTypeIdentifier = "playback.play";
    std::string undoDescription() const override { return "Play (alternate)"; }
    bool isMutating() const override { return false; }
    Json::Value toJson() const override { return Json::Value::object(); }
    // Ignores its input, so any payload that is valid JSON decodes to this type.
    static AlternatePlayCommand fromJson(const Json::Value&) { return {}; }
};

// The path contains slashes, quotes and a non-ASCII letter, so this one value exercises several of
// the escaping rules.
const PlayCommand fixture("/media/Zoë \"take 2\"?.mov", 48, true);

}  // namespace

// Keys sorted, no white space, "/" escaped in every string (the base64 payload's own included),
// non-ASCII text as UTF-8, standard base64 with padding.
TEST(CommandEnvelope, EncodesToExactBytes) {
    // Checked apart from the envelope, so a failure shows whether the JSON text or the base64
    // layer around it changed.
    EXPECT_EQ(CommandSerializer::writeJson(fixture.toJson()),
              R"({"loop":true,"mediaPath":"\/media\/Zoë \"take 2\"?.mov","startFrame":48})");
    // The payload contains a "/" from the base64 alphabet, and it too must come out as "\/". These
    // are raw strings, so the backslash is really in the expected bytes.
    EXPECT_EQ(
        CommandSerializer::encode(fixture),
        R"({"payload":"eyJsb29wIjp0cnVlLCJtZWRpYVBhdGgiOiJcL21lZGlhXC9ab8OrIFwidGFrZSAyXCI\/Lm1vdiIsInN0YXJ0RnJhbWUiOjQ4fQ==","typeIdentifier":"playback.play"})");
}

TEST(CommandEnvelope, RoundTripsARegisteredCommand) {
    CommandRegistry registry;
    registry.registerType<PlayCommand>();
    auto decoded = CommandSerializer::decode(CommandSerializer::encode(fixture), registry);
    EXPECT_EQ(as<PlayCommand>(decoded), fixture);
}

TEST(CommandEnvelope, ReadsMembersInAnyOrderAndIgnoresOthers) {
    CommandRegistry registry;
    registry.registerType<PauseCommand>();
    auto decoded =
        CommandSerializer::decode(R"({"extra":[1,2], "typeIdentifier":"playback.pause", "payload":"e30="})", registry);
    // Dereferencing gives typeid the dynamic type; applied to the pointer it would see only the
    // static one.
    EXPECT_EQ(typeid(*decoded), typeid(PauseCommand));
}

TEST(CommandEnvelope, AnUnregisteredIdentifierIsAnUnknownCommandType) {
    CommandRegistry registry;
    try {
        CommandSerializer::decode(R"({"payload":"e30=","typeIdentifier":"test.neverRegistered"})", registry);
        FAIL() << "decode should have thrown";
    } catch (const CommandError& error) {
        // The envelope itself is well formed, so the error comes from the lookup and names the
        // identifier that was not found.
        EXPECT_EQ(error, CommandError::serializationFailed("Unknown command type: test.neverRegistered"));
    }
}

// The envelope is read before the registry is asked, so these fail with the JSON reader's own error
// even though their identifier is not registered.
TEST(CommandEnvelope, MalformedEnvelopesFailWithTheReadersError) {
    using Kind = Json::DecodeError::Kind;
    struct Case {
        const char* name;
        const char* bytes;
        Kind kind;
    };
    // The kinds separate cases that look alike: a missing member is keyNotFound, a null one is
    // valueNotFound and one of the wrong type is typeMismatch. The bad base64 row lacks only the
    // final "=" of the payload used elsewhere, so padding is required.
    const Case cases[] = {
        {"not JSON", R"({"payload":"e30=",)", Kind::dataCorrupted},
        {"not an object", R"(["e30=","x.y"])", Kind::typeMismatch},
        {"no payload", R"({"typeIdentifier":"x.y"})", Kind::keyNotFound},
        {"no identifier", R"({"payload":"e30="})", Kind::keyNotFound},
        {"identifier not a string", R"({"payload":"e30=","typeIdentifier":7})", Kind::typeMismatch},
        {"payload not base64", R"({"payload":"e30","typeIdentifier":"x.y"})", Kind::dataCorrupted},
        {"payload null", R"({"payload":null,"typeIdentifier":"x.y"})", Kind::valueNotFound},
    };
    CommandRegistry registry;
    for (const auto& c : cases) {
        try {
            CommandSerializer::decode(c.bytes, registry);
            ADD_FAILURE() << c.name << ": decode should have thrown";
        } catch (const Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
        } catch (const std::exception& error) {
            // Catching everything else here names the row at fault and lets the remaining rows
            // run.
            ADD_FAILURE() << c.name << ": unexpected error " << error.what();
        }
    }
}

TEST(CommandEnvelope, APayloadTheCommandCannotReadFailsWithTheReadersError) {
    CommandRegistry registry;
    registry.registerType<PlayCommand>();
    // The fault is the fractional startFrame. Envelope, base64 and JSON are all well formed, so
    // the error can come only from PlayCommand reading its members.
    const std::string payload =
        Json::base64Encode(std::string_view(R"({"loop":true,"mediaPath":"\/a","startFrame":1.5})"));
    // The base64 text can be spliced in directly because its alphabet has no character that JSON
    // requires to be escaped.
    const std::string envelope = R"({"payload":")" + payload + R"(","typeIdentifier":"playback.play"})";
    EXPECT_THROW(CommandSerializer::decode(envelope, registry), Json::DecodeError);
}

TEST(CommandRegistry, ALaterRegistrationUnderTheSameIdentifierWins) {
    CommandRegistry registry;
    registry.registerType<PlayCommand>();
    registry.registerType<AlternatePlayCommand>();
    auto decoded = CommandSerializer::decode(R"({"payload":"e30=","typeIdentifier":"playback.play"})", registry);
    EXPECT_EQ(typeid(*decoded), typeid(AlternatePlayCommand));
    // An identifier that was not registered gives an empty answer, not an exception.
    EXPECT_FALSE(registry.commandType("playback.pause"));
}

// Registration and lookup from many threads at once; run under ThreadSanitizer to check the lock.
TEST(CommandRegistry, ConcurrentRegistrationAndDecodingAreSafe) {
    constexpr int threadCount = 8;
    constexpr int rounds = 200;
    const std::string playEnvelope = CommandSerializer::encode(fixture);
    const std::string levelEnvelope = CommandSerializer::encode(SetLevelCommand(12));
    // Must come before the threads start: a thread that decodes in its first round without
    // registering would otherwise find the types unknown and count a failure.
    registerTestCommandTypes();  // the threads re-register while the others decode
    // Holds the threads until all eight have arrived, so that their loops overlap instead of
    // running one after another.
    std::latch start(threadCount);
    std::atomic<int> decodedPlays{0}, decodedLevels{0}, failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // `t` is copied because the loop changes it while the threads run. The rest is captured by
        // reference, which is valid because the threads are joined before those objects go away.
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int i = 0; i < rounds; ++i) {
                try {
                    // Each thread registers in every second round, and neighbouring threads start
                    // on opposite rounds: thread 0 on rounds 0, 2, 4 and thread 1 on rounds 1, 3,
                    // 5. This mixes writes with the other threads' lookups.
                    if ((t + i) % 2 == 0) registerTestCommandTypes();
                    auto play = CommandSerializer::decode(playEnvelope);
                    auto level = CommandSerializer::decode(levelEnvelope);
                    if (as<PlayCommand>(play) == fixture) ++decodedPlays;
                    if (as<SetLevelCommand>(level).level == 12) ++decodedLevels;
                    if (CommandSerializer::encode(*play) != playEnvelope) ++failures;
                } catch (...) {
                    // An exception leaving a thread function would terminate the process, so it is
                    // counted here and reported after the join.
                    ++failures;
                }
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // 8 threads of 200 rounds give 1600 decoded commands of each type.
    EXPECT_EQ(decodedPlays.load(), threadCount * rounds);
    EXPECT_EQ(decodedLevels.load(), threadCount * rounds);
}

TEST(CommandError, RendersAsCaseNameAndQuotedMessage) {
    struct Case {
        CommandError error;
        int code;
        const char* text;
    };
    // The numbers follow the order of the rows, from 0 to 4, so renumbering the codes fails here.
    const Case cases[] = {
        {CommandError::handlerNotFound("No handler registered for command type: editing.splitClip"), 0,
         R"(handlerNotFound("No handler registered for command type: editing.splitClip"))"},
        {CommandError::validationFailed("Clip not found"), 1, R"(validationFailed("Clip not found"))"},
        {CommandError::executionFailed("Aborted by middleware"), 2, R"(executionFailed("Aborted by middleware"))"},
        {CommandError::undoFailed("x"), 3, R"(undoFailed("x"))"},
        {CommandError::serializationFailed("Unknown command type: a.b"), 4,
         R"(serializationFailed("Unknown command type: a.b"))"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.numericCode(), c.code);
        EXPECT_EQ(toString(c.error), c.text);
        // Compares characters; EXPECT_EQ on two C strings would compare their addresses.
        EXPECT_STREQ(c.error.what(), c.text);
    }
}
