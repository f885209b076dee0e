// The self-contained media library: imported assets with their proxy choice and the file each plays.
#include <gtest/gtest.h>

#include "MediaManager/MediaAssetManager.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/MediaError.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using MediaManager::MediaAssetManager;
using Platform::Core::syncWait;
using namespace TestSupport;
namespace fs = std::filesystem;

// Drives the media library with real tone files and checks which path it gives for playback. An
// asset has its original file, possibly a proxy, and its own choice between the two, which the
// global mode can override. The steps run in order on one manager, each building on the state the
// earlier ones left, so their order is part of the test.
TEST(MediaAssetManager, ActiveFileFollowsTheAssetsChoiceAndTheGlobalMode) {
    TempDir dir;
    const auto a = makeToneAudio(dir / "a.wav", {.seconds = 0.1});
    const auto b = makeToneAudio(dir / "b.wav", {.seconds = 0.1});
    MediaAssetManager manager;
    const auto assets = syncWait(manager.importAssets({a, b}));
    ASSERT_EQ(assets.size(), 2u);
    const auto id = assets[0].id;
    auto ids = manager.allAssetIDs();
    // Both lists are sorted because the order of the returned ids is not part of what is tested.
    std::sort(ids.begin(), ids.end());
    auto expected = std::vector{assets[0].id, assets[1].id};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ids, expected);
    EXPECT_EQ(manager.activeURL(id), a);

    struct Step {
        const char* name;
        std::function<void()> change;
        fs::path expected;
    };
    // This file is never created: the manager has to accept and return the path without finding it
    // on disk.
    const fs::path proxy = dir / "a_proxy.mov";
    const Step steps[] = {
        {"proxy chosen, none set", [&] { manager.useProxy(id); }, a},
        {"proxy set", [&] { manager.setProxyURL(proxy, id); }, proxy},
        {"original chosen", [&] { manager.useOriginal(id); }, a},
        {"global mode overrides the asset", [&] { manager.setGlobalProxyMode(true); }, proxy},
    };
    // The last step runs while "original chosen" is still in force, which is what shows the global
    // mode winning.
    for (const Step& step : steps) {
        step.change();
        EXPECT_EQ(manager.activeURL(id), step.expected) << step.name;
    }
    EXPECT_EQ(manager.activeURL(assets[1].id), b);  // no proxy: the original whatever the mode
    EXPECT_TRUE(manager.hasProxy(id));
    manager.removeAsset(id);
    EXPECT_FALSE(manager.activeURL(id));
    EXPECT_FALSE(manager.importedAsset(id));
}

TEST(MediaAssetManager, UnknownIdsAndFailedImportsRecordNothing) {
    TempDir dir;
    MediaAssetManager manager;
    const auto stranger = Platform::Core::Uuid::random();
    // Neither call may create an entry for an id that was never imported.
    manager.setProxyURL(dir / "p.mov", stranger);
    manager.useProxy(stranger);
    EXPECT_FALSE(manager.hasProxy(stranger));
    EXPECT_FALSE(manager.activeURL(stranger));
    const auto good = makeToneAudio(dir / "good.wav", {.seconds = 0.1});
    EXPECT_THROW(syncWait(manager.importAssets({good, dir / "missing.wav"})), Platform::Media::MediaError);
    // The good file came first in the list, yet it must not stay behind when a later one fails.
    EXPECT_TRUE(manager.allAssetIDs().empty());
}

}  // namespace
