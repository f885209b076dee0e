#pragma once
// Internal to Platform/Media: the temporary file a movie is written to before it takes the target's
// place. Created exclusively next to the target (same folder, so the final rename is atomic), with the
// permission bits of the file it will replace. `commit` flushes it and renames it over the target; a
// file never committed is removed when the object goes away, leaving the target as it was.

#include <cstdint>
#include <filesystem>

namespace Platform::Media::Internal {

class PendingFile {
public:
    /// Throws MediaError(writingFailed) when the target is a folder or the temporary cannot be created.
    explicit PendingFile(std::filesystem::path target);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int fd() const { return fd_; }
    const std::filesystem::path& temporaryPath() const { return temporary_; }

    /// Writes all of `bytes` at the current offset; false with errno set on failure.
    bool writeAll(const std::uint8_t* bytes, std::size_t size);
    /// Flushes, closes and renames over the target. Throws MediaError(writingFailed).
    void commit();
    /// Removes the temporary file now (idempotent).
    void discard() noexcept;

private:
    std::filesystem::path target_;
    std::filesystem::path temporary_;
    int fd_ = -1;
    bool done_ = false;
};

}  // namespace Platform::Media::Internal
