/*
 * Exercises CommandJournal on real files: what append writes, what replay makes of it, and which
 * damage it tolerates. A journal holds one encoded envelope per line, so expected contents are
 * built with the line helper and compared byte for byte, or replayed and compared as commands.
 * Replaying looks up each line's type identifier, which is why the fixture registers the test
 * types before every test. Much of the file turns on one distinction: a last line cut short before
 * its line feed is reported beside the good commands, while other bad lines make replay throw.
 */
#include "TestCommands.h"

#include "CommandBus/CommandError.h"
#include "CommandBus/CommandJournal.h"
#include "CommandBus/CommandSerializer.h"
#include "Platform/Core/FileError.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <typeinfo>

using namespace CommandBusTests;
using CommandBus::CommandError;
using CommandBus::CommandJournal;
using TestSupport::readFile;
using TestSupport::TempDir;
using TestSupport::writeFile;
namespace CommandSerializer = CommandBus::CommandSerializer;

namespace {

// One journal record as append writes it. Tests that need a last line without its line feed call
// encode directly instead.
std::string line(const CommandBus::Command& command) { return CommandSerializer::encode(command) + "\n"; }

// Suits only journals made entirely of SetLevelCommand, because as throws on a command of another
// type.
std::vector<std::int64_t> levelsOf(const std::vector<CommandBus::AnyCommand>& commands) {
    std::vector<std::int64_t> levels;
    for (const auto& command : commands) levels.push_back(as<SetLevelCommand>(command).level);
    return levels;
}

// GoogleTest builds a new fixture object for each test, so every test has its own TempDir object
// and the short file name "j" can be reused between them.
class JournalTest : public ::testing::Test {
protected:
    void SetUp() override { registerTestCommandTypes(); }
    TempDir dir{"orvanta-journal"};
};

}  // namespace

TEST_F(JournalTest, TheFirstAppendCreatesTheFolderAndTheFile) {
    // Two folder levels are missing here, so append has to create the whole chain and not just the
    // last folder.
    const auto path = dir / "nested/deeper/session.journal";
    CommandJournal journal(path);
    EXPECT_FALSE(std::filesystem::exists(path)) << "construction touches no file";
    journal.append(PlayCommand("/a.mov", 1, true));
    EXPECT_EQ(readFile(path), line(PlayCommand("/a.mov", 1, true)));
}

TEST_F(JournalTest, AppendCloseAppendReplaysEveryCommandInOrder) {
    const auto path = dir / "session.journal";
    {
        CommandJournal journal(path);
        journal.append(SetLevelCommand(1));
        journal.append(PlayCommand("/b.mov", 2, false));
        journal.close();
        // Appending after close has to open the file again at its end; if it truncated the file,
        // the first two commands would be gone from the replay.
        journal.append(SetLevelCommand(3));
    }
    // A second journal object does the reading, so the commands can only come from the file and
    // not from anything the writer still holds.
    CommandJournal reader(path);
    auto replay = reader.replay();
    ASSERT_EQ(replay.commands.size(), 3u);
    EXPECT_EQ(as<SetLevelCommand>(replay.commands[0]).level, 1);
    EXPECT_EQ(as<PlayCommand>(replay.commands[1]), PlayCommand("/b.mov", 2, false));
    EXPECT_EQ(as<SetLevelCommand>(replay.commands[2]).level, 3);
    EXPECT_FALSE(replay.tornLine);
}

TEST_F(JournalTest, AMissingOrEmptyFileReplaysAsNothing) {
    CommandJournal missing(dir / "missing.journal");
    EXPECT_TRUE(missing.replay().commands.empty());
    writeFile(dir / "empty.journal", "");
    CommandJournal empty(dir / "empty.journal");
    EXPECT_TRUE(empty.replay().commands.empty());
}

TEST_F(JournalTest, BlankLinesAreSkipped) {
    // Places one blank line at the start, two between the commands and one at the end.
    writeFile(dir / "j", "\n" + line(SetLevelCommand(1)) + "\n\n" + line(SetLevelCommand(2)) + "\n");
    EXPECT_EQ(levelsOf(CommandJournal(dir / "j").replay().commands), (std::vector<std::int64_t>{1, 2}));
}

// What a crash during the last append leaves: the commands before it replay, the torn line is reported.
TEST_F(JournalTest, ATornFinalLineIsReportedAfterTheCommandsBeforeIt) {
    const std::string whole = line(SetLevelCommand(1)) + line(SetLevelCommand(2));
    const std::string third = CommandSerializer::encode(SetLevelCommand(3));
    // Half of the third envelope, with no line feed after it, is what makes the last line torn.
    writeFile(dir / "j", whole + third.substr(0, third.size() / 2));
    auto replay = CommandJournal(dir / "j").replay();
    EXPECT_EQ(levelsOf(replay.commands), (std::vector<std::int64_t>{1, 2}));
    // Asserted rather than expected, since the lines below dereference the optional.
    ASSERT_TRUE(replay.tornLine);
    // Line numbers count from 1, while the byte offset counts from 0 and points at the first byte
    // of the torn line, which equals the length of the two whole lines before it.
    EXPECT_EQ(replay.tornLine->lineNumber, 3u);
    EXPECT_EQ(replay.tornLine->byteOffset, whole.size());
    EXPECT_FALSE(replay.tornLine->reason.empty());
}

TEST_F(JournalTest, ACompleteFinalLineWithoutItsLineFeedStillCounts) {
    // A missing line feed alone does not make a line torn. The text still parses as a full
    // envelope, so it counts as command 2.
    writeFile(dir / "j", line(SetLevelCommand(1)) + CommandSerializer::encode(SetLevelCommand(2)));
    auto replay = CommandJournal(dir / "j").replay();
    EXPECT_EQ(levelsOf(replay.commands), (std::vector<std::int64_t>{1, 2}));
    EXPECT_FALSE(replay.tornLine);
}

// Only an unterminated last line can be a crash's leftover; any other bad line fails the replay.
TEST_F(JournalTest, ABadLineAnywhereElseFailsTheReplay) {
    const std::string good = line(SetLevelCommand(1));
    const std::string unknown = R"({"payload":"e30=","typeIdentifier":"test.stranger"})";
    // unknownType selects the expected exception: CommandError for a readable envelope of an
    // unregistered type, DecodeError for text that does not parse.
    struct Case {
        const char* name;
        std::string contents;
        bool unknownType;
    };
    // The last case has no line feed either, yet it must throw: its JSON is complete, so the line
    // is not torn, and skipping it would silently lose a command.
    const Case cases[] = {
        {"second line not JSON", good + "{\"payload\":\n" + good, false},
        {"torn line followed by more lines", good + "{\"payload\":\"eyJ\n" + good, false},
        {"terminated last line not JSON", good + "{\"payload\":\n", false},
        {"unknown type", good + unknown + "\n", true},
        {"unknown type on an unterminated last line", good + unknown, true},
    };
    for (const auto& c : cases) {
        writeFile(dir / "j", c.contents);
        CommandJournal journal(dir / "j");
        if (c.unknownType) {
            EXPECT_THROW(journal.replay(), CommandError) << c.name;
        } else {
            EXPECT_THROW(journal.replay(), Json::DecodeError) << c.name;
        }
    }
}

// The next session's first append ends the torn line first, so its own lines stay whole; the journal
// then has a damaged line in its middle, which a replay reports as the failure it is.
TEST_F(JournalTest, AppendingAfterATornLineKeepsTheNewLinesWhole) {
    // The JSON string is never closed and no line feed follows, so this text cannot parse however
    // it is ended.
    const std::string torn = "{\"payload\":\"eyJs";
    writeFile(dir / "j", line(SetLevelCommand(1)) + torn);
    CommandJournal journal(dir / "j");
    journal.append(SetLevelCommand(2));
    // Without the line feed put in after the torn text, the new envelope would be glued to it and
    // become unreadable as well.
    EXPECT_EQ(readFile(dir / "j"), line(SetLevelCommand(1)) + torn + "\n" + line(SetLevelCommand(2)));
    EXPECT_THROW(journal.replay(), Json::DecodeError);
}

TEST_F(JournalTest, ConcurrentAppendsNeverInterleave) {
    CommandJournal journal(dir / "j");
    constexpr int threadCount = 4, perThread = 100;
    // Holds all four threads until the last one arrives, so that their appends really overlap.
    std::latch start(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            // Each thread writes its own range, for example 200 to 299 for t = 2, so together they
            // write every level from 0 to 399 exactly once.
            for (int i = 0; i < perThread; ++i) journal.append(SetLevelCommand(t * perThread + i));
        });
    for (auto& thread : threads) thread.join();
    // The order between threads is open, so the levels are sorted first. Position i must then hold
    // i, which exposes a lost or doubled command.
    auto levels = levelsOf(journal.replay().commands);
    std::sort(levels.begin(), levels.end());
    ASSERT_EQ(levels.size(), static_cast<std::size_t>(threadCount * perThread));
    for (int i = 0; i < threadCount * perThread; ++i) EXPECT_EQ(levels[i], i);
}

TEST_F(JournalTest, AFolderThatCannotBeMadeIsAFileError) {
    // A plain file stands where the journal needs a folder, so the folder cannot be created. The
    // constructor does not notice, and the error comes from append.
    writeFile(dir / "plain-file", "x");
    CommandJournal journal(dir / "plain-file/session.journal");
    EXPECT_THROW(journal.append(SetLevelCommand(1)), Platform::Core::FileError);
}
