// The proxy registry: which file plays for an original, by the switch, the mappings and the generating state.
#include <gtest/gtest.h>

#include "MediaManager/ProxyManager.h"

namespace {

using MediaManager::ProxyClipStatus;
using MediaManager::ProxyManager;
namespace fs = std::filesystem;

// The tests create no file at either path, so the registry is exercised on path values alone.
const fs::path original = "/media/clip.mov";
const fs::path proxy = "/proxies/clip_proxy.mov";

TEST(ProxyManager, ResolutionAndStatusFollowTheSwitchAndTheMappings) {
    struct Case {
        const char* name;
        bool useProxy;
        bool mapped;
        bool generating;
        fs::path resolved;
        ProxyClipStatus status;
    };
    // Resolution and status are separate answers. In the fifth row the generating mark decides the
    // status while the mapped proxy still plays, and in the last row the status is generating
    // although only the original can play.
    const Case cases[] = {
        {"nothing known", false, false, false, original, ProxyClipStatus::original},
        {"switch on, no proxy", true, false, false, original, ProxyClipStatus::original},
        {"mapped, switch off", false, true, false, original, ProxyClipStatus::original},
        {"mapped, switch on", true, true, false, proxy, ProxyClipStatus::proxy},
        {"mapped and generating", true, true, true, proxy, ProxyClipStatus::generating},
        {"generating only", true, false, true, original, ProxyClipStatus::generating},
    };
    for (const Case& c : cases) {
        // A fresh manager for each row keeps a mapping or mark from one row out of the next.
        ProxyManager manager;
        manager.setUseProxy(c.useProxy);
        if (c.mapped) manager.registerProxy(original, proxy);
        if (c.generating) manager.markGenerating(original);
        EXPECT_EQ(manager.resolveURL(original), c.resolved) << c.name;
        EXPECT_EQ(manager.status(original), c.status) << c.name;
        // The mapping is reported whatever the switch says: the third row expects true here
        // although it resolves to the original.
        EXPECT_EQ(manager.hasProxy(original), c.mapped) << c.name;
    }
}

TEST(ProxyManager, RegisteringReplacesEndsGeneratingAndClearingKeepsTheSwitch) {
    ProxyManager manager;
    EXPECT_FALSE(manager.useProxy());
    manager.setUseProxy(true);
    manager.markGenerating(original);
    // This first registration has to end the generating mark set just above, and the second has to
    // overwrite its path, which leaves one entry in the map instead of two.
    manager.registerProxy(original, "/proxies/first.mov");
    manager.registerProxy(original, proxy);
    EXPECT_EQ(manager.status(original), ProxyClipStatus::proxy);
    EXPECT_EQ(manager.allMappings(), (std::map<fs::path, fs::path>{{original, proxy}}));
    // Another spelling of the file is another key.
    EXPECT_EQ(manager.resolveURL("/media/./clip.mov"), fs::path("/media/./clip.mov"));

    manager.markGenerating(original);
    manager.clearGenerating(original);
    EXPECT_EQ(manager.status(original), ProxyClipStatus::proxy);  // a failed generation keeps the mapping

    manager.removeProxy(original);
    EXPECT_FALSE(manager.hasProxy(original));
    // Puts a mapping back so that clearAll has both kinds of state to drop. The mark goes on a
    // path without a mapping, so its status can return to original only if the mark itself is
    // gone.
    manager.registerProxy(original, proxy);
    manager.markGenerating("/media/other.mov");
    manager.clearAll();
    EXPECT_TRUE(manager.allMappings().empty());
    EXPECT_EQ(manager.status("/media/other.mov"), ProxyClipStatus::original);
    EXPECT_TRUE(manager.useProxy());
}

}  // namespace
