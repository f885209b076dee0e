/*
 * Replaces a file through a temporary that a guard object owns. The target is checked first; after
 * that, an error in a step, or an exception from the step hook, unwinds through the guard, which
 * closes and deletes the temporary. Once the rename succeeds the guard is disarmed, and the folder
 * flush that follows reports no errors.
 */
#include "Platform/Core/AtomicFile.h"
#include "Platform/Core/TemporaryFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform::Core {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& target, const std::string& cause, int error) {
    std::error_code code(error, std::system_category());
    throw FileError("Cannot write \"" + target.string() + "\": " + cause + " (" + code.message() + ").", target, code);
}

// The temporary file of one write: closed and removed on destruction unless it became the target.
class TemporaryFile {
public:
    TemporaryFile(const fs::path& folder, const fs::path& target) {
        constexpr int attempts = 16;
        for (int i = 0; i < attempts; ++i) {
            path_ = temporaryPathIn(folder);
            // O_EXCL makes the call fail with EEXIST when the name is taken, so another writer's
            // file is not opened. Only that error earns another try; others, such as a missing
            // folder, end the loop at once.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0) return;
            if (errno != EEXIST) break;
        }
        // Throwing from the constructor means the destructor does not run, so a file that merely
        // had the same name is not unlinked.
        fail(target, "cannot create a temporary file in \"" + folder.string() + "\"", errno);
    }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }

    int fd() const { return fd_; }
    const fs::path& path() const { return path_; }
    /// Closes the descriptor, reporting the error a delayed write may surface only here.
    int close() { return ::close(std::exchange(fd_, -1)); }
    // After the rename the temporary name is free for others to use, so the destructor must no
    // longer unlink it.
    void markCommitted() { committed_ = true; }

private:
    fs::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

void writeAll(int fd, std::string_view bytes, const fs::path& target) {
    while (!bytes.empty()) {
        // One call may take only part of the data: if 4,096 of 10,000 bytes are accepted, the next
        // round offers the remaining 5,904.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(target, "cannot write the temporary file", errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Best effort: the new contents are already in place, and some file systems cannot flush folders.
void flushFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Permission bits to give the new file: those of the regular file it replaces, if any.
// Refuses targets that must not be replaced.
std::optional<mode_t> inspectTarget(const fs::path& target) {
    struct stat info {};
    // lstat looks at a link itself, so a link is recognised below even when what it points to is
    // missing.
    if (::lstat(target.c_str(), &info) != 0) {
        if (errno == ENOENT) return std::nullopt;
        fail(target, "cannot inspect the existing file", errno);
    }
    if (S_ISDIR(info.st_mode)) fail(target, "it is a folder", EISDIR);
    if (S_ISLNK(info.st_mode)) return std::nullopt;
    if (!S_ISREG(info.st_mode)) fail(target, "it is not a regular file", EINVAL);
    // Drops the file type and keeps the permission, set-ID and sticky bits: 0100644 becomes 0644.
    return info.st_mode & 07777;
}

}  // namespace

void AtomicFile::write(const fs::path& target, std::string_view bytes, const Options& options) {
    auto step = [&](Step s) {
        if (options.beforeStep) options.beforeStep(s);
    };
    if (target.filename().empty()) fail(target, "the path names no file", EINVAL);
    // The system calls end a path at the first NUL, so a longer name would silently reach a
    // different file.
    if (containsNul(target)) fail(target, "the path contains a NUL character", EINVAL);
    // A bare file name has no parent path; the current folder stands in, which keeps the temporary
    // beside the target, as rename cannot cross file systems.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    removeStaleTemporariesOnce(folder);
    const std::optional<mode_t> keptMode = inspectTarget(target);

    step(Step::createTemporary);
    TemporaryFile temporary(folder, target);
    // The umask trims the mode given to open but not fchmod, so the old bits are restored exactly.
    if (keptMode && ::fchmod(temporary.fd(), *keptMode) != 0)
        fail(target, "cannot set the permissions of the temporary file", errno);

    step(Step::writeContents);
    writeAll(temporary.fd(), bytes, target);

    step(Step::flushContents);
    // The contents must reach the disk before the rename; otherwise a crash could leave the
    // target's name on an incomplete file.
    if (::fsync(temporary.fd()) != 0) fail(target, "cannot flush the temporary file to disk", errno);
    if (temporary.close() != 0) fail(target, "cannot close the temporary file", errno);

    step(Step::replaceTarget);
    if (::rename(temporary.path().c_str(), target.c_str()) != 0) fail(target, "cannot replace the file", errno);
    temporary.markCommitted();
    flushFolder(folder);
}

}  // namespace Platform::Core
