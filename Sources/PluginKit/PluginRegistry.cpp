/*
 * Keeps processors in one table per category, keyed by identifier, beside a map of manifests keyed
 * by category and identifier. Registering a processor replaces the one holding its identifier,
 * while loading a folder refuses duplicates. A bundle is inspected, loaded, asked for its manifest
 * and processor, and then filed; a BundleRefused on the way puts it in the report's skipped list,
 * and the next bundle is tried. One mutex guards the tables and the manifests, and loading holds
 * it throughout. Lookups hand out shared pointers, so a removed processor lives until its last
 * user lets go.
 */
#include "PluginKit/PluginRegistry.h"

#include "Platform/Core/Log.h"
#include "PluginKit/BundleInspection.h"
#include "PluginKit/PluginEntryPoint.h"

#include <dlfcn.h>

#include <algorithm>
#include <system_error>
#include <utility>

namespace PluginKit {

namespace fs = std::filesystem;
using Category = PluginManifest::PluginCategory;

namespace {

// Gives null for an unknown identifier. The caller must hold the lock while this runs, but the
// returned pointer shares ownership and stays good after the lock is released.
template <class Processor>
std::shared_ptr<Processor> find(const std::map<std::string, std::shared_ptr<Processor>>& table,
                                const std::string& identifier) {
    const auto it = table.find(identifier);
    return it == table.end() ? nullptr : it->second;
}

// Copies the pointers into a snapshot, in identifier order because the map is sorted. Later
// registrations or removals don't affect it.
template <class Processor>
std::vector<std::shared_ptr<Processor>> values(const std::map<std::string, std::shared_ptr<Processor>>& table) {
    std::vector<std::shared_ptr<Processor>> all;
    all.reserve(table.size());
    for (const auto& [identifier, processor] : table) all.push_back(processor);
    return all;
}

// The sorted "*.plugin" entries of `folder`; nothing when it cannot be listed.
std::vector<fs::path> bundleEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    // The error_code forms keep an unreadable folder from throwing: a failure to open or to
    // advance sets the error and ends the loop.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // "Blur.plugin" is kept, while ".Blur.plugin" and "Blur.plugin.bak" are passed over
        // without a report.
        if (name.starts_with(".") || it->path().extension() != ".plugin") continue;
        entries.push_back(it->path());
    }
    // An error midway discards the entries already collected, so a folder is taken as a whole or
    // not at all.
    if (error) return {};
    // Directory order is unspecified. Sorting makes the load order repeatable, and with it which
    // of two bundles claiming one identifier is loaded and which is refused.
    std::sort(entries.begin(), entries.end());
    return entries;
}

void logSkipped(const fs::path& path, const std::string& reason) {
    Platform::Core::Log::line("[PluginKit] ", "Skipped plug-in " + path.string() + ": " + reason);
}

}  // namespace

PluginRegistry::PluginRegistry() : PluginRegistry(PluginSandbox::hostDefault()) {}

PluginRegistry::PluginRegistry(PluginSandbox sandbox) : sandbox_(std::move(sandbox)) {}

// Generates one register method per kind. A null processor is ignored. The manifest under the same
// key is erased because it described the processor being replaced, so a processor registered this
// way has none.
#define ORVANTA_REGISTRY_KIND(Kind, Type, table, category)                 \
    void PluginRegistry::register##Kind(std::shared_ptr<Type> processor) { \
        if (!processor) return;                                            \
        const std::scoped_lock lock(mutex_);                               \
        const std::string identifier = processor->identifier();            \
        manifests_.erase({category, identifier});                          \
        table[identifier] = std::move(processor);                          \
    }
// Table and category must belong together on each line, or registering would erase the manifest of
// another kind's processor.
ORVANTA_REGISTRY_KIND(VideoEffect, VideoEffect, videoEffects_, Category::videoEffect)
ORVANTA_REGISTRY_KIND(Transition, VideoTransition, transitions_, Category::transition)
ORVANTA_REGISTRY_KIND(Generator, VideoGenerator, generators_, Category::generator)
ORVANTA_REGISTRY_KIND(AudioEffect, AudioEffect, audioEffects_, Category::audioEffect)
ORVANTA_REGISTRY_KIND(Codec, CodecPlugin, codecs_, Category::codec)
ORVANTA_REGISTRY_KIND(ExportFormat, ExportFormatPlugin, exportFormats_, Category::exportFormat)
#undef ORVANTA_REGISTRY_KIND

std::shared_ptr<VideoEffect> PluginRegistry::videoEffect(const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    return find(videoEffects_, identifier);
}
std::shared_ptr<VideoTransition> PluginRegistry::transition(const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    return find(transitions_, identifier);
}
std::shared_ptr<VideoGenerator> PluginRegistry::generator(const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    return find(generators_, identifier);
}
std::shared_ptr<AudioEffect> PluginRegistry::audioEffect(const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    return find(audioEffects_, identifier);
}
std::shared_ptr<CodecPlugin> PluginRegistry::codec(const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    return find(codecs_, identifier);
}
std::shared_ptr<ExportFormatPlugin> PluginRegistry::exportFormat(const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    return find(exportFormats_, identifier);
}

std::vector<std::shared_ptr<VideoEffect>> PluginRegistry::allVideoEffects() const {
    const std::scoped_lock lock(mutex_);
    return values(videoEffects_);
}
std::vector<std::shared_ptr<VideoTransition>> PluginRegistry::allTransitions() const {
    const std::scoped_lock lock(mutex_);
    return values(transitions_);
}
std::vector<std::shared_ptr<VideoGenerator>> PluginRegistry::allGenerators() const {
    const std::scoped_lock lock(mutex_);
    return values(generators_);
}
std::vector<std::shared_ptr<AudioEffect>> PluginRegistry::allAudioEffects() const {
    const std::scoped_lock lock(mutex_);
    return values(audioEffects_);
}

// Only processors loaded from a bundle have a manifest; for those registered directly the result
// is empty.
std::optional<PluginManifest> PluginRegistry::manifest(Category category, const std::string& identifier) const {
    const std::scoped_lock lock(mutex_);
    const auto it = manifests_.find({category, identifier});
    return it == manifests_.end() ? std::nullopt : std::optional(it->second);
}

// Processor and manifest go under one lock, so no reader finds one without the other. An unknown
// identifier changes nothing. The other remove methods work alike.
void PluginRegistry::removeVideoEffect(const std::string& identifier) {
    const std::scoped_lock lock(mutex_);
    videoEffects_.erase(identifier);
    manifests_.erase({Category::videoEffect, identifier});
}
void PluginRegistry::removeTransition(const std::string& identifier) {
    const std::scoped_lock lock(mutex_);
    transitions_.erase(identifier);
    manifests_.erase({Category::transition, identifier});
}
void PluginRegistry::removeGenerator(const std::string& identifier) {
    const std::scoped_lock lock(mutex_);
    generators_.erase(identifier);
    manifests_.erase({Category::generator, identifier});
}
void PluginRegistry::removeAudioEffect(const std::string& identifier) {
    const std::scoped_lock lock(mutex_);
    audioEffects_.erase(identifier);
    manifests_.erase({Category::audioEffect, identifier});
}

// Takes no lock itself, as loadBundle calls it with the lock already held. The switch has no
// default, which lets a compiler warn when a category is added but not handled here.
bool PluginRegistry::isFiled(Category category, const std::string& identifier) const {
    switch (category) {
    case Category::videoEffect:
        return videoEffects_.contains(identifier);
    case Category::audioEffect:
        return audioEffects_.contains(identifier);
    case Category::transition:
        return transitions_.contains(identifier);
    case Category::generator:
        return generators_.contains(identifier);
    case Category::codec:
        return codecs_.contains(identifier);
    case Category::exportFormat:
        return exportFormats_.contains(identifier);
    }
    // Reached only for a value outside the enumerators.
    return false;
}

PluginLoadReport PluginRegistry::loadPlugins(const fs::path& folder) {
    // Held for the whole folder, plug-in code included, so lookups from other threads wait until
    // loading ends.
    const std::scoped_lock lock(mutex_);
    PluginLoadReport report;
    const auto refuse = [&](const fs::path& path, const std::string& reason) {
        logSkipped(path, reason);
        report.skipped.push_back({path, reason});
    };
    std::error_code error;
    // A missing folder is no failure: the report comes back empty and nothing is logged.
    if (!fs::is_directory(folder, error)) return report;
    // The trust check and the listing both use this one path, while a refusal names the folder as
    // the caller gave it.
    const fs::path canonicalFolder = canonicalPath(folder);
    try {
        requireTrustedFolder(canonicalFolder, "plug-in folder");
    } catch (const BundleRefused& refused) {
        refuse(folder, refused.what());
        return report;
    }
    for (const auto& entry : bundleEntries(canonicalFolder)) {
        // The try sits inside the loop so that a refused bundle costs only its own entry.
        try {
            report.loaded.push_back(loadBundle(entry, canonicalFolder));
        } catch (const BundleRefused& refused) {
            refuse(entry, refused.what());
        }
    }
    return report;
}

namespace {

// Asks the loaded code for its bundle, manifest and processor; whatever the plug-in throws becomes a refusal.
template <class Step>
auto askPlugin(const char* what, Step&& step) {
    // The step's name goes into the refusal, as in "the plug-in failed while making its bundle:
    // out of memory". The auto return type drops references, so what a step returns is copied
    // while still inside the try.
    try {
        return step();
    } catch (const std::exception& error) {
        throw BundleRefused(std::string("the plug-in failed while ") + what + ": " + error.what());
    } catch (...) {
        throw BundleRefused(std::string("the plug-in failed while ") + what);
    }
}

}  // namespace

// Called with the lock held. Returns the identifier filed; throws BundleRefused.
std::string PluginRegistry::loadBundle(const fs::path& entry, const fs::path& folder) {
    const InspectedBundle inspected = inspectBundle(entry, folder, sandbox_);
    const PluginManifest& manifest = inspected.manifest;
    // Checked before loading so that a bundle whose declared identifier is taken never gets to run
    // its code.
    if (isFiled(manifest.category, manifest.identifier))
        throw BundleRefused("a " + std::string(CoreMediaPlus::rawValue(manifest.category)) + " named " +
                            manifest.identifier + " is already loaded");

    // Everything checked: from here on the bundle's code runs.
    void* handle = ::dlopen(inspected.library.c_str(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes an unresolved function fail here instead of at its first call, and RTLD_LOCAL
    // keeps the plug-in's symbols from serving libraries loaded later. The handle is not closed on
    // any path, so the code behind filed processors stays mapped.
    if (!handle) {
        // Read once into a variable, because dlerror clears the message it returns and a second
        // call would give null.
        const char* reason = ::dlerror();
        throw BundleRefused(std::string("cannot load the shared object: ") + (reason ? reason : "unknown error"));
    }
    // For a constant, dlsym gives its address, so the version is read through the pointer, and
    // only after the null test below.
    const auto* abi = static_cast<const std::uint32_t*>(::dlsym(handle, pluginAbiVersionSymbol));
    const auto entryPoint = reinterpret_cast<PluginEntryPoint>(::dlsym(handle, pluginEntryPointSymbol));
    if (!abi || *abi != pluginAbiVersion || !entryPoint)
        throw BundleRefused("the loaded shared object does not match the file inspected");

    // The bundle is deleted when this method returns, while its processor may be filed and live
    // on. A processor must therefore not refer back to its bundle.
    const std::unique_ptr<PluginBundle> bundle(askPlugin("making its bundle", [&] { return entryPoint(); }));
    if (!bundle) throw BundleRefused("the entry point made no bundle");
    const PluginManifest declared = askPlugin("giving its manifest", [&] { return bundle->manifest(); });
    // Compares every field, so the manifest that passed inspection is also the one the code
    // declares.
    if (declared != manifest) throw BundleRefused("the bundle's manifest differs from its manifest.json");
    const std::shared_ptr<ProcessingNode> node =
        askPlugin("making its processor", [&] { return bundle->createProcessingNode(); });
    if (!node) throw BundleRefused("the bundle made no processor");
    const std::string identifier = askPlugin("giving its identifier", [&] { return node->identifier(); });
    // The table key is the processor's own identifier, which nothing here forces to equal the
    // manifest's. With "a.blur" in the manifest and "a.glow" from the processor, the first check
    // covers "a.blur" and this one "a.glow", under which both processor and manifest are filed.
    if (isFiled(manifest.category, identifier))
        throw BundleRefused("a " + std::string(CoreMediaPlus::rawValue(manifest.category)) + " named " + identifier +
                            " is already loaded");

    // The table passed in fixes the processor type to cast to. A processor of another kind makes
    // the cast null and is refused before any table or manifest has changed.
    const auto file = [&]<class Processor>(std::map<std::string, std::shared_ptr<Processor>>& table) {
        auto processor = std::dynamic_pointer_cast<Processor>(node);
        if (!processor)
            throw BundleRefused("the processor is not of the kind its manifest names (" +
                                std::string(CoreMediaPlus::rawValue(manifest.category)) + ")");
        // emplace never overwrites, but the check above has shown the identifier to be free, and
        // the lock is still held.
        table.emplace(identifier, std::move(processor));
    };
    switch (manifest.category) {
    case Category::videoEffect:
        file(videoEffects_);
        break;
    case Category::audioEffect:
        file(audioEffects_);
        break;
    case Category::transition:
        file(transitions_);
        break;
    case Category::generator:
        file(generators_);
        break;
    case Category::codec:
        file(codecs_);
        break;
    case Category::exportFormat:
        file(exportFormats_);
        break;
    }
    // Comes after the switch, so a refused processor leaves no manifest behind.
    manifests_.emplace(std::pair(manifest.category, identifier), manifest);
    return identifier;
}

}  // namespace PluginKit
