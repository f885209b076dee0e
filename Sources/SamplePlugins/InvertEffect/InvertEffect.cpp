/*
 * Inverts the colours of four-byte pixels by an adjustable amount and leaves alpha as it is. One
 * process overload writes into views the caller supplies, the other returns a new buffer; both
 * read the amount through strength and do the work in invert. The host is held from prepare to
 * teardown and serves only for logging, so processing also works without one.
 */
#include "InvertEffect/InvertEffect.h"

#include "PluginKit/PluginEntryPoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <new>

namespace SamplePlugins {

using CoreMediaPlus::LogLevel;
using Platform::Imaging::ConstPixelBufferView;
using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelBufferView;
using Platform::Imaging::PixelFormat;

namespace {

// Both formats keep alpha in the fourth byte, so invert can treat the first three alike whatever
// their order.
bool isPackedFourByte(PixelFormat format) { return format == PixelFormat::bgra8 || format == PixelFormat::rgba8; }

// intensity × 255, truncated; a missing or non-number intensity counts as 1.
int strength(const CoreMediaPlus::ParameterValues& parameters) {
    double intensity = parameters.floatValue("intensity", 1.0);
    // Must precede the clamp, which lets NaN through; converting NaN to int is undefined.
    if (std::isnan(intensity)) intensity = 1.0;
    // An intensity of 0.5 gives 127.5, truncated to 127; values outside 0 to 1 are clamped first.
    return static_cast<int>(std::clamp(intensity, 0.0, 1.0) * 255.0);
}

// Each colour byte v becomes v + (255 − 2v) × k / 255 (integer division), looked up per byte.
void invert(ConstPixelBufferView input, PixelBufferView output, int k) {
    std::array<std::uint8_t, 256> table;
    // With k = 255, 200 becomes 55; with k = 127 it becomes 200 − 72 = 128; with k = 0 the table
    // changes nothing.
    for (int v = 0; v < 256; ++v)
        table[v] = static_cast<std::uint8_t>(std::clamp(v + ((255 - 2 * v) * k) / 255, 0, 255));
    for (int y = 0; y < input.height; ++y) {
        const std::uint8_t* from = input.row(y);
        std::uint8_t* to = output.row(y);
        // x counts bytes, not pixels. Bounds come from the input alone, so the output must be at
        // least as large.
        for (int x = 0; x < input.width * 4; x += 4) {
            to[x] = table[from[x]];
            to[x + 1] = table[from[x + 1]];
            to[x + 2] = table[from[x + 2]];
            to[x + 3] = from[x + 3];
        }
    }
}

}  // namespace

// The key must stay the one strength reads.
std::vector<CoreMediaPlus::ParameterDescriptor> InvertEffect::parameterDescriptors() const {
    return {CoreMediaPlus::ParameterDescriptor::Float{"intensity", "Intensity", 1.0, 0.0, 1.0}};
}

// A null host is accepted and merely silences the log.
Platform::Core::Task<> InvertEffect::prepare(std::shared_ptr<PluginKit::PluginHost> host) {
    host_ = std::move(host);
    if (host_) host_->log(LogLevel::info, "InvertEffect prepared", identifier());
    co_return;
}

Platform::Core::Task<> InvertEffect::teardown() {
    if (host_) host_->log(LogLevel::info, "InvertEffect torn down", identifier());
    host_.reset();
    co_return;
}

Platform::Core::Task<> InvertEffect::process(ConstPixelBufferView input, PixelBufferView output,
                                             const CoreMediaPlus::ParameterValues& parameters,
                                             CoreMediaPlus::Rational time, PluginKit::GpuCommandBuffer* commandBuffer) {
    if (host_) host_->log(LogLevel::debug, "Metal process called at " + time.description(), identifier());
    // invert checks nothing itself, so both views must have memory, equal sizes and the same
    // packed format before it is called.
    if (commandBuffer == nullptr && input.data && output.data && input.width == output.width &&
        input.height == output.height && input.format == output.format && isPackedFourByte(input.format))
        invert(input, output, strength(parameters));
    co_return;
}

Platform::Core::Task<std::shared_ptr<PixelBuffer>> InvertEffect::process(
    std::shared_ptr<PixelBuffer> input, const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational) {
    // Input that cannot be inverted comes back as the same object, null included, so a caller must
    // not assume the result is a separate buffer.
    if (!input || !input->data() || !isPackedFourByte(input->format())) co_return input;
    std::shared_ptr<PixelBuffer> output;
    try {
        output = std::make_shared<PixelBuffer>(input->width(), input->height(), input->format(), input->alphaMode());
    } catch (const std::bad_alloc&) {
        // Failing to allocate yields the unaltered picture instead of an error.
        co_return input;
    }
    const PixelBuffer& source = *input;
    invert(source.view(), output->view(), strength(parameters));
    co_return output;
}

/// The bundle's principal object.
class InvertEffectBundle final : public PluginKit::PluginBundle {
public:
    const PluginKit::PluginManifest& manifest() const override {
        // Built on the first call and kept, so the returned reference outlives the call.
        static const PluginKit::PluginManifest manifest{"sample.invertEffect",
                                                        "Invert Colors",
                                                        "1.0.0",
                                                        "Orvanta",
                                                        PluginKit::PluginManifest::PluginCategory::videoEffect,
                                                        "1.0.0",
                                                        {PluginKit::PluginManifest::PluginCapability::realTimeCapable}};
        return manifest;
    }
    std::shared_ptr<PluginKit::ProcessingNode> createProcessingNode() override {
        // Each call makes a separate node, so nodes do not share a host pointer.
        return std::make_shared<InvertEffect>();
    }
};

}  // namespace SamplePlugins

ORVANTA_PLUGIN_BUNDLE(SamplePlugins::InvertEffectBundle)
