// The sample bundles as a host uses them: discovered from a plug-in folder, then run on real frames.
#include "PluginKit/PluginHostService.h"
#include "PluginKit/PluginRegistry.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

#include "PluginBundles.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace PluginKit;
using namespace PluginTests;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
using Platform::Core::syncWait;
using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelFormat;
using Pixel = std::array<std::uint8_t, 4>;

// Installs the two sample bundles into a temporary folder, loads them through one registry, and
// checks the pixels and log lines they produce. The folder and the registry are built once and
// shared by all tests of the suite, which fetch the effect or the generator by identifier. Small
// one-colour pictures give exact expected values, and a frame rendered by ffmpeg repeats the
// inversion on varied content. The last test passes the host's own buffers as views and follows
// the effect through prepare, process and teardown.
class SamplePluginTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = new TestSupport::TempDir("sample-plugins");
        installBundle(samplePluginsDir() / "InvertEffect.plugin", folder_->path());
        installBundle(samplePluginsDir() / "TestToneGenerator.plugin", folder_->path());
        registry_ = new PluginRegistry();
        // Both bundles must load here, since the tests use what the registry returns without
        // checking it for null.
        ASSERT_EQ(registry_->loadPlugins(folder_->path()).loaded.size(), 2u);
    }
    static void TearDownTestSuite() {
        // Reverse of the set-up order: the registry goes first, while the folder its bundles were
        // loaded from still exists.
        delete registry_;
        delete folder_;
    }

    static std::shared_ptr<VideoEffect> invert() { return registry_->videoEffect("sample.invertEffect"); }
    static std::shared_ptr<VideoGenerator> tone() { return registry_->generator("sample.testToneGenerator"); }

    static inline TestSupport::TempDir* folder_ = nullptr;
    static inline PluginRegistry* registry_ = nullptr;
};

// Writes four bytes per pixel, so the format must be a four-byte one; the pixel's bytes are stored
// in the order given, whatever channels the format assigns to them. Rows are addressed through
// bytesPerRow because a row may be longer than its pixels.
std::shared_ptr<PixelBuffer> filled(int width, int height, Pixel pixel, PixelFormat format = PixelFormat::bgra8) {
    auto buffer = std::make_shared<PixelBuffer>(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memcpy(buffer->data() + y * buffer->bytesPerRow() + 4 * x, pixel.data(), 4);
    return buffer;
}

// Reads four raw bytes without checking bounds or format, so x and y must lie inside a picture
// with four-byte pixels.
Pixel pixelAt(const PixelBuffer& buffer, int x, int y) {
    Pixel pixel;
    std::memcpy(pixel.data(), buffer.data() + y * buffer.bytesPerRow() + 4 * x, 4);
    return pixel;
}

bool allPixelsAre(const PixelBuffer& buffer, Pixel expected) {
    for (int y = 0; y < buffer.height(); ++y)
        for (int x = 0; x < buffer.width(); ++x)
            if (pixelAt(buffer, x, y) != expected) return false;
    return true;
}

// An empty list gives empty parameters, which is how the tests ask a plug-in for its defaults.
ParameterValues floats(std::vector<std::pair<std::string, double>> values) {
    ParameterValues parameters;
    for (const auto& [name, value] : values) parameters.set(name, ParameterValue::ofFloat(value));
    return parameters;
}

TEST_F(SamplePluginTests, InvertMovesColourTowardItsInverse) {
    struct Case {
        std::vector<std::pair<std::string, double>> parameters;
        Pixel input;
        Pixel expected;
    };
    // Intensity is limited to 0...1 and turned into k = intensity * 255, truncated, so 0.5 gives
    // 127. A channel then becomes in + (255 - 2 * in) * k / 255. For 10 that is 10 + 235 * 127 /
    // 255 = 10 + 117 = 127. For 200 the product is negative and the division truncates towards
    // zero: 200 - 72 = 128. Alpha is kept throughout.
    const std::vector<Case> cases{
        {{{"intensity", 1.0}}, {10, 20, 30, 128}, {245, 235, 225, 128}},
        {{}, {10, 20, 30, 128}, {245, 235, 225, 128}},  // missing: full strength
        {{{"intensity", 2.0}}, {10, 20, 30, 128}, {245, 235, 225, 128}},
        {{{"intensity", 0.5}}, {10, 20, 30, 128}, {127, 127, 127, 128}},  // k = 127
        {{{"intensity", 0.5}}, {200, 0, 255, 7}, {128, 127, 128, 7}},
        {{{"intensity", 0.0}}, {10, 20, 30, 128}, {10, 20, 30, 128}},
        {{{"intensity", -1.0}}, {10, 20, 30, 128}, {10, 20, 30, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters.empty() ? std::string("no intensity") : std::to_string(c.parameters[0].second));
        const auto input = filled(5, 3, c.input);
        const auto output = syncWait(invert()->process(input, floats(c.parameters), Rational(1, 30)));
        // A new buffer is expected even at intensity 0, where the pixels do not change.
        ASSERT_NE(output, input);
        EXPECT_TRUE(allPixelsAre(*output, c.expected));
        EXPECT_TRUE(allPixelsAre(*input, c.input)) << "the input is not written";
    }
}

// One frame of ffmpeg's testsrc2 (colour bars, gradients, text) as 8-bit BGRA.
std::shared_ptr<PixelBuffer> realFrame(const fs::path& folder) {
    constexpr int width = 320, height = 180;
    const fs::path raw = folder / "frame.bgra";
    const std::string bytes = TestSupport::rawFrameOfSource("testsrc2=s=320x180:r=25", "bgra", raw);
    // A full frame is 320 * 180 * 4 = 230400 bytes. The row copies below read exactly that many,
    // so a shorter output must stop here.
    if (bytes.size() != std::size_t(width) * height * 4) throw std::runtime_error("short frame");
    auto frame = std::make_shared<PixelBuffer>(width, height, PixelFormat::bgra8);
    // The raw frame has its rows packed without gaps, while the buffer may pad them, so each row
    // is copied to its own start.
    for (int y = 0; y < height; ++y)
        std::memcpy(frame->data() + y * frame->bytesPerRow(), bytes.data() + std::size_t(y) * width * 4, width * 4);
    return frame;
}

TEST_F(SamplePluginTests, InvertOnARealFrameIsOneMinusColourAndBlendsAtHalfStrength) {
    TestSupport::TempDir folder("frame");
    const auto frame = realFrame(folder.path());
    const auto full = syncWait(invert()->process(frame, floats({{"intensity", 1.0}}), Rational(0, 1)));
    const auto half = syncWait(invert()->process(frame, floats({{"intensity", 0.5}}), Rational(0, 1)));
    int distinctColours = 0;
    for (int y = 0; y < frame->height(); ++y)
        for (int x = 0; x < frame->width(); ++x) {
            const Pixel in = pixelAt(*frame, x, y), inverted = pixelAt(*full, x, y), blended = pixelAt(*half, x, y);
            // Adds one where a pixel differs from its left neighbour. Testing x > 0 first keeps
            // pixelAt from being asked for column -1.
            distinctColours += x > 0 && in != pixelAt(*frame, x - 1, y);
            for (int c = 0; c < 3; ++c) {
                ASSERT_EQ(inverted[c], 255 - in[c]) << x << "," << y;
                // Half way between the colour and its inverse (k = 127 of 255, truncated).
                ASSERT_EQ(blended[c], in[c] + ((255 - 2 * in[c]) * 127) / 255) << x << "," << y;
                // At half strength every colour lands near the middle: 0 gives 127 and 255 gives
                // 128.
                ASSERT_LE(std::abs(blended[c] - 127), 1);
            }
            ASSERT_EQ(inverted[3], in[3]);
            ASSERT_EQ(blended[3], in[3]);
        }
    // A frame of one flat colour would pass the loop above while testing a single value, so many
    // changes of colour are required.
    EXPECT_GT(distinctColours, 1000) << "the frame has real content";
}

TEST_F(SamplePluginTests, InvertPassesOtherFormatsThrough) {
    const auto single = std::make_shared<PixelBuffer>(4, 4, PixelFormat::r8);
    // The effect must return the very same object for a one-byte format, and a null picture must
    // come back as null instead of being dereferenced.
    EXPECT_EQ(syncWait(invert()->process(single, {}, Rational(0, 1))), single);
    EXPECT_EQ(syncWait(invert()->process(std::shared_ptr<PixelBuffer>(), {}, Rational(0, 1))), nullptr);
}

TEST_F(SamplePluginTests, ToneCyclesThroughTheHues) {
    struct Case {
        std::vector<std::pair<std::string, double>> parameters;
        Rational time;
        Pixel expected;  // BGRA
    };
    // The hue is time * speed in turns, with speed and brightness both 1 when they are not given.
    // Only the fraction of a turn counts, so 3/2 seconds looks like 1/2, cyan. One sixth of a
    // second at speed 1 is yellow, and 1/3 at speed 2 is 2/3 of a turn, blue. Brightness 0.5 gives
    // 127.5, truncated to 127. The negative time pins down the white that a hue below zero
    // produces.
    const std::vector<Case> cases{
        {{}, Rational(0, 1), {0, 0, 255, 255}},                  // red
        {{{"speed", 1.0}}, Rational(1, 6), {0, 255, 255, 255}},  // yellow
        {{}, Rational(1, 3), {0, 255, 0, 255}},                  // green
        {{}, Rational(1, 2), {255, 255, 0, 255}},                // cyan
        {{}, Rational(2, 3), {255, 0, 0, 255}},                  // blue
        {{{"speed", 2.0}}, Rational(1, 3), {255, 0, 0, 255}},    // twice as fast
        {{}, Rational(3, 2), {255, 255, 0, 255}},                // one turn later
        {{{"brightness", 0.0}}, Rational(1, 6), {0, 0, 0, 255}},
        {{{"brightness", 0.5}}, Rational(0, 1), {0, 0, 127, 255}},
        {{}, Rational(0, 0), {0, 0, 255, 255}},       // 0/0 counts as 0 seconds
        {{}, Rational(-1, 2), {255, 255, 255, 255}},  // a negative hue
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time.description());
        const auto frame = syncWait(tone()->generate(floats(c.parameters), c.time, PixelSize{6, 4}));
        ASSERT_EQ(frame->width(), 6);
        ASSERT_EQ(frame->height(), 4);
        ASSERT_EQ(frame->format(), PixelFormat::bgra8);
        EXPECT_TRUE(allPixelsAre(*frame, c.expected))
            << int(pixelAt(*frame, 0, 0)[0]) << "," << int(pixelAt(*frame, 0, 0)[1]) << ","
            << int(pixelAt(*frame, 0, 0)[2]);
    }
}

TEST_F(SamplePluginTests, ToneFallsBackToOnePixelForSizesItCannotMake) {
    // One unusable side replaces the whole size: 0 x 10 gives 1 x 1, not 1 x 10.
    for (const auto size : {PixelSize{0, 10}, PixelSize{-3, 4}}) {
        const auto frame = syncWait(tone()->generate({}, Rational(0, 1), size));
        ASSERT_EQ(frame->width(), 1);
        ASSERT_EQ(frame->height(), 1);
    }
}

TEST_F(SamplePluginTests, IntoImageFormsWorkOnTheHostsBuffersAndLog) {
    struct Line {
        CoreMediaPlus::LogLevel level;
        std::string message, plugin;
    };
    // The log callback holds its own share of the list, so the list lives as long as the host that
    // may still call it.
    auto lines = std::make_shared<std::vector<Line>>();
    const auto host = std::make_shared<PluginHostService>(
        [lines](CoreMediaPlus::LogLevel level, const std::string& message, const std::string& plugin) {
            lines->push_back({level, message, plugin});
        },
        nullptr);
    // The node is kept in a variable because prepare, process and teardown have to reach the same
    // object for its host to be remembered.
    const auto effect = invert();
    syncWait(effect->prepare(host));
    const auto input = filled(3, 2, {10, 20, 30, 40});
    PixelBuffer output(3, 2, PixelFormat::bgra8);
    syncWait(effect->process(input->view(), output.view(), {}, Rational(1, 30), nullptr));
    EXPECT_TRUE(allPixelsAre(output, {245, 235, 225, 40}));
    syncWait(effect->teardown());
    // Once torn down it has no host to log to.
    syncWait(effect->process(input->view(), output.view(), {}, Rational(2, 30), nullptr));
    // Four calls, three lines: the process call after teardown logs nothing. The assertion also
    // protects the indexing below.
    ASSERT_EQ(lines->size(), 3u);
    EXPECT_EQ((*lines)[0].message, "InvertEffect prepared");
    EXPECT_EQ((*lines)[0].level, CoreMediaPlus::LogLevel::info);
    // The frame's time appears in the message, which ties the line to the first process call and
    // not to the one at 2/30.
    EXPECT_EQ((*lines)[1].message, "Metal process called at 1/30");
    EXPECT_EQ((*lines)[1].level, CoreMediaPlus::LogLevel::debug);
    EXPECT_EQ((*lines)[2].message, "InvertEffect torn down");
    EXPECT_EQ((*lines)[2].plugin, "sample.invertEffect");

    PixelBuffer rgba(2, 2, PixelFormat::rgba8);
    // The generator follows the channel order of the buffer it is given. Time 0 is red, which is
    // {0, 0, 255, 255} in the BGRA frames above and {255, 0, 0, 255} here.
    syncWait(tone()->generate(rgba.view(), {}, Rational(0, 1), nullptr));
    EXPECT_TRUE(allPixelsAre(rgba, {255, 0, 0, 255}));  // red in RGBA order
}

}  // namespace
