// The plug-in facade through the real engine: the sample bundles discovered from a plug-in folder, direct
// registration and removal, and the one-call kernel library load.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "EngineFixture.h"
#include "OrvantaAPI/Facades/PluginAPI.h"
#include "PluginKit/KernelLibraryLoader.h"
#include "Support/TempDir.h"

using namespace OrvantaAPITesting;
namespace fs = std::filesystem;

namespace {

using PluginAPITest = EngineTest;

// Copies a bundle built in the build tree into `folder`, writable by nobody but its owner.
void installBundle(const fs::path& bundle, const fs::path& folder) {
    const fs::path target = folder / bundle.filename();
    fs::copy(bundle, target, fs::copy_options::recursive);
    for (const auto& entry : fs::recursive_directory_iterator(target))
        fs::permissions(entry.path(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
}

}  // namespace

TEST_F(PluginAPITest, DiscoversTheSampleBundlesThroughTheEngine) {
    auto& plugins = engine->plugins();
    EXPECT_TRUE(plugins.allVideoEffects().empty());
    EXPECT_TRUE(plugins.discover("/nonexistent/orvanta-plug-ins").loaded.empty());

    TestSupport::TempDir folder("plugins");
    for (const char* name : {"InvertEffect.plugin", "TestToneGenerator.plugin"})
        installBundle(fs::path(ORVANTA_SAMPLE_PLUGINS_DIR) / name, folder.path());
    const auto report = plugins.discover(folder.path());
    EXPECT_TRUE(report.skipped.empty());
    ASSERT_EQ(plugins.allVideoEffects().size(), 1u);
    const auto generator = plugins.generator("sample.testToneGenerator");
    ASSERT_NE(generator, nullptr);
    const auto frame =
        Platform::Core::syncWait(generator->generate({}, CoreMediaPlus::Rational(1, 6), PluginKit::PixelSize{16, 9}));
    EXPECT_EQ(frame->data()[1], 255);  // yellow: green and red full, blue none
    EXPECT_EQ(frame->data()[0], 0);

    plugins.removeGenerator("sample.testToneGenerator");
    EXPECT_EQ(plugins.generator("sample.testToneGenerator"), nullptr);
    // Removed from the registry, the loaded code stays: a processor still held keeps working.
    EXPECT_EQ(Platform::Core::syncWait(generator->generate({}, {}, PluginKit::PixelSize{1, 1}))->data()[2], 255);
}

TEST_F(PluginAPITest, ForwardsRegistrationToTheRegistryItWasGiven) {
    auto registry = std::make_shared<PluginKit::PluginRegistry>();
    OrvantaAPI::PluginAPI plugins(registry);
    TestSupport::TempDir folder("plugins");
    installBundle(fs::path(ORVANTA_SAMPLE_PLUGINS_DIR) / "TestToneGenerator.plugin", folder.path());
    OrvantaAPI::PluginAPI loader;
    loader.discover(folder.path());
    plugins.registerGenerator(loader.generator("sample.testToneGenerator"));
    EXPECT_EQ(registry->generator("sample.testToneGenerator"), loader.generator("sample.testToneGenerator"));
    EXPECT_EQ(plugins.allGenerators().size(), 1u);
    plugins.removeTransition("sample.testToneGenerator");
    EXPECT_EQ(plugins.allGenerators().size(), 1u);
}

TEST_F(PluginAPITest, LoadsAKernelLibraryOnlyToProveItLoads) {
    TestSupport::TempDir folder("kernels");
    const fs::path library = folder / "k.kernels";
    fs::copy_file(fs::path(ORVANTA_PLUGIN_FIXTURES_DIR) / "TestKernels.kernels", library);
    fs::permissions(library, fs::perms(0755));
    EXPECT_NO_THROW(engine->plugins().loadKernelLibrary(library, "k"));
    // Nothing is cached between calls: a file that is gone now fails under the same identifier.
    fs::remove(library);
    try {
        engine->plugins().loadKernelLibrary(library, "k");
        FAIL() << "the library is gone";
    } catch (const PluginKit::KernelLibraryError& error) {
        EXPECT_EQ(error.kind(), PluginKit::KernelLibraryError::Kind::libraryNotFound);
        EXPECT_EQ(error.detail(), library.string());
    }
}
