// The host side of running plug-ins: the host service's handlers, the buffer pool, and rendering frames through a
// loaded effect — steady rendering reuses pooled buffers, and a plug-in that throws leaves the frame unchanged.
#include "PluginKit/PluginEffectRenderer.h"
#include "PluginKit/PluginHostService.h"
#include "PluginKit/PluginRegistry.h"
#include "PluginKit/TexturePool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "PluginBundles.h"
#include "Support/TempDir.h"

namespace {

using namespace PluginKit;
using namespace PluginTests;
using CoreMediaPlus::LogLevel;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelFormat;

TEST(TexturePoolTests, HandsOutTheLastReturnedBufferOfExactlyThatKey) {
    TexturePool pool;
    const auto a = pool.checkout(8, 4, PixelFormat::bgra8);
    const auto b = pool.checkout(8, 4, PixelFormat::bgra8);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.allocationCount(), 2u);
    // Returned in the order a, b, so the checkouts below must give b first and then a.
    pool.checkin(a);
    pool.checkin(b);
    EXPECT_EQ(pool.checkout(8, 4, PixelFormat::rgba8)->format(), PixelFormat::rgba8);  // another key: new
    EXPECT_NE(pool.checkout(8, 5, PixelFormat::bgra8), nullptr);
    EXPECT_EQ(pool.checkout(8, 4, PixelFormat::bgra8), b);
    EXPECT_EQ(pool.checkout(8, 4, PixelFormat::bgra8), a);
    // Two at the start, one for rgba8 and one for height 5; reusing b and a adds none.
    EXPECT_EQ(pool.allocationCount(), 4u);
    // A zero or negative size gives null instead of an empty buffer.
    EXPECT_EQ(pool.checkout(0, 4, PixelFormat::bgra8), nullptr);
    EXPECT_EQ(pool.checkout(-1, -1, PixelFormat::bgra8), nullptr);

    pool.checkin(a);
    pool.drain();
    EXPECT_EQ(pool.idleCount(), 0u);
    // The test still holds a, so a new buffer cannot happen to get the same address and the
    // comparison is reliable.
    EXPECT_NE(pool.checkout(8, 4, PixelFormat::bgra8), a);  // made anew
}

// With allocation off, an empty pool answers null, and a buffer made elsewhere can be checked in
// and out without counting as an allocation.
TEST(TexturePoolTests, APoolThatDoesNotAllocateOnlyHandsBackWhatItWasGiven) {
    TexturePool pool(false);
    EXPECT_EQ(pool.checkout(4, 4, PixelFormat::bgra8), nullptr);
    const auto buffer = std::make_shared<PixelBuffer>(4, 4, PixelFormat::bgra8);
    pool.checkin(buffer);
    EXPECT_EQ(pool.checkout(4, 4, PixelFormat::bgra8), buffer);
    EXPECT_EQ(pool.allocationCount(), 0u);
}

TEST(PluginHostServiceTests, ForwardsLogsAndParameterReportsUnchanged) {
    std::vector<std::string> seen;
    PluginHostService host(
        [&](LogLevel level, const std::string& message, const std::string& plugin) {
            seen.push_back(std::to_string(int(level)) + " " + message + " " + plugin);
        },
        [&](const std::string& name, const ParameterValue& value, const std::string& plugin) {
            seen.push_back(name + "=" + std::to_string(value.getIf<ParameterValue::Float>()->value) + " " + plugin);
        });
    host.log(LogLevel::warning, "careful", "p.one");
    host.parameterChanged("gain", ParameterValue::ofFloat(0.5), "p.two");
    // The level is recorded as its number, 2 for warning, and std::to_string prints a float with
    // six decimals.
    EXPECT_EQ(seen, (std::vector<std::string>{"2 careful p.one", "gain=0.500000 p.two"}));
    EXPECT_EQ(host.makeCommandBuffer(), nullptr);
    EXPECT_NE(host.texturePool().checkout(2, 2, PixelFormat::bgra8), nullptr);
}

// Loads a sample effect and a throwing one into a real registry, and collects the messages the
// host logs at error level. A frame goes from the renderer through the effect into a buffer from
// the host's pool, so tests can watch both errors_ and the pool's counters.
class EffectRenderingTests : public ::testing::Test {
protected:
    void SetUp() override {
        installBundle(samplePluginsDir() / "InvertEffect.plugin", folder_.path());
        makeBundle(folder_.path(), "Throwing", "ThrowingEffect", markerManifest("test.throwing"));
        const auto report = registry_.loadPlugins(folder_.path());
        // A fatal failure here keeps the test body from running, so the tests can count on both
        // effects being registered.
        ASSERT_EQ(report.loaded.size(), 2u);
        host_ = std::make_shared<PluginHostService>(
            [this](LogLevel level, const std::string& message, const std::string&) {
                if (level == LogLevel::error) errors_.push_back(message);
            },
            nullptr);
    }

    // Every byte gets the same value, alpha included, so checking one byte tells whether the frame
    // was changed.
    static std::shared_ptr<PixelBuffer> frame(std::uint8_t value) {
        auto buffer = std::make_shared<PixelBuffer>(320, 180, PixelFormat::bgra8);
        std::memset(buffer->data(), value, buffer->byteCount());
        return buffer;
    }

    TestSupport::TempDir folder_{"plugins"};
    PluginRegistry registry_;
    std::shared_ptr<PluginHostService> host_;
    std::vector<std::string> errors_;
};

TEST_F(EffectRenderingTests, SteadyRenderingAllocatesNoBufferAfterTheFirstFew) {
    PluginEffectRenderer renderer(registry_.videoEffect("sample.invertEffect"), host_);
    const auto input = frame(10);
    std::uint64_t allocatedAfterWarmUp = 0;
    for (int i = 0; i < 1000; ++i) {
        // The viewer shows a frame while the next one renders: two are out at once.
        const auto shown = renderer.render(input, {}, Rational(i, 30));
        const auto next = renderer.render(input, {}, Rational(i + 1, 30));
        // The result must be a separate buffer, as the same input is rendered again in each round.
        ASSERT_NE(shown, input);
        ASSERT_EQ(next->data()[0], 245);
        // Both buffers go back before the next round. Without this the pool would have to allocate
        // two more each time.
        renderer.recycle(shown);
        renderer.recycle(next);
        // Taken after the third round. At most two buffers are out at once, so the count must stay
        // at two or below, and the remaining 997 rounds must not raise it.
        if (i == 2) allocatedAfterWarmUp = host_->texturePool().allocationCount();
    }
    EXPECT_LE(allocatedAfterWarmUp, 2u);
    EXPECT_EQ(host_->texturePool().allocationCount(), allocatedAfterWarmUp);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(EffectRenderingTests, AnEffectThatThrowsLeavesTheFrameUnchangedAndIsReported) {
    PluginEffectRenderer renderer(registry_.videoEffect("test.throwing"), host_);
    const auto input = frame(10);
    const auto output = renderer.render(input, {}, Rational(3, 30));
    // Compares pointers: on failure the renderer hands back the input itself, not a copy.
    EXPECT_EQ(output, input);
    // The effect writes 0x5a to its output before throwing, so a 10 here shows that it was not
    // given the input's memory to write to.
    EXPECT_EQ(input->data()[0], 10);
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("test.throwing"), std::string::npos);
    EXPECT_NE(errors_[0].find("the effect broke"), std::string::npos);
    // The message names the time of the failed frame in lowest terms: 3/30 is 1/10.
    EXPECT_NE(errors_[0].find("1/10"), std::string::npos);
    // The buffer it scribbled on went back to the pool and is handed out again, not shown.
    EXPECT_EQ(host_->texturePool().idleCount(), 1u);
}

}  // namespace
