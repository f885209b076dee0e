// Bookmarks of user-chosen files: the same file is not stale, a replaced or moved one is; bookmark data is
// checked when read back; access bookkeeping grants nothing.
#include <gtest/gtest.h>

#include "MediaManager/SecurityBookmarks.h"
#include "Support/TempDir.h"

namespace {

using MediaManager::BookmarkError;
using MediaManager::SecurityBookmarks;
using namespace TestSupport;
namespace fs = std::filesystem;

TEST(SecurityBookmarks, StalenessTable) {
    struct Case {
        const char* name;
        // Runs between making the bookmark and inspecting it, so it stands for whatever happened
        // to the file in the meantime.
        std::function<void(const fs::path& file)> change;
        bool stale;
    };
    const Case cases[] = {
        {"same file", [](const fs::path&) {}, false},
        {"same file, renamed away and back",
         [](const fs::path& f) {
             // A rename within one directory keeps the file itself, so once the name is back
             // nothing the bookmark describes has changed.
             fs::rename(f, f.string() + ".tmp");
             fs::rename(f.string() + ".tmp", f);
         },
         false},
        {"replaced by another file at the same path",
         [](const fs::path& f) {
             // The replacement is written beside the original while that still exists, so the two
             // are distinct files, and the rename then puts it over the old path. Its text is also
             // longer, 25 bytes against 11. Writing into the existing file would not have replaced
             // it.
             const fs::path other = f.parent_path() / "other.mov";
             writeFile(other, "another recording, longer");
             fs::rename(other, f);
         },
         true},
        {"moved away", [](const fs::path& f) { fs::rename(f, f.parent_path() / "moved.mov"); }, true},
        {"deleted", [](const fs::path& f) { fs::remove(f); }, true},
        {"a folder now at the path",
         [](const fs::path& f) {
             // The file has to go first, because a directory cannot be created at a path that a
             // file occupies.
             fs::remove(f);
             fs::create_directory(f);
         },
         true},
    };
    for (const Case& c : cases) {
        // Each row gets its own directory, since the changes leave moved files and folders behind.
        TempDir dir;
        const fs::path file = dir / "clip.mov";
        writeFile(file, "a recording");
        SecurityBookmarks bookmarks;
        const auto bookmark = bookmarks.createBookmark(file);
        c.change(file);
        const auto resolution = SecurityBookmarks::inspectBookmark(bookmark);
        // The path comes back for stale bookmarks too, even when nothing exists there any more:
        // inspecting reports staleness and does not throw for it.
        EXPECT_EQ(resolution.url, fs::absolute(file)) << c.name;
        EXPECT_EQ(resolution.isStale, c.stale) << c.name;
    }
}

TEST(SecurityBookmarks, ResolvingAStaleBookmarkRefreshesItOrFails) {
    TempDir dir;
    const fs::path file = dir / "clip.mov";
    writeFile(file, "first");
    SecurityBookmarks bookmarks;
    const auto bookmark = bookmarks.createBookmark(file);
    EXPECT_EQ(bookmarks.resolveBookmark(bookmark), file);
    writeFile(dir / "new.mov", "second, longer");
    fs::rename(dir / "new.mov", file);
    // Resolving succeeds because some file is at the path, and it puts a new bookmark in the store
    // under the same key. The old bookmark value held by the caller stays stale.
    EXPECT_EQ(bookmarks.resolveBookmark(bookmark), file);
    const auto refreshed = bookmarks.storedBookmarks().at(file);
    EXPECT_NE(refreshed, bookmark);
    EXPECT_FALSE(SecurityBookmarks::inspectBookmark(refreshed).isStale);
    fs::remove(file);
    // With no file at the path there is nothing to refresh from, so resolving throws where
    // inspecting would only report a stale bookmark.
    EXPECT_THROW(bookmarks.resolveBookmark(refreshed), BookmarkError);
    EXPECT_EQ(bookmarks.storedBookmarks().at(file), refreshed);  // a failure stores nothing
}

TEST(SecurityBookmarks, RefusesWhatIsNotABookmarkOrNotAFile) {
    TempDir dir;
    SecurityBookmarks bookmarks;
    EXPECT_THROW(bookmarks.createBookmark(dir / "missing.mov"), BookmarkError);
    // An existing directory is refused just like a missing file, and neither attempt leaves an
    // entry in the store.
    EXPECT_THROW(bookmarks.createBookmark(dir.path()), BookmarkError);
    EXPECT_TRUE(bookmarks.storedBookmarks().empty());
    // The rows get gradually closer to the real form: no content, no JSON, no fields, a foreign
    // format name, and finally two that carry the expected name and the same numbers and differ
    // only in the path.
    const std::vector<std::string> garbage = {
        "",
        "not json",
        "{}",
        R"({"format":"other"})",
        R"({"format":"orvanta-bookmark-1","path":"!!","device":1,"inode":2,"size":3})",
        R"({"format":"orvanta-bookmark-1","path":"cmVs","device":1,"inode":2,"size":3})"};
    for (const auto& text : garbage)
        EXPECT_THROW(SecurityBookmarks::inspectBookmark(SecurityBookmarks::Bookmark(text.begin(), text.end())),
                     BookmarkError)
            << text;
}

TEST(SecurityBookmarks, StoredBookmarksAndAccessBookkeeping) {
    TempDir dir;
    const fs::path file = dir / "clip.mov";
    writeFile(file, "a recording");
    SecurityBookmarks bookmarks;
    bookmarks.createBookmark(file);
    // Three bytes that are no valid bookmark: restoring takes them as they are, and they would be
    // refused only when read back. For the file bookmarked above they replace the stored entry.
    const SecurityBookmarks::Bookmark restored = {1, 2, 3};
    bookmarks.restoreBookmarks({{file, restored}, {"/other.mov", restored}});
    EXPECT_EQ(bookmarks.storedBookmarks().at(file), restored);
    EXPECT_EQ(bookmarks.storedBookmarks().size(), 2u);
    bookmarks.removeBookmark("/other.mov");
    EXPECT_EQ(bookmarks.storedBookmarks().size(), 1u);

    // A missing file gives false and leaves no entry in the accessed set.
    EXPECT_FALSE(bookmarks.startAccessing(dir / "missing.mov"));
    EXPECT_TRUE(bookmarks.accessedURLs().empty());
    // Stopping an access that was never started has to pass quietly.
    bookmarks.stopAccessing(dir / "never-started.mov");
    EXPECT_TRUE(bookmarks.startAccessing(file));
    EXPECT_EQ(bookmarks.accessedURLs(), (std::set<fs::path>{file}));
    bookmarks.stopAccessingAll();
    EXPECT_TRUE(bookmarks.accessedURLs().empty());
}

}  // namespace
