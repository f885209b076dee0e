/*
 * Keeps commands in an append-only file and reads them back. Appending encodes the command, opens
 * the file if no descriptor is held and writes the line; replay reads through the path instead, so
 * it needs no earlier append. append, replay and close each take mutex_, while openForWriting and
 * writeAll rely on append holding it.
 */
#include "CommandBus/CommandJournal.h"

#include "CommandBus/CommandSerializer.h"
#include "Platform/Core/FileError.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace CommandBus {
namespace {

namespace fs = std::filesystem;
namespace Json = Platform::Core::Json;
using Platform::Core::FileError;

// Callers pass errno as an argument, so it is captured before the string building here can change
// it.
[[noreturn]] void fail(const fs::path& path, const std::string& what, int error) {
    std::error_code code(error, std::system_category());
    throw FileError("Cannot " + what + " the journal \"" + path.string() + "\": " + code.message() + ".", path, code);
}

// True when the file is not empty and its last byte is not a line feed.
bool endsInsideALine(int fd, const fs::path& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0) fail(path, "inspect", errno);
    if (status.st_size == 0) return false;
    char last = 0;
    // pread leaves the file offset alone; for a 10-byte file it reads the byte at offset 9.
    ssize_t count = ::pread(fd, &last, 1, status.st_size - 1);
    if (count < 0) fail(path, "read", errno);
    return count == 1 && last != '\n';
}

// Tests only whether the text parses; an envelope with an unknown type still passes here and fails
// later in decode.
bool isCompleteJson(std::string_view text, std::string& reason) {
    try {
        Json::parse(text);
        return true;
    } catch (const Json::DecodeError& error) {
        reason = error.what();
        return false;
    }
}

}  // namespace

CommandJournal::CommandJournal(fs::path fileURL) : fileURL_(std::move(fileURL)) {}

CommandJournal::~CommandJournal() { close(); }

void CommandJournal::append(const Command& command) {
    std::string line = CommandSerializer::encode(command);
    line += '\n';
    std::lock_guard lock(mutex_);
    if (fileDescriptor_ < 0) openForWriting();
    writeAll(line);
}

void CommandJournal::openForWriting() {
    std::error_code error;
    const fs::path folder = fileURL_.parent_path();
    if (!folder.empty()) {
        fs::create_directories(folder, error);
        if (error) fail(fileURL_, "create the folder of", error.value());
    }
    // O_APPEND puts every write at the end of the file, even when another process wrote meanwhile;
    // reading is for the check of the last byte.
    int fd = ::open(fileURL_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) fail(fileURL_, "open", errno);
    // Stored before the check below because writeAll writes through fileDescriptor_.
    fileDescriptor_ = fd;
    if (endsInsideALine(fd, fileURL_)) writeAll("\n");
}

void CommandJournal::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than asked: if 60 of 100 go out, the loop continues with the
        // remaining 40. A call interrupted by a signal wrote nothing and is repeated.
        ssize_t written = ::write(fileDescriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(fileURL_, "append to", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

void CommandJournal::close() {
    std::lock_guard lock(mutex_);
    if (fileDescriptor_ >= 0) ::close(fileDescriptor_);
    // With -1 a second close, such as the destructor's, does nothing, and append knows to reopen.
    fileDescriptor_ = -1;
}

CommandJournal::Replay CommandJournal::replay() const { return replay(CommandRegistry::shared()); }

CommandJournal::Replay CommandJournal::replay(const CommandRegistry& registry) const {
    std::lock_guard lock(mutex_);
    Replay result;
    std::error_code error;
    // exists answers false both for a missing file and for a failed check; only the latter sets
    // error.
    if (!fs::exists(fileURL_, error)) {
        if (error) fail(fileURL_, "inspect", error.value());
        return result;
    }
    const std::string bytes = Platform::Core::readRegularFile(fileURL_);
    const std::string_view text = bytes;

    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        ++lineNumber;
        const std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        const std::string_view line = text.substr(start, terminated ? end - start : std::string_view::npos);
        if (!line.empty()) {
            std::string reason;
            // A last line that lost only its line feed is still complete JSON and is decoded like
            // the others.
            if (!terminated && !isCompleteJson(line, reason)) {
                result.tornLine = TornLine{lineNumber, start, std::move(reason)};
                break;
            }
            result.commands.push_back(CommandSerializer::decode(line, registry));
        }
        // With the text A, line feed, B, start goes 0, 2, 3 and the loop ends.
        start = terminated ? end + 1 : text.size();
    }
    return result;
}

}  // namespace CommandBus
