/*
 * Reads a regular file into a string, testing the kind of file first by path and again on the open
 * descriptor. The size reported by fstat serves for an early refusal and to reserve room, but the
 * loop reads on to the end of the file and applies the limit itself, because the file can grow in
 * the meantime. Failures end in a FileError with the path and an error code.
 */
#include "Platform/Core/RegularFile.h"
#include "Platform/Core/HugePages.h"
#include "Platform/Core/TemporaryFiles.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace Platform::Core {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const fs::path& path, const std::string& cause, int error) {
    std::error_code code(error, std::system_category());
    throw FileError("Cannot read \"" + path.string() + "\": " + cause + " (" + code.message() + ").", path, code);
}

// Closes the file on every way out, including when fail throws. It cannot be copied, as two owners
// would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

void requireRegular(const struct stat& info, const fs::path& path) {
    if (S_ISDIR(info.st_mode)) fail(path, "it is a folder", EISDIR);
    if (!S_ISREG(info.st_mode)) fail(path, "it is not a regular file", EINVAL);
}

}  // namespace

std::string readRegularFile(const fs::path& path, std::size_t maxBytes) {
    // Checked before opening, because opening a pipe or a device can block or have effects.
    struct stat info {};
    // The system calls stop at the first NUL, so such a path would silently name a different file.
    if (containsNul(path)) fail(path, "the path contains a NUL character", EINVAL);
    if (::stat(path.c_str(), &info) != 0) fail(path, "cannot find the file", errno);
    requireRegular(info, path);

    // O_NONBLOCK guards against the path being swapped for a pipe between the check and the open;
    // the check is repeated on what was actually opened.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0) fail(path, "cannot open the file", errno);
    if (::fstat(file.get(), &info) != 0) fail(path, "cannot inspect the file", errno);
    requireRegular(info, path);
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) fail(path, "it is larger than the allowed size", EFBIG);

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    adviseHugePages(bytes.data(), bytes.capacity());
    char buffer[65536];
    while (true) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            // A signal came before any data was read, so the read can simply be repeated.
            if (errno == EINTR) continue;
            fail(path, "cannot read the file", errno);
        }
        if (count == 0) break;
        // Tested before appending, so the result never exceeds the limit: with a limit of 10, 8
        // bytes held and 3 read are refused, while 2 read would pass.
        if (bytes.size() + static_cast<std::size_t>(count) > maxBytes)
            fail(path, "it is larger than the allowed size", EFBIG);
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

}  // namespace Platform::Core
