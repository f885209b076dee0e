// Bundle discovery for real: the sample bundles and fixture shared objects built in the build tree are copied
// into temporary plug-in folders and loaded with the dynamic loader. Every refused bundle is checked to have run
// no code at all (its static constructor would have left a marker file).
#include "PluginKit/PluginRegistry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Core/Log.h"
#include "PluginBundles.h"
#include "Support/TempDir.h"

namespace {

using namespace PluginKit;
using namespace PluginTests;

// Keeps the order of the range it is given, so comparing its result with a list also checks the
// order in which the registry returns its processors.
std::vector<std::string> identifiers(const auto& processors) {
    std::vector<std::string> names;
    for (const auto& processor : processors) names.push_back(processor->identifier());
    return names;
}

TEST(PluginRegistryTests, DiscoversTheSampleBundles) {
    TestSupport::TempDir folder("plugins");
    // Installed in the reverse of the order expected in the report, where sample.invertEffect
    // comes first.
    installBundle(samplePluginsDir() / "TestToneGenerator.plugin", folder.path());
    installBundle(samplePluginsDir() / "InvertEffect.plugin", folder.path());
    PluginRegistry registry;
    const auto report = registry.loadPlugins(folder.path());
    EXPECT_EQ(report.loaded, (std::vector<std::string>{"sample.invertEffect", "sample.testToneGenerator"}));
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_EQ(identifiers(registry.allVideoEffects()), std::vector<std::string>{"sample.invertEffect"});
    EXPECT_EQ(identifiers(registry.allGenerators()), std::vector<std::string>{"sample.testToneGenerator"});
    EXPECT_TRUE(registry.allTransitions().empty());
    // Lookups are separate for each category: the generator is loaded, but asking for it as a
    // video effect gives null.
    EXPECT_EQ(registry.videoEffect("sample.testToneGenerator"), nullptr);
    const auto manifest = registry.manifest(PluginManifest::PluginCategory::videoEffect, "sample.invertEffect");
    // Fatal on purpose, because the next line dereferences the optional.
    ASSERT_TRUE(manifest.has_value());
    EXPECT_EQ(manifest->name, "Invert Colors");
    ASSERT_EQ(registry.videoEffect("sample.invertEffect")->parameterDescriptors().size(), 1u);
    EXPECT_EQ(registry.videoEffect("sample.invertEffect")->parameterDescriptors()[0].displayName(), "Intensity");
}

// One way to spoil a bundle. Each setup leaves exactly one entry called X.plugin in the scanned
// folder, and the second folder holds whatever must lie outside it. The test passes only if the
// reported reason contains the given text, so a bundle refused for some other cause still fails
// its case.
struct RefusalCase {
    const char* name;
    std::function<void(const fs::path& folder, const fs::path& elsewhere)> setup;
    const char* reason;  // a part of the reason reported
};

// Built on the first call and kept for the rest of the run; the setups capture nothing and work
// only on the folders handed to them.
const std::vector<RefusalCase>& refusalCases() {
    static const std::vector<RefusalCase> cases{
        {"bad manifest",
         [](const fs::path& folder, const fs::path&) { makeBundle(folder, "X", "MarkerPlugin", "{\"identifier\": "); },
         "invalid manifest"},
        {"manifest without a category",
         [](const fs::path& folder, const fs::path&) {
             // Valid JSON with everything but the category, so the refusal comes from decoding and
             // not from parsing, as in the case before.
             makeBundle(folder, "X", "MarkerPlugin", R"({"identifier": "test.marker", "name": "M", "version": "1",
                 "author": "T", "minimumHostVersion": "1", "capabilities": []})");
         },
         "invalid manifest"},
        {"newer host version required",
         [](const fs::path& folder, const fs::path&) {
             // One step in the last part is enough. The next case asks for 1.0.0 and gets past
             // this check to the capabilities.
             makeBundle(folder, "X", "MarkerPlugin", markerManifest("test.marker", "1.0.1"));
         },
         "needs host version 1.0.1"},
        {"capability not granted",
         [](const fs::path& folder, const fs::path&) {
             // The raw string keeps the inner quotation marks, so the argument is already a JSON
             // string and not a bare word.
             makeBundle(folder, "X", "MarkerPlugin", markerManifest("test.marker", "1.0.0", R"("gpuAccelerated")"));
         },
         "gpuAccelerated"},
        {"group-writable bundle folder",
         [](const fs::path& folder, const fs::path&) {
             // 0775 adds just the group's write bit to the usual 0755. Setting the mode explicitly
             // also makes the result independent of the umask.
             fs::permissions(makeBundle(folder, "X", "MarkerPlugin", markerManifest()), fs::perms(0775));
         },
         "group or world writable"},
        {"world-writable shared object",
         [](const fs::path& folder, const fs::path&) {
             // 0757 leaves the group without write access and gives it to others, so this case
             // covers the other bit, and on the file instead of the folder.
             fs::permissions(makeBundle(folder, "X", "MarkerPlugin", markerManifest()) / "X.so", fs::perms(0757));
         },
         "group or world writable"},
        {"bundle linked from outside the plug-in folder",
         [](const fs::path& folder, const fs::path& elsewhere) {
             // The bundle behind the link is complete and valid; only the place it resolves to is
             // wrong.
             fs::create_directory_symlink(makeBundle(elsewhere, "X", "MarkerPlugin", markerManifest()),
                                          folder / "X.plugin");
         },
         "leads outside"},
        {"shared object linked from outside the bundle",
         [](const fs::path& folder, const fs::path& elsewhere) {
             const auto bundle = makeBundle(folder, "X", "MarkerPlugin", markerManifest());
             // The very same file is moved and linked back, so its content cannot be the cause of
             // the refusal.
             fs::rename(bundle / "X.so", elsewhere / "X.so");
             fs::create_symlink(elsewhere / "X.so", bundle / "X.so");
         },
         "leads outside"},
        {"shared object reached through ..",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerPlugin", markerManifest());
             fs::rename(bundle / "X.so", folder / "X.so");
             // A relative link is resolved from the folder that holds it, so this one leads to
             // X.so beside the bundle. That stray file does not count as a second skipped entry,
             // since its extension is not .plugin.
             fs::create_symlink("../X.so", bundle / "X.so");
         },
         "leads outside"},
        {"shared object that is a pipe",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerPlugin", markerManifest());
             fs::remove(bundle / "X.so");
             // Opening a pipe for reading blocks until a writer appears, so a loader that opened
             // it before looking at its type would hang here. A failed assertion leaves only this
             // lambda, and the caller carries on.
             ASSERT_EQ(::mkfifo((bundle / "X.so").c_str(), 0644), 0);
         },
         "not a regular file"},
        {"manifest that is a folder",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerPlugin", markerManifest());
             fs::remove(bundle / "manifest.json");
             // The name exists but is a folder, which a mere check for existence would accept.
             fs::create_directory(bundle / "manifest.json");
         },
         "not a regular file"},
        {"no shared object",
         [](const fs::path& folder, const fs::path&) {
             fs::remove(makeBundle(folder, "X", "MarkerPlugin", markerManifest()) / "X.so");
         },
         "no shared object"},
        {"text file as shared object",
         [](const fs::path& folder, const fs::path&) {
             // The text lacks the four magic bytes that begin an ELF file, so the check fails on
             // the very start of the content.
             TestSupport::writeFile(makeBundle(folder, "X", "MarkerPlugin", markerManifest()) / "X.so", "#!/bin/sh\n");
         },
         "not an ELF file"},
        {"truncated shared object",
         [](const fs::path& folder, const fs::path&) {
             const auto library = makeBundle(folder, "X", "MarkerPlugin", markerManifest()) / "X.so";
             // 200 bytes keep the whole 64-byte ELF header, so the file still looks like ELF at
             // first. The section table that the header points to lies beyond the cut, which is
             // what the reason names.
             TestSupport::writeFile(library, TestSupport::readFile(library).substr(0, 200));
         },
         "damaged ELF section table"},
        {"missing entry point",
         [](const fs::path& folder, const fs::path&) { makeBundle(folder, "X", "MarkerNoEntry", markerManifest()); },
         "no entry point orvantaPluginBundle"},
        {"other plug-in ABI",
         [](const fs::path& folder, const fs::path&) { makeBundle(folder, "X", "MarkerOtherAbi", markerManifest()); },
         "ABI version 99"},
        {"manifest asking for a preloaded library",
         [](const fs::path& folder, const fs::path&) {
             // Position 1 is just after the opening brace, and the trailing comma joins the new
             // key to those that follow, so the manifest stays valid JSON. The reason names the
             // outer key, environment, and not the variable inside it.
             makeBundle(folder, "X", "MarkerPlugin",
                        markerManifest().insert(1, R"("environment": {"LD_PRELOAD": "/tmp/evil.so"}, )"));
         },
         "dynamic loader's environment (environment)"},
        {"manifest carrying a loader variable's assignment",
         [](const fs::path& folder, const fs::path&) {
             // Here the key is harmless and the string in the array gives it away, so values are
             // examined as well as keys; the reason quotes the whole string.
             makeBundle(folder, "X", "MarkerPlugin",
                        markerManifest().insert(1, R"("arguments": ["LD_LIBRARY_PATH=/tmp"], )"));
         },
         "dynamic loader's environment (LD_LIBRARY_PATH=/tmp)"},
        // What the shared object needs from its bundle's run path is checked like the shared object itself.
        {"needed library in a world-writable run-path folder",
         [](const fs::path& folder, const fs::path&) {
             // The helper returns the folder it filled, so the mode is set on lib while the
             // library inside keeps its own. Anyone able to write to that folder could replace the
             // library.
             fs::permissions(placeDependency(makeBundle(folder, "X", "MarkerRunPath", markerManifest()) / "lib"),
                             fs::perms(0777));
         },
         "group or world writable"},
        {"needed library in a world-writable DT_RPATH folder",
         [](const fs::path& folder, const fs::path&) {
             // Same layout with the older dynamic tag. The loader reads DT_RPATH and DT_RUNPATH
             // from different entries, so both need a case.
             fs::permissions(placeDependency(makeBundle(folder, "X", "MarkerRPath", markerManifest()) / "lib"),
                             fs::perms(0777));
         },
         "group or world writable"},
        {"run path leading out of the bundle to a world-writable folder",
         [](const fs::path& folder, const fs::path&) {
             makeBundle(folder, "X", "MarkerRunPathUp", markerManifest());
             // This folder has two faults, its place and its mode. The expected reason shows that
             // the place is reported.
             fs::permissions(placeDependency(folder / "lib"), fs::perms(0777));
         },
         "leads outside the bundle"},
        {"run path leading out of the bundle to a trusted folder",
         [](const fs::path& folder, const fs::path&) {
             makeBundle(folder, "X", "MarkerRunPathUp", markerManifest());
             // Same folder with its mode left alone: being outside the bundle is enough for a
             // refusal.
             placeDependency(folder / "lib");
         },
         "leads outside the bundle"},
        {"run-path folder linked outside the bundle",
         [](const fs::path& folder, const fs::path& elsewhere) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             // The run path reads as a folder inside the bundle; only resolving the link shows
             // that it lies elsewhere.
             fs::create_directory_symlink(placeDependency(elsewhere / "lib"), bundle / "lib");
         },
         "leads outside the bundle"},
        {"needed library linked outside the bundle",
         [](const fs::path& folder, const fs::path& elsewhere) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             fs::create_directories(bundle / "lib");
             // Set explicitly because a umask such as 002 would create the folder group-writable,
             // and the bundle would then be refused for that instead of for the link.
             fs::permissions(bundle / "lib", fs::perms(0755));
             fs::create_symlink(placeDependency(elsewhere) / "libMarkerDependency.so",
                                bundle / "lib" / "libMarkerDependency.so");
         },
         "leads outside the bundle"},
        {"group-writable needed library",
         [](const fs::path& folder, const fs::path&) {
             const auto lib = placeDependency(makeBundle(folder, "X", "MarkerRunPath", markerManifest()) / "lib");
             // Only the library's own mode is changed here, so checking the folder alone would
             // miss it.
             fs::permissions(lib / "libMarkerDependency.so", fs::perms(0664));
         },
         "group or world writable"},
        {"world-writable subfolder the loader also searches",
         [](const fs::path& folder, const fs::path&) {
             const auto lib = placeDependency(makeBundle(folder, "X", "MarkerRunPath", markerManifest()) / "lib");
             // Before a run-path folder itself, glibc tries its glibc-hwcaps subfolders for the
             // levels the processor supports. The library placed there could therefore be picked
             // ahead of the one in lib, so the subfolder must meet the same rules.
             fs::permissions(placeDependency(lib / "glibc-hwcaps" / "x86-64-v2"), fs::perms(0777));
         },
         "group or world writable"},
        {"needed library that is no shared object",
         [](const fs::path& folder, const fs::path&) {
             const auto lib = placeDependency(makeBundle(folder, "X", "MarkerRunPath", markerManifest()) / "lib");
             // Overwrites the copy just placed, so the name is found but the content is not a
             // library.
             TestSupport::writeFile(lib / "libMarkerDependency.so", "#!/bin/sh\n");
         },
         "not an ELF file"},
        {"needed library in a subfolder the loader tries first that is no shared object",
         [](const fs::path& folder, const fs::path&) {
             const auto lib = placeDependency(makeBundle(folder, "X", "MarkerRunPath", markerManifest()) / "lib");
             // The copy in lib stays intact and does not excuse this one, which the loader may
             // reach first.
             TestSupport::writeFile(placeDependency(lib / "glibc-hwcaps" / "x86-64-v2") / "libMarkerDependency.so",
                                    "#!/bin/sh\n");
         },
         "not an ELF file"},
        {"run path relative to the working folder",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             // Both texts are 11 characters long, so the string is replaced in place and the
             // offsets in the file stay valid. Without the dollar sign the entry is an ordinary
             // relative path.
             patchFile(bundle / "X.so", "$ORIGIN/lib", "ORIGIN/lib/");
         },
         "relative to the working folder"},
        {"empty run-path entry",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             // The leading colon makes an empty first entry, which the loader takes as the current
             // folder. Dropping the final b keeps the length at 11.
             patchFile(bundle / "X.so", "$ORIGIN/lib", ":$ORIGIN/li");
         },
         "names the working folder"},
        {"run path with a token other than $ORIGIN",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             // The added S makes a longer name that merely begins like the known token, so a check
             // on the prefix alone would let it pass. The length is again 11.
             patchFile(bundle / "X.so", "$ORIGIN/lib", "$ORIGINS/li");
         },
         "a token other than $ORIGIN"},
        {"library needed by path",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             // Swapping the first two letters for a dot and a slash keeps the length. The loader
             // takes a needed name with a slash in it as a path and does not search the run path
             // for it.
             patchFile(bundle / "X.so", "libMarkerDependency.so", "./bMarkerDependency.so");
         },
         "needs a library by path"},
        {"audit library requested",
         [](const fs::path& folder, const fs::path&) {
             const auto bundle = makeBundle(folder, "X", "MarkerRunPath", markerManifest());
             // Only the tag changes. The entry keeps its value, which is why the run path's text
             // turns up in the expected reason.
             setDynamicTag(bundle / "X.so", DT_RUNPATH, DT_AUDIT);
         },
         "asks the dynamic loader for more (DT_AUDIT: $ORIGIN/lib)"},
    };
    return cases;
}

TEST(PluginRegistryTests, RefusesUntrustedBundlesWithoutRunningThem) {
    for (const auto& c : refusalCases()) {
        SCOPED_TRACE(c.name);
        // A new one for each case, made before the scan, so that a mark left by one case is not
        // mistaken for the next one's.
        const CodeRunMarkers markers;
        TestSupport::TempDir folder("plugins");
        TestSupport::TempDir elsewhere("elsewhere");
        c.setup(folder.path(), elsewhere.path());
        PluginRegistry registry;
        // Must exist before the scan, since it is to catch the line logged during it.
        const Platform::Core::Log::Capture log;
        const auto report = registry.loadPlugins(folder.path());
        EXPECT_TRUE(report.loaded.empty());
        // Fatal because the next lines index the first entry. An empty list would mean that the
        // bundle was overlooked or loaded.
        ASSERT_EQ(report.skipped.size(), 1u);
        // The temporary folder may itself be reached through a link, so the expected path starts
        // from its canonical form. The last part stays X.plugin even in the case where that entry
        // is a link.
        EXPECT_EQ(report.skipped[0].path, fs::canonical(folder.path()) / "X.plugin");
        EXPECT_NE(report.skipped[0].reason.find(c.reason), std::string::npos) << report.skipped[0].reason;
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find("X.plugin"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
        EXPECT_FALSE(markers.ran("X.plugin"));
        // The needed library is checked apart from the bundle: loading it would run its own code
        // even if the plug-in were then refused.
        EXPECT_FALSE(markers.ran("MarkerDependency"));
        EXPECT_EQ(registry.videoEffect("test.marker"), nullptr);
    }
}

TEST(PluginRegistryTests, RefusesAPluginFolderOthersMayWrite) {
    const CodeRunMarkers markers;
    TestSupport::TempDir folder("plugins");
    makeBundle(folder.path(), "X", "MarkerPlugin", markerManifest());
    // The bundle inside is valid, so the folder's mode is the only cause. One entry is reported
    // for the folder as a whole.
    fs::permissions(folder.path(), fs::perms(0777));
    PluginRegistry registry;
    const auto report = registry.loadPlugins(folder.path());
    EXPECT_TRUE(report.loaded.empty());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_NE(report.skipped[0].reason.find("plug-in folder"), std::string::npos);
    EXPECT_FALSE(markers.ran("X.plugin"));
}

TEST(PluginRegistryTests, LoadsInSortedOrderAndTheFirstOfAnIdentifierWins) {
    const CodeRunMarkers markers;
    TestSupport::TempDir folder("plugins");
    // Created in reverse, so that a listing in creation order would differ from the sorted one.
    makeBundle(folder.path(), "B", "MarkerPlugin", markerManifest());
    // Both bundles carry the same default identifier, so only one of them can be registered.
    makeBundle(folder.path(), "A", "MarkerPlugin", markerManifest());
    PluginRegistry registry;
    const auto report = registry.loadPlugins(folder.path());
    EXPECT_EQ(report.loaded, std::vector<std::string>{"test.marker"});
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_EQ(report.skipped[0].path.filename(), "B.plugin");
    EXPECT_NE(report.skipped[0].reason.find("already loaded"), std::string::npos);
    EXPECT_TRUE(markers.ran("A.plugin"));
    // The duplicate is recognised before its shared object is loaded, so its code leaves no
    // marker.
    EXPECT_FALSE(markers.ran("B.plugin"));

    // A second scan of the same folder keeps the processors it has.
    const auto first = registry.videoEffect("test.marker");
    const auto again = registry.loadPlugins(folder.path());
    EXPECT_TRUE(again.loaded.empty());
    // On the second scan A counts as already loaded too, so both bundles are skipped: A against
    // itself and B as before.
    EXPECT_EQ(again.skipped.size(), 2u);
    // The same pointer as before, so whoever holds the processor from the first scan is not left
    // with a stale one.
    EXPECT_EQ(registry.videoEffect("test.marker"), first);
}

TEST(PluginRegistryTests, ConsidersOnlyVisibleEntriesWithTheExactExtension) {
    const CodeRunMarkers markers;
    TestSupport::TempDir folder("plugins");
    makeBundle(folder.path(), "A", "MarkerPlugin", markerManifest());
    makeBundle(folder.path(), ".hidden", "MarkerPlugin", markerManifest("test.hidden"));
    const auto upper = makeBundle(folder.path(), "C", "MarkerPlugin", markerManifest("test.upper"));
    // Renamed afterwards, because the helper creates the bundle with the lower-case extension. Its
    // manifest is valid, so only the letter case keeps it out.
    fs::rename(upper, folder / "C.PLUGIN");
    TestSupport::writeFile(folder / "b.txt", "not a bundle");
    PluginRegistry registry;
    const auto report = registry.loadPlugins(folder.path());
    EXPECT_EQ(report.loaded, std::vector<std::string>{"test.marker"});
    // Entries that do not qualify are passed over in silence; the skipped list is for bundles that
    // were considered and refused.
    EXPECT_TRUE(report.skipped.empty());
    EXPECT_FALSE(markers.ran(".hidden.plugin"));
    EXPECT_FALSE(markers.ran("C.PLUGIN"));
}

TEST(PluginRegistryTests, RefusesABundleWhoseCodeDisagreesWithItsManifest) {
    TestSupport::TempDir folder("plugins");
    // The manifest is valid by itself, but the identifier compiled into the fixture is another
    // one. That shows only after the library has been loaded, so this test makes no claim about
    // markers.
    makeBundle(folder.path(), "X", "MarkerPlugin", markerManifest("test.renamed"));
    PluginRegistry registry;
    const auto report = registry.loadPlugins(folder.path());
    ASSERT_EQ(report.skipped.size(), 1u);
    EXPECT_NE(report.skipped[0].reason.find("differs from its manifest.json"), std::string::npos);
    EXPECT_TRUE(registry.allVideoEffects().empty());
}

// After the refusals above (which must see the library's marker if it ever ran): a bundle that brings its own
// library in a trusted folder of its run path loads, and the loader runs that library.
TEST(PluginRegistryTests, LoadsABundleWithALibraryOfItsOwn) {
    // The order matters: the first fixture brings the dependency into the process, and only for
    // that one is its marker expected below.
    for (const char* fixture : {"MarkerRunPath", "MarkerRPath"}) {
        SCOPED_TRACE(fixture);
        const CodeRunMarkers markers;
        TestSupport::TempDir folder("plugins");
        const auto lib = placeDependency(makeBundle(folder.path(), "X", fixture, markerManifest()) / "lib");
        // A second sound copy in the subfolder must not hinder loading.
        placeDependency(lib / "glibc-hwcaps" / "x86-64-v2");
        PluginRegistry registry;
        const auto report = registry.loadPlugins(folder.path());
        // The message looks at the skipped list only if it has an entry, as it may be empty when
        // this fails.
        ASSERT_EQ(report.loaded, std::vector<std::string>{"test.marker"})
            << (report.skipped.empty() ? "" : report.skipped[0].reason);
        EXPECT_TRUE(markers.ran("X.plugin"));
        // Once loaded, the library stays: the next bundle's loader takes the one it has.
        if (std::string(fixture) == "MarkerRunPath") {
            EXPECT_TRUE(markers.ran("MarkerDependency"));
        }
    }
}

TEST(PluginRegistryTests, AFolderThatIsNotThereLoadsNothing) {
    PluginRegistry registry;
    const Platform::Core::Log::Capture log;
    const auto report = registry.loadPlugins("/nonexistent/orvanta/plug-ins");
    EXPECT_TRUE(report.loaded.empty());
    EXPECT_TRUE(report.skipped.empty());
    // A missing plug-in folder is an ordinary state and not an error, so nothing is logged either.
    EXPECT_TRUE(log.lines().empty());
}

// The least that satisfies the interface: it carries an identifier for the registry to file it
// under, and its coroutines finish without awaiting anything.
class StubEffect final : public VideoEffect {
public:
    explicit StubEffect(std::string identifier) : identifier_(std::move(identifier)) {}
    std::string identifier() const override { return identifier_; }
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const override { return {}; }
    Platform::Core::Task<> prepare(std::shared_ptr<PluginHost>) override { co_return; }
    Platform::Core::Task<> teardown() override { co_return; }
    Platform::Core::Task<> process(Platform::Imaging::ConstPixelBufferView, Platform::Imaging::PixelBufferView,
                                   const CoreMediaPlus::ParameterValues&, CoreMediaPlus::Rational,
                                   GpuCommandBuffer*) override {
        co_return;
    }
    Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> process(
        std::shared_ptr<Platform::Imaging::PixelBuffer> input, const CoreMediaPlus::ParameterValues&,
        CoreMediaPlus::Rational) override {
        // Hands back the very buffer it was given, without a copy.
        co_return input;
    }

private:
    std::string identifier_;
};

TEST(PluginRegistryTests, DirectRegistrationReplacesAndRemovalForgets) {
    PluginRegistry registry;
    const auto first = std::make_shared<StubEffect>("e");
    const auto second = std::make_shared<StubEffect>("e");
    registry.registerVideoEffect(first);
    registry.registerVideoEffect(second);
    registry.registerVideoEffect(std::make_shared<StubEffect>("a"));
    // Registering in code replaces an earlier entry of the same identifier, unlike a folder scan,
    // where the first one stays.
    EXPECT_EQ(registry.videoEffect("e"), second);
    // Registered as e, e, a and returned as a, e: sorted by identifier, with the replaced one
    // gone.
    EXPECT_EQ(identifiers(registry.allVideoEffects()), (std::vector<std::string>{"a", "e"}));
    // Removing under another category, or an unknown identifier, leaves the video effects alone,
    // so two remain.
    registry.removeTransition("e");
    registry.removeVideoEffect("missing");
    EXPECT_EQ(registry.allVideoEffects().size(), 2u);
    registry.removeVideoEffect("e");
    EXPECT_EQ(registry.videoEffect("e"), nullptr);
    EXPECT_EQ(identifiers(registry.allVideoEffects()), std::vector<std::string>{"a"});
}

}  // namespace
