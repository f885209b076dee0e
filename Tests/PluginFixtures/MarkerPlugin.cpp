// A test plug-in. Its static constructor writes "<bundle folder name>.ran" into $ORVANTA_PLUGIN_MARKER_DIR, so a
// test can tell whether the host ran any of its code. Built in variants: without the entry point, for another
// plug-in ABI version, as an effect that throws while processing, and needing the MarkerDependency library
// through a run path.

#include "PluginKit/PluginEntryPoint.h"
#include "PluginKit/VideoEffect.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

void leaveMarker() {
    const char* folder = std::getenv("ORVANTA_PLUGIN_MARKER_DIR");
    Dl_info info{};
    if (!folder || ::dladdr(reinterpret_cast<void*>(&leaveMarker), &info) == 0 || !info.dli_fname) return;
    const std::filesystem::path library(info.dli_fname);
    std::ofstream(std::filesystem::path(folder) / (library.parent_path().filename().string() + ".ran")) << "ran";
}

const int marker = (leaveMarker(), 0);

#ifdef NEEDS_MARKER_DEPENDENCY
// A use of the library keeps it among the ones the loader must load first.
extern "C" int orvantaMarkerDependency();
const int dependency = orvantaMarkerDependency();
#endif

#ifdef THROW_WHILE_PROCESSING
constexpr const char* effectIdentifier = "test.throwing";
#else
constexpr const char* effectIdentifier = "test.marker";
#endif

class MarkerEffect final : public PluginKit::VideoEffect {
public:
    std::string identifier() const override { return effectIdentifier; }
    std::vector<CoreMediaPlus::ParameterDescriptor> parameterDescriptors() const override { return {}; }
    Platform::Core::Task<> prepare(std::shared_ptr<PluginKit::PluginHost>) override { co_return; }
    Platform::Core::Task<> teardown() override { co_return; }
    Platform::Core::Task<> process(Platform::Imaging::ConstPixelBufferView, Platform::Imaging::PixelBufferView output,
                                   const CoreMediaPlus::ParameterValues&, CoreMediaPlus::Rational,
                                   PluginKit::GpuCommandBuffer*) override {
#ifdef THROW_WHILE_PROCESSING
        // Scribbles on the output first: the host must not show a half-processed frame.
        if (output.data) output.data[0] = 0x5a;
        throw std::runtime_error("the effect broke");
#else
        (void)output;
#endif
        co_return;
    }
    Platform::Core::Task<std::shared_ptr<Platform::Imaging::PixelBuffer>> process(
        std::shared_ptr<Platform::Imaging::PixelBuffer> input, const CoreMediaPlus::ParameterValues&,
        CoreMediaPlus::Rational) override {
        co_return input;
    }
};

class MarkerBundle final : public PluginKit::PluginBundle {
public:
    const PluginKit::PluginManifest& manifest() const override {
        static const PluginKit::PluginManifest manifest{
            effectIdentifier, "Marker", "1.0.0", "Tests", PluginKit::PluginManifest::PluginCategory::videoEffect,
            "1.0.0",          {}};
        return manifest;
    }
    std::shared_ptr<PluginKit::ProcessingNode> createProcessingNode() override {
        return std::make_shared<MarkerEffect>();
    }
};

}  // namespace

#if defined(OTHER_ABI_VERSION)
extern "C" __attribute__((visibility("default"))) const std::uint32_t orvantaPluginAbiVersion;
extern "C" __attribute__((visibility("default"))) const std::uint32_t orvantaPluginAbiVersion =
    PluginKit::pluginAbiVersion + 98;
extern "C" __attribute__((visibility("default"))) PluginKit::PluginBundle* orvantaPluginBundle() {
    return new MarkerBundle();
}
#elif defined(OMIT_ENTRY_POINT)
extern "C" __attribute__((visibility("default"))) const std::uint32_t orvantaPluginAbiVersion;
extern "C" __attribute__((visibility("default"))) const std::uint32_t orvantaPluginAbiVersion =
    PluginKit::pluginAbiVersion;
#else
ORVANTA_PLUGIN_BUNDLE(MarkerBundle)
#endif
