/*
 * Passes each call to one shared plug-in registry, which holds all the processors. Processors
 * enter by direct registration or by discovery from a folder, and are then listed, looked up or
 * removed by identifier, separately for video effects, transitions, generators and audio effects.
 * Loading a kernel library is the exception: it goes through a loader of its own and leaves the
 * registry alone.
 */
#include "OrvantaAPI/Facades/PluginAPI.h"

#include "PluginKit/KernelLibraryLoader.h"

#include <utility>

namespace OrvantaAPI {

PluginAPI::PluginAPI() : PluginAPI(std::make_shared<PluginKit::PluginRegistry>()) {}

// Ownership is shared, so other holders of the registry see what is registered here. The pointer
// must not be null, because the methods dereference it unchecked.
PluginAPI::PluginAPI(std::shared_ptr<PluginKit::PluginRegistry> registry) : registry_(std::move(registry)) {}

void PluginAPI::registerVideoEffect(std::shared_ptr<PluginKit::VideoEffect> processor) {
    registry_->registerVideoEffect(std::move(processor));
}
void PluginAPI::registerTransition(std::shared_ptr<PluginKit::VideoTransition> processor) {
    registry_->registerTransition(std::move(processor));
}
void PluginAPI::registerGenerator(std::shared_ptr<PluginKit::VideoGenerator> processor) {
    registry_->registerGenerator(std::move(processor));
}
void PluginAPI::registerAudioEffect(std::shared_ptr<PluginKit::AudioEffect> processor) {
    registry_->registerAudioEffect(std::move(processor));
}

// The report is the registry's own, handed back unchanged.
PluginKit::PluginLoadReport PluginAPI::discover(const std::filesystem::path& folder) {
    return registry_->loadPlugins(folder);
}

// The list is a separate vector of shared pointers: removing an effect from the registry later
// neither shortens it nor destroys an effect it still holds.
std::vector<std::shared_ptr<PluginKit::VideoEffect>> PluginAPI::allVideoEffects() const {
    return registry_->allVideoEffects();
}
std::vector<std::shared_ptr<PluginKit::VideoTransition>> PluginAPI::allTransitions() const {
    return registry_->allTransitions();
}
std::vector<std::shared_ptr<PluginKit::VideoGenerator>> PluginAPI::allGenerators() const {
    return registry_->allGenerators();
}
std::vector<std::shared_ptr<PluginKit::AudioEffect>> PluginAPI::allAudioEffects() const {
    return registry_->allAudioEffects();
}

std::shared_ptr<PluginKit::VideoEffect> PluginAPI::videoEffect(const std::string& identifier) const {
    return registry_->videoEffect(identifier);
}
std::shared_ptr<PluginKit::VideoTransition> PluginAPI::transition(const std::string& identifier) const {
    return registry_->transition(identifier);
}
std::shared_ptr<PluginKit::VideoGenerator> PluginAPI::generator(const std::string& identifier) const {
    return registry_->generator(identifier);
}
std::shared_ptr<PluginKit::AudioEffect> PluginAPI::audioEffect(const std::string& identifier) const {
    return registry_->audioEffect(identifier);
}

// Removal drops the registry's hold only; a caller that still has the shared pointer keeps the
// processor alive.
void PluginAPI::removeVideoEffect(const std::string& identifier) { registry_->removeVideoEffect(identifier); }
void PluginAPI::removeTransition(const std::string& identifier) { registry_->removeTransition(identifier); }
void PluginAPI::removeGenerator(const std::string& identifier) { registry_->removeGenerator(identifier); }
void PluginAPI::removeAudioEffect(const std::string& identifier) { registry_->removeAudioEffect(identifier); }

void PluginAPI::loadKernelLibrary(const std::filesystem::path& file, const std::string& identifier) {
    // The loader is local and ends with this call, so success shows only as a normal return and
    // failure as the loader's exception.
    PluginKit::KernelLibraryLoader loader;
    loader.loadLibrary(file, identifier);
}

}  // namespace OrvantaAPI
