/*
 * Paints a whole picture in one colour worked out from the time and two parameters. Both generate
 * forms share toneAt, which turns the time into a hue and then into bytes, and fill, which writes
 * those bytes to each pixel in the picture's channel order. The node holds the host from prepare
 * to teardown and uses it just for logging, so generate also runs without one. The bundle class
 * supplies the manifest and new nodes.
 */
#include "TestToneGenerator/TestToneGenerator.h"

#include "PluginKit/PluginEntryPoint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace SamplePlugins {

using CoreMediaPlus::LogLevel;
using Platform::Imaging::PixelBuffer;
using Platform::Imaging::PixelBufferView;
using Platform::Imaging::PixelFormat;

namespace {

struct RGB {
    double r, g, b;
};

// The hue is counted in turns: h * 6 splits into a sector i and the position f within it, and in
// each sector one channel ramps while the others hold v and p. For h = 0.5, s = 1, v = 1: i = 3, f
// = 0, p = 0, q = 1, which gives (0, 1, 1), cyan.
RGB hsvToRGB(double h, double s, double v) {
    const double h6 = h * 6.0;
    const double i = std::trunc(h6);
    const double f = h6 - i;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - f * s);
    const double u = v * (1.0 - (1.0 - f) * s);
    // The remainder keeps the sign of i, so a hue of -0.5 gives -3 and lands in the default, a
    // grey of value v.
    switch (static_cast<int>(i) % 6) {
    case 0:
        return {v, u, p};
    case 1:
        return {q, v, p};
    case 2:
        return {p, v, u};
    case 3:
        return {p, q, v};
    case 4:
        return {u, p, v};
    case 5:
        return {v, p, q};
    default:
        return {v, v, v};  // a negative hue
    }
}

// The clamp comes before the cast because converting a double outside the byte range is undefined.
// 0.5 gives trunc(127.5) = 127, and a component above 1 stops at 255.
std::uint8_t byteOf(double component) {
    return static_cast<std::uint8_t>(std::clamp(std::trunc(component * 255.0), 0.0, 255.0));
}

double finiteOr(double value, double fallback) { return std::isfinite(value) ? value : fallback; }

// The colour of the frame at `time`, as (red, green, blue) bytes. Parameters that are not finite take their
// defaults; a time of 0/0 counts as 0 seconds.
std::array<std::uint8_t, 3> toneAt(const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational time) {
    const double speed = finiteOr(parameters.floatValue("speed", 1.0), 1.0);
    const double brightness = finiteOr(parameters.floatValue("brightness", 1.0), 1.0);
    const double seconds = time.denominator() == 0 ? 0.0 : double(time.numerator()) / double(time.denominator());
    // Two finite factors can still overflow to infinity, whose fraction would be NaN. Speed 2 at
    // 3/4 s gives t = 1.5, and the fraction 0.5 becomes the hue.
    const double t = finiteOr(speed * seconds, 0.0);
    const RGB rgb = hsvToRGB(t - std::trunc(t), 1.0, brightness);
    return {byteOf(rgb.r), byteOf(rgb.g), byteOf(rgb.b)};
}

// Every format but rgba8 gets blue first, so callers must pass bgra8 or rgba8.
void fill(PixelBufferView output, std::array<std::uint8_t, 3> rgb) {
    const std::array<std::uint8_t, 4> pixel = output.format == PixelFormat::rgba8
                                                  ? std::array<std::uint8_t, 4>{rgb[0], rgb[1], rgb[2], 255}
                                                  : std::array<std::uint8_t, 4>{rgb[2], rgb[1], rgb[0], 255};
    for (int y = 0; y < output.height; ++y)
        for (int x = 0; x < output.width; ++x) std::memcpy(output.row(y) + 4 * x, pixel.data(), 4);
}

}  // namespace

// The keys must match those toneAt reads. toneAt replaces values that are not finite but does not
// limit the others.
std::vector<CoreMediaPlus::ParameterDescriptor> TestToneGenerator::parameterDescriptors() const {
    return {CoreMediaPlus::ParameterDescriptor::Float{"speed", "Cycle Speed", 1.0, 0.1, 10.0},
            CoreMediaPlus::ParameterDescriptor::Float{"brightness", "Brightness", 1.0, 0.0, 1.0}};
}

Platform::Core::Task<> TestToneGenerator::prepare(std::shared_ptr<PluginKit::PluginHost> host) {
    host_ = std::move(host);
    if (host_) host_->log(LogLevel::info, "TestToneGenerator prepared", identifier());
    co_return;
}

Platform::Core::Task<> TestToneGenerator::teardown() {
    // Logged before the reset drops the host; a later generate then skips its logging.
    if (host_) host_->log(LogLevel::info, "TestToneGenerator torn down", identifier());
    host_.reset();
    co_return;
}

Platform::Core::Task<> TestToneGenerator::generate(PixelBufferView output,
                                                   const CoreMediaPlus::ParameterValues& parameters,
                                                   CoreMediaPlus::Rational time,
                                                   PluginKit::GpuCommandBuffer* commandBuffer) {
    if (host_) host_->log(LogLevel::debug, "Metal generate called at " + time.description(), identifier());
    // Null data or another pixel format leaves the output as it was, though the call has been
    // logged.
    if (commandBuffer == nullptr && output.data &&
        (output.format == PixelFormat::bgra8 || output.format == PixelFormat::rgba8))
        fill(output, toneAt(parameters, time));
    co_return;
}

Platform::Core::Task<std::shared_ptr<PixelBuffer>> TestToneGenerator::generate(
    const CoreMediaPlus::ParameterValues& parameters, CoreMediaPlus::Rational time, PluginKit::PixelSize size) {
    std::shared_ptr<PixelBuffer> buffer;
    if (size.width > 0 && size.height > 0) {
        // Running out of memory leaves buffer null, as a zero or negative size does, so both reach
        // the fallback.
        try {
            buffer = std::make_shared<PixelBuffer>(size.width, size.height, PixelFormat::bgra8);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!buffer) {
        // The size cannot be made: one black pixel instead.
        buffer = std::make_shared<PixelBuffer>(1, 1, PixelFormat::bgra8);
        // Alpha becomes 0 too, whereas fill writes 255.
        std::memset(buffer->data(), 0, buffer->byteCount());
        co_return buffer;
    }
    fill(buffer->view(), toneAt(parameters, time));
    co_return buffer;
}

/// The bundle's principal object.
class TestToneGeneratorBundle final : public PluginKit::PluginBundle {
public:
    const PluginKit::PluginManifest& manifest() const override {
        static const PluginKit::PluginManifest manifest{"sample.testToneGenerator",
                                                        "Test Tone Generator",
                                                        "1.0.0",
                                                        "Orvanta",
                                                        PluginKit::PluginManifest::PluginCategory::generator,
                                                        "1.0.0",
                                                        {PluginKit::PluginManifest::PluginCapability::realTimeCapable}};
        return manifest;
    }
    std::shared_ptr<PluginKit::ProcessingNode> createProcessingNode() override {
        return std::make_shared<TestToneGenerator>();
    }
};

}  // namespace SamplePlugins

ORVANTA_PLUGIN_BUNDLE(SamplePlugins::TestToneGeneratorBundle)
