/*
 * Turns a file's path and stat identity into a small JSON byte string and back, and compares the
 * recorded identity with what the path names now. Creating runs identityOf and encode, then stores
 * the bytes; inspecting runs decode and identityOf and touches no member; resolving inspects first
 * and creates again only for a stale result. The bookmark map and the set of accessed paths share
 * one mutex, taken after the stat or access call has finished.
 */
#include "MediaManager/SecurityBookmarks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

#include "Platform/Core/Json.h"

namespace MediaManager {

namespace fs = std::filesystem;
namespace Json = Platform::Core::Json;

namespace {

// Written by encode and compared exactly by decode, so changing this text makes previously saved
// bookmarks unreadable.
constexpr std::string_view bookmarkFormat = "orvanta-bookmark-1";

// Equality needs all three fields: an inode whose size went from 100 to 120 bytes no longer
// matches, while a rewrite in place that keeps the size still does.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the regular file `path` names now (links followed); nothing when it names none.
std::optional<FileIdentity> identityOf(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
                        static_cast<std::uint64_t>(status.st_size)};
}

// Unsigned identities travel as the signed 64-bit integers JSON holds, bit for bit.
std::int64_t stored(std::uint64_t value) { return static_cast<std::int64_t>(value); }
// Undoes stored without loss: 2^64 − 1 is written as −1 and comes back as 2^64 − 1.
std::uint64_t restored(std::int64_t value) { return static_cast<std::uint64_t>(value); }

SecurityBookmarks::Bookmark encode(const fs::path& path, const FileIdentity& identity) {
    Json::Value value = Json::Value::object();
    value["format"] = bookmarkFormat;
    value["path"] = Json::base64Encode(path.native());  // paths need not be UTF-8
    value["device"] = stored(identity.device);
    value["inode"] = stored(identity.inode);
    value["size"] = stored(identity.size);
    const std::string text = Json::writeCompact(value);
    return SecurityBookmarks::Bookmark(text.begin(), text.end());
}

std::pair<fs::path, FileIdentity> decode(const SecurityBookmarks::Bookmark& bookmark) {
    try {
        const Json::Value value =
            Json::parse(std::string_view(reinterpret_cast<const char*>(bookmark.data()), bookmark.size()));
        if (Json::stringAt(value, "format") != bookmarkFormat) throw BookmarkError("Not a bookmark of this editor");
        const std::optional<std::string> path = Json::base64Decode(Json::stringAt(value, "path"));
        // An embedded NUL would end the path early in c_str(), so stat would look at another file
        // than the one returned. A relative path would depend on the working directory of the
        // later run.
        if (!path || path->empty() || path->find('\0') != std::string::npos || !fs::path(*path).is_absolute())
            throw BookmarkError("The bookmark names no usable path");
        return {fs::path(*path),
                FileIdentity{restored(Json::int64At(value, "device")), restored(Json::int64At(value, "inode")),
                             restored(Json::int64At(value, "size"))}};
    } catch (const Json::DecodeError& error) {
        // Gives callers one exception type for unreadable data. The BookmarkErrors thrown above
        // are not DecodeErrors and pass this handler unchanged.
        throw BookmarkError(std::string("The bookmark cannot be read: ") + error.what());
    }
}

}  // namespace

SecurityBookmarks::Bookmark SecurityBookmarks::createBookmark(const fs::path& url) {
    std::error_code error;
    const fs::path absolute = fs::absolute(url, error);
    // A failure of fs::absolute leaves the identity empty, so it ends in the same throw as a
    // missing file.
    const std::optional<FileIdentity> identity = error ? std::nullopt : identityOf(absolute);
    if (!identity) throw BookmarkError("No file to bookmark at \"" + url.string() + "\"");
    Bookmark bookmark = encode(absolute, *identity);
    std::lock_guard lock(mutex_);
    // The key is the path as the caller gave it, while the bytes hold the absolute one: "a.mov"
    // bookmarked in /media is stored under "a.mov" and resolves to "/media/a.mov".
    bookmarks_.insert_or_assign(url, bookmark);
    return bookmark;
}

SecurityBookmarks::Resolution SecurityBookmarks::inspectBookmark(const Bookmark& bookmark) {
    const auto [path, identity] = decode(bookmark);
    const std::optional<FileIdentity> now = identityOf(path);
    return {path, !now || *now != identity};
}

fs::path SecurityBookmarks::resolveBookmark(const Bookmark& bookmark) {
    const Resolution resolution = inspectBookmark(bookmark);
    // The fresh bookmark is stored under the resolved absolute path. The caller receives only that
    // path and finds the new bytes through storedBookmarks.
    if (resolution.isStale) createBookmark(resolution.url);
    return resolution.url;
}

bool SecurityBookmarks::startAccessing(const fs::path& url) {
    if (::access(url.c_str(), R_OK) != 0) return false;
    std::lock_guard lock(mutex_);
    // A set, not a count: two starts for one path are ended by a single stop.
    accessedURLs_.insert(url);
    return true;
}

void SecurityBookmarks::stopAccessing(const fs::path& url) {
    std::lock_guard lock(mutex_);
    accessedURLs_.erase(url);
}

void SecurityBookmarks::stopAccessingAll() {
    std::lock_guard lock(mutex_);
    accessedURLs_.clear();
}

std::set<fs::path> SecurityBookmarks::accessedURLs() const {
    std::lock_guard lock(mutex_);
    return accessedURLs_;
}

std::map<fs::path, SecurityBookmarks::Bookmark> SecurityBookmarks::storedBookmarks() const {
    std::lock_guard lock(mutex_);
    return bookmarks_;
}

void SecurityBookmarks::restoreBookmarks(const std::map<fs::path, Bookmark>& bookmarks) {
    std::lock_guard lock(mutex_);
    // The bytes are taken over without decoding; data that is no bookmark is refused only when
    // inspected or resolved.
    for (const auto& [url, bookmark] : bookmarks) bookmarks_.insert_or_assign(url, bookmark);
}

void SecurityBookmarks::removeBookmark(const fs::path& url) {
    std::lock_guard lock(mutex_);
    bookmarks_.erase(url);
}

}  // namespace MediaManager
