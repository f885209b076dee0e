#pragma once
// CommandJournal appends commands to a text file, one envelope (CommandSerializer) per line ending in a
// line feed, and reads the file back as commands. It never dispatches: running replayed commands is
// up to the caller. Lines are only ever added at the end; the journal never rewrites or shortens the
// file. Nothing in the editor creates a journal (only its tests do): edits are not recorded to a file.
//
// append: encodes first (an encoding error leaves the file untouched); the first append creates the
// missing folders and the file and opens it for appending; each line then goes out in one write.
// When an earlier run crashed during its last append, the file ends in a torn line without its line
// feed; the first append of a new session adds the missing line feed before its own line, so the new
// lines stay whole (a later replay then fails at the torn line, which is no longer the last one).
// close: closes the file; a later append opens it again and continues at its end.
// replay: a missing file or an empty one gives no commands; blank lines are skipped. The first line
// that fails (not an envelope, an unknown type, a payload the type cannot read) fails the whole
// replay with its error and returns nothing, with one exception: a final line without its line feed
// that is not complete JSON is what a crash during the last append leaves, so the replay returns the
// commands before it and reports that line in `tornLine`.
//
// All operations of one journal run one at a time (one lock; each is short file work), so appends from
// several threads never interleave. Two journals on one file are not coordinated.
// Errors: Platform::Core::FileError for file failures, the envelope errors of CommandSerializer.

#include "CommandBus/Command.h"
#include "CommandBus/CommandRegistry.h"

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace CommandBus {

class CommandJournal {
public:
    /// The unfinished last line of a journal.
    struct TornLine {
        std::size_t lineNumber = 0;  ///< 1-based, counting every line feed before it
        std::size_t byteOffset = 0;  ///< where the line starts in the file
        std::string reason;          ///< why its text is not an envelope
    };

    struct Replay {
        std::vector<AnyCommand> commands;  ///< in file order
        std::optional<TornLine> tornLine;
    };

    /// Stores the path; touches no file.
    explicit CommandJournal(std::filesystem::path fileURL);
    ~CommandJournal();
    CommandJournal(const CommandJournal&) = delete;
    CommandJournal& operator=(const CommandJournal&) = delete;

    void append(const Command& command);
    /// Reads the journal through the shared registry.
    Replay replay() const;
    /// Reads the journal through `registry`.
    Replay replay(const CommandRegistry& registry) const;
    void close();

    const std::filesystem::path& fileURL() const { return fileURL_; }

private:
    void openForWriting();
    void writeAll(std::string_view bytes);

    const std::filesystem::path fileURL_;
    mutable std::mutex mutex_;
    int fileDescriptor_ = -1;
};

}  // namespace CommandBus
