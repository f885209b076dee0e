// Finding moved media again: exact name before base name, folder by folder, regular files only, never
// outside the searched folders, and several candidates decided by what is known of the missing file.
#include <gtest/gtest.h>

#include "MediaManager/MediaRelinker.h"
#include "Platform/Core/Task.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using MediaManager::MediaFingerprint;
using MediaManager::MediaRelinker;
using Platform::Core::syncWait;
using namespace TestSupport;
namespace fs = std::filesystem;

// Builds small folder trees and checks which file the relinker picks for a path that has gone
// missing. The helper creates the parent folders and writes filler bytes, so only a file's name,
// place and size matter, and the one case that depends on duration writes real audio instead. Each
// table row gets its own temporary root, where its files are arranged before the search folders
// are joined to that root and searched in the given order. A final test relinks a list of paths in
// one call.
void touch(const fs::path& file, std::size_t bytes = 4) {
    fs::create_directories(file.parent_path());
    writeFile(file, std::string(bytes, 'x'));
}

TEST(MediaRelinker, SearchTable) {
    // Rows are filled by position, so a new field in the middle would shift the values of every
    // row. An empty `found` means the search must return nothing.
    struct Case {
        const char* name;
        std::function<void(const fs::path& root)> arrange;  // `root` holds the folders "A", "B" and "outside"
        std::vector<std::string> folders;                   // searched, relative to root
        std::string missing = "/old/place/clip.mov";
        MediaFingerprint expected{};
        std::optional<std::string> found;  // relative to root
    };
    const std::vector<Case> cases = {
        {"moved into a sub-folder",
         [](const fs::path& r) { touch(r / "A/deep/er/clip.mov"); },
         {"A"},
         "/old/place/clip.mov",
         {},
         "A/deep/er/clip.mov"},
        {"exact name before base name",
         [](const fs::path& r) {
             // The base-name match lies first in path order, so a search that stopped at its first
             // hit would wrongly return the .mp4.
             touch(r / "A/a/clip.mp4");
             touch(r / "A/b/clip.mov");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         "A/b/clip.mov"},
        {"first folder's base name before second folder's exact name",
         [](const fs::path& r) {
             // The order of the folders outweighs the quality of the match: A is searched for both
             // kinds of name before B is looked at.
             touch(r / "A/clip.mp4");
             touch(r / "B/clip.mov");
         },
         {"A", "B"},
         "/old/place/clip.mov",
         {},
         "A/clip.mp4"},
        {"names compare case-sensitively",
         [](const fs::path& r) { touch(r / "A/clip.MOV"); },
         {"A"},
         "/old/place/clip.mov",
         {},
         "A/clip.MOV"},
        {"a folder named like the file is not returned",
         [](const fs::path& r) {
             // One folder has the full name and the other the base name, so both kinds of match
             // have to insist on a file.
             fs::create_directories(r / "A/clip.mov");
             fs::create_directories(r / "A/clip");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         std::nullopt},
        {"a folder named like the file is passed over for the file",
         [](const fs::path& r) {
             // The folder sorts before the file, so meeting it must not end the search.
             fs::create_directories(r / "A/a/clip.mov");
             touch(r / "A/z/clip.mov");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         "A/z/clip.mov"},
        {"a link to a file outside is not followed",
         [](const fs::path& r) {
             // The name matches exactly, so only the location of the link's target can rule it
             // out.
             touch(r / "outside/clip.mov");
             fs::create_directories(r / "A");
             fs::create_symlink(r / "outside/clip.mov", r / "A/clip.mov");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         std::nullopt},
        {"a link to a folder outside is not entered",
         [](const fs::path& r) {
             touch(r / "outside/clip.mov");
             // The link's parent has to exist first, or creating the link would throw.
             fs::create_directories(r / "A");
             fs::create_directory_symlink(r / "outside", r / "A/elsewhere");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         std::nullopt},
        {"a link to a file inside counts",
         [](const fs::path& r) {
             // The target has another name, so the match is made on the link's own name, and the
             // link's path is what comes back.
             touch(r / "A/store/take1.mov");
             fs::create_symlink(r / "A/store/take1.mov", r / "A/clip.mov");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         "A/clip.mov"},
        {"hidden files and folders are passed over",
         [](const fs::path& r) {
             touch(r / "A/.clip.mov");
             // This file's own name matches, so only the hidden folder above it excludes it.
             touch(r / "A/.cache/clip.mov");
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         std::nullopt},
        {"a missing folder is skipped",
         [](const fs::path& r) { touch(r / "B/clip.mov"); },
         {"nowhere", "B"},
         "/old/place/clip.mov",
         {},
         "B/clip.mov"},
        {"no folders, nothing",
         [](const fs::path& r) { touch(r / "A/clip.mov"); },
         {},
         "/old/place/clip.mov",
         {},
         std::nullopt},
        {"several of one name: path order without more to go on",
         [](const fs::path& r) {
             // The later path is created first, so creation order cannot pass for path order. The
             // sizes differ, but no expected size is given to use them.
             touch(r / "A/y/clip.mov", 20);
             touch(r / "A/x/clip.mov", 10);
         },
         {"A"},
         "/old/place/clip.mov",
         {},
         "A/x/clip.mov"},
        {"several of one name: the one of the expected size",
         [](const fs::path& r) {
             // The file of the expected size comes second in path order, so falling back to path
             // order would give the wrong one.
             touch(r / "A/x/clip.mov", 10);
             touch(r / "A/y/clip.mov", 20);
         },
         {"A"},
         "/old/place/clip.mov",
         MediaFingerprint{20, std::nullopt},
         "A/y/clip.mov"},
        {"several of one name: the one of the expected duration",
         [](const fs::path& r) {
             fs::create_directories(r / "A/x");
             fs::create_directories(r / "A/y");
             // The duration has to be read from the file, so filler bytes would not do here.
             makeToneAudio(r / "A/x/clip.wav", {.seconds = 0.5});
             makeToneAudio(r / "A/y/clip.wav", {.seconds = 1.0});
         },
         {"A"},
         "/old/place/clip.wav",
         MediaFingerprint{std::nullopt, CoreMediaPlus::Rational(1, 1)},
         "A/y/clip.wav"},
    };
    for (const Case& c : cases) {
        TempDir root;
        c.arrange(root.path());
        std::vector<fs::path> folders;
        // A folder such as "nowhere" is joined like the others but never created.
        for (const auto& folder : c.folders) folders.push_back(root / folder);
        const auto found = syncWait(MediaRelinker().relink(c.missing, folders, c.expected));
        if (c.found) EXPECT_EQ(found, root / *c.found) << c.name;
        else EXPECT_EQ(found, std::nullopt) << c.name;
    }
}

TEST(MediaRelinker, RelinkAllListsOnlyWhatItFound) {
    TempDir root;
    touch(root / "A/one.mov");
    // The first path is listed twice but fills one map key, and the path without a match is left
    // out instead of being mapped to an empty path.
    const auto found =
        syncWait(MediaRelinker().relinkAll({"/old/one.mov", "/old/two.mov", "/old/one.mov"}, root / "A"));
    EXPECT_EQ(found, (std::map<fs::path, fs::path>{{"/old/one.mov", root / "A/one.mov"}}));
}

}  // namespace
