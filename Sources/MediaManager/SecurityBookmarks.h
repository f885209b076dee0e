#pragma once
// SecurityBookmarks: remembers files the user chose so that a later run finds them again and can tell
// whether they are still the same files. A bookmark is the file's absolute path together with its identity
// when it was made: the device and inode it lives on and its size. Resolving a bookmark gives the path back
// and says whether it is stale: the path now names another file (another inode, device or size) or none.
//
// Linux has no per-file access grants for a program to keep: `startAccessing` grants nothing. It only
// checks that the file can be read now and keeps the path in the set of accessed files, so that callers
// written for systems with such grants pair their start and stop calls the same way.
//
// Bookmarks are kept in memory by path; `storedBookmarks` and `restoreBookmarks` hand them to and from
// whoever saves them. Any thread may call any operation: the state is guarded by one lock, held only while
// it is read or changed, never around file-system calls.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace MediaManager {

/// A bookmark that cannot be made (no regular file at the path) or read back (not bookmark data).
class BookmarkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SecurityBookmarks {
public:
    using Bookmark = std::vector<std::uint8_t>;

    struct Resolution {
        std::filesystem::path url;
        bool isStale = false;
    };

    /// Makes the bookmark of the regular file at `url` (symbolic links followed) and stores it under `url`.
    /// Throws BookmarkError and stores nothing when there is no regular file there.
    Bookmark createBookmark(const std::filesystem::path& url);
    /// The bookmark's path and whether it is stale; stores nothing. Throws BookmarkError for data that is
    /// not a bookmark.
    static Resolution inspectBookmark(const Bookmark& bookmark);
    /// The bookmark's path. When stale, makes a fresh bookmark of whatever file the path names now and
    /// stores it under the path; when the path names no file, that fails with BookmarkError.
    std::filesystem::path resolveBookmark(const Bookmark& bookmark);

    /// True when the file can be read now (then recorded as accessed); grants nothing.
    bool startAccessing(const std::filesystem::path& url);
    void stopAccessing(const std::filesystem::path& url);
    void stopAccessingAll();
    std::set<std::filesystem::path> accessedURLs() const;

    std::map<std::filesystem::path, Bookmark> storedBookmarks() const;
    /// Merges `bookmarks` into the stored ones; a path in both keeps the given bookmark.
    void restoreBookmarks(const std::map<std::filesystem::path, Bookmark>& bookmarks);
    void removeBookmark(const std::filesystem::path& url);

private:
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, Bookmark> bookmarks_;
    std::set<std::filesystem::path> accessedURLs_;
};

}  // namespace MediaManager
