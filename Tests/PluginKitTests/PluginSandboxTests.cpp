// The plug-in policy: manifests against the host's version and grants, and file access compared on canonical
// paths, with real folders and symbolic links.
#include "PluginKit/PluginSandbox.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/TempDir.h"

namespace {

using namespace PluginKit;
using Capability = PluginManifest::PluginCapability;
using SandboxKind = SandboxError::Kind;
namespace fs = std::filesystem;

// Takes only the fields the policy tests vary; the category and the plug-in's own version are
// fixed.
PluginManifest manifest(std::string identifier, std::string name, std::string minimumHostVersion,
                        std::set<Capability> capabilities = {}) {
    return {std::move(identifier),
            std::move(name),
            "1.0.0",
            "Tests",
            PluginManifest::PluginCategory::videoEffect,
            std::move(minimumHostVersion),
            std::move(capabilities)};
}

// Turns the thrown error into a value, so that one table can hold accepted and refused manifests.
// An exception of another type passes through and fails the test.
std::optional<SandboxError> validationError(const PluginSandbox& sandbox, const PluginManifest& manifest) {
    try {
        sandbox.validate(manifest);
        return std::nullopt;
    } catch (const SandboxError& error) {
        return error;
    }
}

TEST(PluginSandboxTests, ValidatesManifestsInOrder) {
    const PluginSandbox sandbox("1.0", {Capability::realTimeCapable}, {}, {});
    struct Case {
        PluginManifest manifest;
        std::optional<SandboxKind> kind;
        std::string detail;
    };
    // Several rows break more than one rule to show which is reported first. The first has no
    // identifier, no name and too new a version, and the identifier wins. Version 1.0.1 with an
    // ungranted capability reports the version. A name of one blank passes, as only emptiness is
    // refused.
    const std::vector<Case> cases{
        {manifest("", "", "9"), SandboxKind::invalidManifest, "Plugin identifier must not be empty"},
        {manifest("a", "", "1"), SandboxKind::invalidManifest, "Plugin name must not be empty"},
        {manifest("a", " ", "1"), std::nullopt, ""},
        {manifest("a", "A", "1.0.0"), std::nullopt, ""},
        {manifest("a", "A", "0.9"), std::nullopt, ""},
        {manifest("a", "A", "1.0.1"), SandboxKind::hostVersionMismatch, "1.0.1"},
        {manifest("a", "A", "1.0.1", {Capability::keyframeable}), SandboxKind::hostVersionMismatch, "1.0.1"},
        {manifest("a", "A", "1", {Capability::keyframeable}), SandboxKind::missingCapability, "keyframeable"},
        {manifest("a", "A", "1", {Capability::realTimeCapable}), std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.manifest.identifier + " " + c.manifest.name + " " + c.manifest.minimumHostVersion);
        const auto error = validationError(sandbox, c.manifest);
        // Fatal, so that below, once an error is present, the expected kind is known to have a
        // value.
        ASSERT_EQ(error.has_value(), c.kind.has_value());
        if (!error) continue;
        EXPECT_EQ(error->kind(), *c.kind);
        EXPECT_EQ(error->detail(), c.detail);
        EXPECT_EQ(error->plugin(), c.manifest.identifier);
        if (*c.kind == SandboxKind::hostVersionMismatch) {
            EXPECT_EQ(error->current(), "1.0");
        }
        if (*c.kind == SandboxKind::missingCapability) {
            // Fixed here because keyframeable is the only ungranted capability that the table
            // uses.
            EXPECT_EQ(error->capability(), Capability::keyframeable);
        }
    }
}

TEST(PluginSandboxTests, ComparesDottedVersions) {
    struct Case {
        const char* current;
        const char* required;
        bool compatible;
    };
    // Parts are compared as numbers, so 1.10 is above 1.9, and a shorter version counts as padded
    // with zeros. Parts that are not numbers are dropped, not read as zero: 1.beta.3 acts as 1.3,
    // which satisfies 1.3 but not 1.4, while 1.0.3 would fail both. An empty version equals 0.
    for (const auto& c : std::vector<Case>{{"1.0", "1.0.0", true},
                                           {"1.0", "0.9", true},
                                           {"1.0", "1.0.1", false},
                                           {"1.x", "1", true},
                                           {"2", "1.9.9", true},
                                           {"1..2", "1.2", true},
                                           {"1.beta.3", "1.3", true},
                                           {"1.beta.3", "1.4", false},
                                           {"1.10", "1.9", true},
                                           {"", "0", true},
                                           {"", "0.0.1", false}}) {
        EXPECT_EQ(PluginSandbox::isCompatible(c.current, c.required), c.compatible)
            << c.current << " vs " << c.required;
    }
}

TEST(PluginSandboxTests, GpuNeedsDeclarationAndGrant) {
    const auto gpu = manifest("a", "A", "1", {Capability::gpuAccelerated});
    const auto plain = manifest("a", "A", "1");
    EXPECT_TRUE(PluginSandbox("1", {Capability::gpuAccelerated}, {}, {}).canUseGPU(gpu));
    EXPECT_FALSE(PluginSandbox("1", {}, {}, {}).canUseGPU(gpu));
    // The grant alone is not enough: a plug-in that does not declare the capability may not use
    // it.
    EXPECT_FALSE(PluginSandbox("1", {Capability::gpuAccelerated}, {}, {}).canUseGPU(plain));
    // This host renders on the CPU: discovery grants everything else.
    EXPECT_FALSE(PluginSandbox::hostDefault().canUseGPU(gpu));
    EXPECT_TRUE(PluginSandbox::hostDefault().grantedCapabilities().contains(Capability::keyframeable));
}

// Real folders: Media (allowed), MediaOther, Notes, a link inside Media to Notes, and a link to Media itself.
class SandboxPathTests : public ::testing::Test {
protected:
    void SetUp() override {
        // MediaOther begins with the same letters as Media, so comparing paths as plain text would
        // wrongly count it as inside.
        for (const char* name : {"Media", "MediaOther", "Notes"}) fs::create_directory(root_ / name);
        TestSupport::writeFile(root_ / "Media" / "clip.mov", "x");
        TestSupport::writeFile(root_ / "Notes" / "secret.txt", "x");
        fs::create_directory_symlink(root_ / "Notes", root_ / "Media" / "notes-link");
        fs::create_directory_symlink(root_ / "Media", root_.path() / "media-link");
    }

    // Gives the kind of refusal, or nothing if access is allowed, and checks on the way that the
    // error names the plug-in passed in.
    std::optional<SandboxKind> readError(const PluginSandbox& sandbox, const fs::path& path) const {
        try {
            sandbox.validateReadAccess(path, "p");
            return std::nullopt;
        } catch (const SandboxError& error) {
            EXPECT_EQ(error.plugin(), "p");
            return error.kind();
        }
    }

    // GoogleTest makes a new fixture object for each test, so every test gets its own folder tree.
    TestSupport::TempDir root_{"sandbox"};
};

TEST_F(SandboxPathTests, ReadAccessComparesCanonicalPaths) {
    const fs::path root = root_.path();
    const PluginSandbox sandbox("1", {}, {root / "Media"}, {});
    // The allowed entry is a link written with a trailing slash; neither may change what it
    // covers.
    const PluginSandbox viaLink("1", {}, {root / "media-link/"}, {});
    struct Case {
        fs::path path;
        std::optional<SandboxKind> expected;
    };
    // Links are followed before the dots after them: notes-link/.. is the parent of Notes, not
    // Media, so clip.mov is sought beside Media and denied. Dots that form a whole part are
    // resolved and judged by where they lead, whereas a..b, a name that merely contains two dots,
    // is refused as traversal.
    const std::vector<Case> cases{
        {root / "Media" / "clip.mov", std::nullopt},
        {root / "Media", std::nullopt},
        {root / "Media/", std::nullopt},
        {root / "Media" / "new" / "file.txt", std::nullopt},  // not there yet: still inside
        {root / "MediaOther" / "x", SandboxKind::accessDenied},
        {root / "Media" / ".." / "Notes", SandboxKind::accessDenied},
        {root / "Media" / ".." / "Notes" / "secret.txt", SandboxKind::accessDenied},
        {root / "Media" / "notes-link" / "secret.txt", SandboxKind::accessDenied},  // a link out of the allowed folder
        {root / "Media" / "notes-link" / ".." / "clip.mov",
         SandboxKind::accessDenied},  // ".." after the link: Notes/..
        {root / "media-link" / "clip.mov", std::nullopt},
        {root / "Media" / "a..b", SandboxKind::pathTraversal},
        {root / "Media" / "missing" / ".." / ".." / "Notes", SandboxKind::accessDenied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(readError(sandbox, c.path), c.expected);
    }
    // An allowed entry that is itself a link allows what it leads to, and nothing beside it.
    EXPECT_EQ(readError(viaLink, root / "Media" / "clip.mov"), std::nullopt);
    EXPECT_EQ(readError(viaLink, root / "Notes" / "secret.txt"), SandboxKind::accessDenied);
}

TEST_F(SandboxPathTests, WriteAccessUsesItsOwnList) {
    const fs::path root = root_.path();
    // Media is on the read list only, which must give no right to write there.
    const PluginSandbox readOnly("1", {}, {root / "Media"}, {});
    try {
        readOnly.validateWriteAccess(root / "Media" / "clip.mov", "p");
        FAIL() << "an empty write list allows nothing";
    } catch (const SandboxError& error) {
        EXPECT_EQ(error.kind(), SandboxKind::accessDenied);
        // The error reports the resolved path, so the expected one is built on the canonical root
        // in case the temporary folder is reached through a link.
        EXPECT_EQ(error.detail(), (fs::canonical(root) / "Media" / "clip.mov").string());
    }
    const PluginSandbox writable("1", {}, {}, {root / "Notes"});
    // The path is written through Media but ends in Notes, which is on the list: a link can lead
    // into an allowed folder as well as out of one.
    EXPECT_NO_THROW(writable.validateWriteAccess(root / "Media" / "notes-link" / "secret.txt", "p"));
    EXPECT_THROW(writable.validateWriteAccess(root / "Media" / "clip.mov", "p"), SandboxError);
    // The root folder already ends in a slash. Adding another before comparing would give a prefix
    // that no path has, so this entry needs its own check.
    const PluginSandbox everything("1", {}, {}, {"/"});
    EXPECT_NO_THROW(everything.validateWriteAccess(root / "Media" / "clip.mov", "p"));
}

}  // namespace
