/*
 * Carries a movie's bytes into a temporary file and puts it in the target's place with one rename.
 * The constructor checks the target and opens the temporary, writes go through its descriptor, and
 * commit or discard ends its life. Two fields track the state: a descriptor of -1 needs no
 * closing, and done_ means the temporary name needs no unlinking.
 */
#include "Platform/Media/Internal/PendingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Core/TemporaryFiles.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/MediaError.h"

namespace Platform::Media::Internal {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& target, const std::string& cause, int error) {
    throw MediaError(MediaError::Kind::writingFailed,
                     "Cannot write " + quoted(target) + ": " + cause + " (" + std::strerror(error) + ").", target);
}

}  // namespace

PendingFile::PendingFile(fs::path target) : target_(std::move(target)) {
    if (target_.filename().empty()) fail(target_, "the path names no file", EINVAL);
    if (Core::containsNul(target_)) fail(target_, "the path contains a NUL character", EINVAL);
    struct stat existing {};
    const bool replaces = ::stat(target_.c_str(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode)) fail(target_, "it is a folder", EISDIR);
    if (replaces && !S_ISREG(existing.st_mode)) fail(target_, "it is not a regular file", EINVAL);

    // A bare name such as movie.mov has no parent path and belongs to the current folder.
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    Core::removeStaleTemporariesOnce(folder);
    temporary_ = Core::temporaryPathIn(folder);
    fd_ = ::open(temporary_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) fail(target_, "cannot create a temporary file in " + quoted(folder), errno);
    // The umask filters the mode given to open, so the old file's bits are set afterwards.
    if (replaces) ::fchmod(fd_, existing.st_mode & 07777);
}

PendingFile::~PendingFile() { discard(); }

bool PendingFile::writeAll(const std::uint8_t* bytes, std::size_t size) {
    // write may take fewer bytes than asked, so the loop goes on with the rest.
    while (size > 0) {
        const ssize_t written = ::write(fd_, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

void PendingFile::commit() {
    if (done_) fail(target_, "the file was already finished or abandoned", EINVAL);
    // The data is flushed before the rename, or a crash could leave the target's name on
    // incomplete contents.
    if (::fsync(fd_) != 0) fail(target_, "cannot flush the temporary file", errno);
    const int closed = ::close(fd_);
    // Cleared before the result is checked, so discard does not close the descriptor a second
    // time.
    fd_ = -1;
    if (closed != 0) fail(target_, "cannot close the temporary file", errno);
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(target_, "cannot move the temporary file into place", errno);
    done_ = true;
    const fs::path folder = target_.has_parent_path() ? target_.parent_path() : fs::path(".");
    // Flushing the folder makes the rename itself durable.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);  // best effort: the file is in place already
        ::close(folderFd);
    }
}

void PendingFile::discard() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!done_) {
        ::unlink(temporary_.c_str());
        done_ = true;
    }
}

}  // namespace Platform::Media::Internal
