// Kernel libraries loaded for real: the fixture kernel library built in the build tree, copied into temporary
// folders so that each test has its own files.
#include "PluginKit/KernelLibraryLoader.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>
#include <cstring>
#include <optional>
#include <string>

#include "PluginBundles.h"
#include "Support/TempDir.h"

namespace {

using namespace PluginKit;
using namespace PluginTests;
using Kind = KernelLibraryError::Kind;
using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelFormat;

// The build defines the fixtures folder as a macro; tests copy this file rather than load it in
// place, so they may delete it or change its mode.
fs::path kernelFixture() { return fs::path(ORVANTA_PLUGIN_FIXTURES_DIR) / "TestKernels.kernels"; }

// Runs the call and hands back its KernelLibraryError, or nothing when it succeeds. Another
// exception type passes through and fails the test.
template <class Call>
std::optional<KernelLibraryError> errorOf(Call&& call) {
    try {
        call();
        return std::nullopt;
    } catch (const KernelLibraryError& error) {
        return error;
    }
}

class KernelLibraryLoaderTests : public ::testing::Test {
protected:
    fs::path copyOfKernels(const std::string& name) {
        const fs::path file = folder_ / name;
        fs::copy_file(kernelFixture(), file);
        // The mode is set explicitly because the loader refuses files that others can write to,
        // whatever mode the build gave the fixture.
        fs::permissions(file, fs::perms(0755));
        return file;
    }

    // Declared before loader_, so it is destroyed after it and the library files outlast the
    // loader.
    TestSupport::TempDir folder_{"kernels"};
    KernelLibraryLoader loader_;
};

TEST_F(KernelLibraryLoaderTests, RunsAKernelThroughACachedPipeline) {
    loader_.loadLibrary(copyOfKernels("a.kernels"), "lib");
    const auto pipeline = loader_.computePipeline("invertKernel", "lib");
    EXPECT_EQ(loader_.computePipeline("invertKernel", "lib"), pipeline);
    EXPECT_EQ(loader_.pipelinesMade(), 1u);

    PixelBuffer input(3, 2, PixelFormat::bgra8), output(3, 2, PixelFormat::bgra8);
    const std::array<std::uint8_t, 4> pixel{10, 20, 30, 40};
    // Fills all six pixels as one run, which relies on the 12-byte rows having no padding between
    // them.
    for (int i = 0; i < 6; ++i) std::memcpy(input.data() + 4 * i, pixel.data(), 4);
    const float strength = 1.0f;
    pipeline->dispatch(input.view(), output.view(), {&strength, 1});
    // Strength 1 gives k = 255, so 10 becomes 10 + (255 - 20) * 255 / 255 = 245. Byte 3 is alpha,
    // which the kernel copies as it is.
    EXPECT_EQ(output.data()[0], 245);
    EXPECT_EQ(output.data()[3], 40);
    // The third byte of the last pixel: 30 becomes 255 - 30 = 225, which shows that the second row
    // was processed too.
    EXPECT_EQ(output.data()[4 * 5 + 2], 225);
    PixelBuffer small(2, 2, PixelFormat::bgra8);
    EXPECT_THROW(pipeline->dispatch(input.view(), small.view(), {}), std::invalid_argument);

    // A pipeline keeps its library loaded after the loader lets go of it.
    loader_.unloadAll();
    EXPECT_TRUE(loader_.loadedLibraryIdentifiers().empty());
    // This runs code inside the library, so it would crash had the library been unmapped. Without
    // parameters the kernel uses strength 1.
    pipeline->dispatch(input.view(), output.view(), {});
    EXPECT_EQ(output.data()[0], 245);
}

TEST_F(KernelLibraryLoaderTests, TheFirstLibraryUnderAnIdentifierStays) {
    const auto first = loader_.loadLibrary(copyOfKernels("a.kernels"), "lib");
    TestSupport::writeFile(folder_ / "not-a-library.kernels", "plain text");
    // The second file is never read: it would not even load.
    EXPECT_EQ(loader_.loadLibrary(folder_ / "not-a-library.kernels", "lib"), first);
    // A cached library whose file is gone stays usable.
    fs::remove(folder_ / "a.kernels");
    EXPECT_EQ(loader_.loadLibrary(folder_ / "a.kernels", "lib"), first);
    EXPECT_NO_THROW(loader_.computePipeline("invertKernel", "lib"));
}

TEST_F(KernelLibraryLoaderTests, ReportsEachFailureAndCachesNothing) {
    const fs::path good = copyOfKernels("a.kernels");
    TestSupport::writeFile(folder_ / "text.kernels", "plain text");
    const fs::path writable = copyOfKernels("w.kernels");
    // Set after copying, since copyOfKernels makes the file 0755. The contents are a good library,
    // so only the mode can cause the refusal.
    fs::permissions(writable, fs::perms(0777));
    // One good library must be present, or the lookups below would stop at the missing library
    // instead of reaching the function.
    loader_.loadLibrary(good, "lib");
    struct Case {
        const char* name;
        std::function<void()> call;
        Kind kind;
        std::string detail;
    };
    // An empty detail means only the kind is compared. A symbol lookup through a library handle
    // also searches its dependencies, so memcpy can be found there and must still be refused.
    // notAKernel is exported, but as an int, so it fails only when a pipeline is made from it.
    const std::vector<Case> cases{
        {"missing file", [&] { loader_.loadLibrary(folder_ / "missing.kernels", "x"); }, Kind::libraryNotFound,
         (folder_ / "missing.kernels").string()},
        {"not a library", [&] { loader_.loadLibrary(folder_ / "text.kernels", "x"); }, Kind::libraryLoadFailed, ""},
        {"writable by others", [&] { loader_.loadLibrary(writable, "x"); }, Kind::libraryLoadFailed, ""},
        {"a folder", [&] { loader_.loadLibrary(folder_.path(), "x"); }, Kind::libraryLoadFailed, ""},
        {"never loaded", [&] { loader_.function("invertKernel", "nope"); }, Kind::libraryNotFound, "nope"},
        {"no such function", [&] { loader_.function("missingKernel", "lib"); }, Kind::functionNotFound,
         "missingKernel"},
        {"a dependency's symbol", [&] { loader_.function("memcpy", "lib"); }, Kind::functionNotFound, "memcpy"},
        {"data, not code", [&] { loader_.computePipeline("notAKernel", "lib"); }, Kind::pipelineCreationFailed,
         "it is not a function"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto error = errorOf(c.call);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->kind(), c.kind) << error->what();
        if (!c.detail.empty()) {
            EXPECT_EQ(error->detail(), c.detail);
        }
    }
    EXPECT_EQ(loader_.loadedLibraryIdentifiers(), std::vector<std::string>{"lib"});
    // The failed attempt on notAKernel must not count as a pipeline made.
    EXPECT_EQ(loader_.pipelinesMade(), 0u);
}

TEST_F(KernelLibraryLoaderTests, UnloadingDropsOnlyThatLibrarysPipelines) {
    // One identifier is a prefix of the other, so dropping pipelines by a loose prefix match on
    // "a" would also lose those of "ab".
    loader_.loadLibrary(copyOfKernels("a.kernels"), "a");
    loader_.loadLibrary(copyOfKernels("ab.kernels"), "ab");
    loader_.computePipeline("invertKernel", "a");
    const auto kept = loader_.computePipeline("invertKernel", "ab");
    loader_.unloadLibrary("a");
    EXPECT_EQ(loader_.loadedLibraryIdentifiers(), std::vector<std::string>{"ab"});
    EXPECT_EQ(errorOf([&] { loader_.computePipeline("invertKernel", "a"); })->kind(), Kind::libraryNotFound);
    EXPECT_EQ(loader_.computePipeline("invertKernel", "ab"), kept);
}

TEST_F(KernelLibraryLoaderTests, FindsTheFirstLibraryInABundle) {
    const fs::path bundle = folder_ / "Kernels.plugin";
    fs::create_directory(bundle);
    // While the bundle holds no kernel library, the error's detail names the bundle folder.
    EXPECT_EQ(errorOf([&] { loader_.loadLibraryFromBundle(bundle, "b"); })->detail(), bundle.string());
    fs::copy_file(kernelFixture(), bundle / "b.kernels");
    // This file cannot load as a library, so the call below succeeds only if b.kernels is picked
    // ahead of it.
    TestSupport::writeFile(bundle / "c.kernels", "plain text");
    fs::permissions(bundle / "b.kernels", fs::perms(0755));
    loader_.loadLibraryFromBundle(bundle, "b");
    EXPECT_NO_THROW(loader_.computePipeline("invertKernel", "b"));
}

}  // namespace
