// A processor of each video kind written against the protocols as a plug-in author would, run on this CPU
// host: the GPU forms receive the host's image buffers and no command buffer.
#include "PluginKit/AudioEffect.h"
#include "PluginKit/PluginBundle.h"
#include "PluginKit/VideoEffect.h"
#include "PluginKit/VideoGenerator.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace PluginKit;
using CoreMediaPlus::LogLevel;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
using Platform::Core::syncWait;
using Platform::Core::Task;
using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelFormat;

// Implements a small video effect, its bundle and a host that stores log lines, then drives them
// through the same calls a real host makes. The bundle creates the effect as a generic node;
// prepare hands it the host, process works with or without one, and teardown lets the host go. The
// buffer-returning process allocates the output and delegates to the view-based one, so both forms
// share one pixel loop. A last test checks how an audio buffer handles its channels and frame
// length.
class RecordingHost final : public PluginHost {
public:
    void log(LogLevel, const std::string& message, const std::string& plugin) override {
        messages.push_back(plugin + ": " + message);
    }
    void parameterChanged(const std::string&, const CoreMediaPlus::ParameterValue&, const std::string&) override {}
    std::vector<std::string> messages;
};

/// Inverts the colour bytes of rgba8 pictures; logs each frame through its host when it has one.
class InvertEffect final : public VideoEffect {
public:
    std::string identifier() const override { return "sample.invertEffect"; }
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const override { return {}; }
    Task<> prepare(std::shared_ptr<PluginHost> host) override {
        host_ = std::move(host);
        co_return;
    }
    Task<> teardown() override {
        // Dropping the reference also stops the logging: process tests host_ before each log call,
        // so frames after teardown run silently.
        host_.reset();
        co_return;
    }
    Task<> process(Platform::Imaging::ConstPixelBufferView input, Platform::Imaging::PixelBufferView output,
                   const ParameterValues&, Rational, GpuCommandBuffer* commandBuffer) override {
        sawCommandBuffer = commandBuffer != nullptr;
        // x counts bytes, not pixels, so it runs to four times the width. Every fourth byte (x % 4
        // == 3) is alpha and is copied as it is; a colour byte of 10 becomes 245.
        for (int y = 0; y < input.height; ++y)
            for (int x = 0; x < input.width * 4; ++x)
                output.row(y)[x] = x % 4 == 3 ? input.row(y)[x] : static_cast<std::uint8_t>(255 - input.row(y)[x]);
        if (host_) host_->log(LogLevel::debug, "inverted", identifier());
        co_return;
    }
    Task<std::shared_ptr<PixelBuffer>> process(std::shared_ptr<PixelBuffer> input, const ParameterValues& parameters,
                                               Rational time) override {
        // The pixel loop assumes four one-byte channels, so a picture in another format is handed
        // back as the same object instead of a copy.
        if (input->format() != PixelFormat::rgba8) co_return input;
        auto output = std::make_shared<PixelBuffer>(input->width(), input->height(), PixelFormat::rgba8);
        // The views do not own their pixels. The input and output pointers stay in this
        // coroutine's frame while the inner call is awaited, which keeps both pictures alive until
        // it has finished.
        co_await process(std::as_const(*input).view(), output->view(), parameters, time, nullptr);
        co_return output;
    }
    // Starts as true so that the test's check for false proves process ran and was given a null
    // command buffer.
    bool sawCommandBuffer = true;

private:
    std::shared_ptr<PluginHost> host_;
};

class InvertBundle final : public PluginBundle {
public:
    const PluginManifest& manifest() const override { return manifest_; }
    std::shared_ptr<ProcessingNode> createProcessingNode() override { return std::make_shared<InvertEffect>(); }

private:
    // The identifier is written here and again in InvertEffect::identifier(); the test requires
    // the two to be equal.
    PluginManifest manifest_{
        "sample.invertEffect", "Invert", "1.0.0", "Orvanta", PluginManifest::PluginCategory::videoEffect, "1.0.0", {}};
};

std::shared_ptr<PixelBuffer> onePixel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    auto buffer = std::make_shared<PixelBuffer>(1, 1, PixelFormat::rgba8);
    const std::uint8_t bytes[] = {r, g, b, a};
    std::copy(std::begin(bytes), std::end(bytes), buffer->data());
    return buffer;
}

TEST(ProcessorProtocolTests, AVideoEffectRunsOnCpuBuffersWithoutACommandBuffer) {
    InvertBundle bundle;
    auto node = bundle.createProcessingNode();
    auto* effect = dynamic_cast<InvertEffect*>(node.get());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(node->identifier(), bundle.manifest().identifier);

    auto host = std::make_shared<RecordingHost>();
    const auto input = onePixel(10, 20, 30, 255);
    // Before prepare there is no host to log to, and processing still works.
    auto before = syncWait(effect->process(input, {}, Rational(0, 1)));
    syncWait(node->prepare(host));
    auto during = syncWait(effect->process(input, {}, Rational(1, 24)));
    syncWait(node->teardown());
    // The third frame still has to be processed, but it must add nothing to the host's messages.
    syncWait(effect->process(input, {}, Rational(2, 24)));

    // Both results must be new buffers holding the inverse: 10, 20, 30 become 245, 235, 225, and
    // alpha stays 255.
    for (const auto& result : {before, during}) {
        ASSERT_NE(result, input);
        EXPECT_EQ(std::vector<std::uint8_t>(result->data(), result->data() + 4),
                  (std::vector<std::uint8_t>{245, 235, 225, 255}));
    }
    EXPECT_FALSE(effect->sawCommandBuffer);
    // One message for three frames: only the call between prepare and teardown had a host.
    EXPECT_EQ(host->messages, std::vector<std::string>{"sample.invertEffect: inverted"});

    // A buffer it cannot handle comes back as the same object.
    const auto other = std::make_shared<PixelBuffer>(1, 1, PixelFormat::rgbaFloat);
    EXPECT_EQ(syncWait(effect->process(other, {}, Rational(0, 1))), other);
}

TEST(ProcessorProtocolTests, AudioBuffersAreSharedAndPlanar) {
    auto buffer = std::make_shared<AudioPCMBuffer>(48000.0, 2, 8);
    EXPECT_EQ(buffer->frameLength(), 8u);
    buffer->channel(1)[7] = 0.5f;
    // A length beyond the 8 frames the buffer was made with must not enlarge it.
    buffer->setFrameLength(100);
    EXPECT_EQ(buffer->frameLength(), 8u);
    // Shortening the buffer shortens the span each channel hands out, so channel(1) now ends
    // before the sample written at index 7.
    buffer->setFrameLength(4);
    EXPECT_EQ(buffer->channel(1).size(), 4u);
    // Channel 0 still reads as silence, untouched by the write to channel 1.
    EXPECT_EQ(buffer->channel(0)[3], 0.0f);
    EXPECT_THROW(buffer->channel(2), std::out_of_range);
}

}  // namespace
