#pragma once
// PluginAPI: the engine's facade over the plug-in framework. It forwards registration, discovery, listing, lookup
// and removal of plug-in processors to one PluginRegistry, and offers a one-call kernel library load that only
// proves a library file loads (a new loader each time; nothing is cached across calls). It adds no state and no
// policy of its own: discovery applies the registry's checks. Thread-safe through the registry.
//
// Codecs and export formats are reachable only through `registry()`.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "PluginKit/PluginRegistry.h"

namespace OrvantaAPI {

class PluginAPI {
public:
    /// A facade over a new, empty registry (what the engine makes).
    PluginAPI();
    explicit PluginAPI(std::shared_ptr<PluginKit::PluginRegistry> registry);

    PluginKit::PluginRegistry& registry() const { return *registry_; }

    void registerVideoEffect(std::shared_ptr<PluginKit::VideoEffect> processor);
    void registerTransition(std::shared_ptr<PluginKit::VideoTransition> processor);
    void registerGenerator(std::shared_ptr<PluginKit::VideoGenerator> processor);
    void registerAudioEffect(std::shared_ptr<PluginKit::AudioEffect> processor);

    /// Loads the bundles of a plug-in folder (see PluginRegistry::loadPlugins); never throws.
    PluginKit::PluginLoadReport discover(const std::filesystem::path& folder);

    std::vector<std::shared_ptr<PluginKit::VideoEffect>> allVideoEffects() const;
    std::vector<std::shared_ptr<PluginKit::VideoTransition>> allTransitions() const;
    std::vector<std::shared_ptr<PluginKit::VideoGenerator>> allGenerators() const;
    std::vector<std::shared_ptr<PluginKit::AudioEffect>> allAudioEffects() const;

    std::shared_ptr<PluginKit::VideoEffect> videoEffect(const std::string& identifier) const;
    std::shared_ptr<PluginKit::VideoTransition> transition(const std::string& identifier) const;
    std::shared_ptr<PluginKit::VideoGenerator> generator(const std::string& identifier) const;
    std::shared_ptr<PluginKit::AudioEffect> audioEffect(const std::string& identifier) const;

    void removeVideoEffect(const std::string& identifier);
    void removeTransition(const std::string& identifier);
    void removeGenerator(const std::string& identifier);
    void removeAudioEffect(const std::string& identifier);

    /// Loads the kernel library file with a new KernelLibraryLoader and drops both again. Throws
    /// PluginKit::KernelLibraryError (libraryNotFound when no file is there, libraryLoadFailed when it cannot load).
    void loadKernelLibrary(const std::filesystem::path& file, const std::string& identifier);

private:
    std::shared_ptr<PluginKit::PluginRegistry> registry_;
};

}  // namespace OrvantaAPI
