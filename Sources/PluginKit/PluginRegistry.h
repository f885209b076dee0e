#pragma once
// PluginRegistry: the plug-in processors the editor knows, filed by kind and identifier, and the discovery of
// plug-in bundles in a folder.
//
// Discovery runs no code of a bundle before it has passed every check (see BundleInspection.h): the plug-in
// folder and each bundle folder must belong to this user and be writable by nobody else, symbolic links may not
// lead out of them, the manifest must be valid and accepted by the registry's sandbox, and the shared object must
// be a trusted regular file that exports the entry point for this host's plug-in ABI. Bundles are visited in
// sorted path order; a processor whose identifier is already filed under its kind is refused and the first stays.
// Every bundle skipped is logged with its path and reason and listed in the returned report. Loaded code stays
// loaded for the life of the process.
//
// Thread-safe: every operation takes the registry's lock for its whole duration (a scan included). Processors
// handed out are shared; the registry does not serialise calls made on them.

#include "PluginKit/AudioEffect.h"
#include "PluginKit/CodecPlugin.h"
#include "PluginKit/ExportFormatPlugin.h"
#include "PluginKit/PluginSandbox.h"
#include "PluginKit/VideoEffect.h"
#include "PluginKit/VideoGenerator.h"
#include "PluginKit/VideoTransition.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace PluginKit {

struct SkippedBundle {
    std::filesystem::path path;
    std::string reason;
};

struct PluginLoadReport {
    /// The identifiers filed, in loading order.
    std::vector<std::string> loaded;
    /// The bundles (or the folder itself) refused, in visiting order.
    std::vector<SkippedBundle> skipped;
};

class PluginRegistry {
public:
    /// A registry that discovers bundles under `PluginSandbox::hostDefault()`.
    PluginRegistry();
    explicit PluginRegistry(PluginSandbox sandbox);
    PluginRegistry(const PluginRegistry&) = delete;
    PluginRegistry& operator=(const PluginRegistry&) = delete;

    const PluginSandbox& sandbox() const { return sandbox_; }

    // Direct registration files the processor under its identifier, replacing one of that kind filed before.
    void registerVideoEffect(std::shared_ptr<VideoEffect> processor);
    void registerTransition(std::shared_ptr<VideoTransition> processor);
    void registerGenerator(std::shared_ptr<VideoGenerator> processor);
    void registerAudioEffect(std::shared_ptr<AudioEffect> processor);
    void registerCodec(std::shared_ptr<CodecPlugin> processor);
    void registerExportFormat(std::shared_ptr<ExportFormatPlugin> processor);

    std::shared_ptr<VideoEffect> videoEffect(const std::string& identifier) const;
    std::shared_ptr<VideoTransition> transition(const std::string& identifier) const;
    std::shared_ptr<VideoGenerator> generator(const std::string& identifier) const;
    std::shared_ptr<AudioEffect> audioEffect(const std::string& identifier) const;
    std::shared_ptr<CodecPlugin> codec(const std::string& identifier) const;
    std::shared_ptr<ExportFormatPlugin> exportFormat(const std::string& identifier) const;

    /// Every processor of the kind, by identifier.
    std::vector<std::shared_ptr<VideoEffect>> allVideoEffects() const;
    std::vector<std::shared_ptr<VideoTransition>> allTransitions() const;
    std::vector<std::shared_ptr<VideoGenerator>> allGenerators() const;
    std::vector<std::shared_ptr<AudioEffect>> allAudioEffects() const;

    /// The manifest a discovered processor of that kind came with (nothing for directly registered ones).
    std::optional<PluginManifest> manifest(PluginManifest::PluginCategory category,
                                           const std::string& identifier) const;

    /// Removing an identifier not filed does nothing.
    void removeVideoEffect(const std::string& identifier);
    void removeTransition(const std::string& identifier);
    void removeGenerator(const std::string& identifier);
    void removeAudioEffect(const std::string& identifier);

    /// Discovers the bundles "*.plugin" (exact extension, hidden entries skipped, no subfolders) in `folder`
    /// and files their processors. A folder that is missing or cannot be listed loads nothing; a folder that
    /// fails the trust checks loads nothing and is reported. Never throws.
    PluginLoadReport loadPlugins(const std::filesystem::path& folder);

private:
    template <class Processor>
    using Table = std::map<std::string, std::shared_ptr<Processor>>;

    bool isFiled(PluginManifest::PluginCategory category, const std::string& identifier) const;
    std::string loadBundle(const std::filesystem::path& entry, const std::filesystem::path& folder);

    PluginSandbox sandbox_;
    mutable std::mutex mutex_;
    Table<VideoEffect> videoEffects_;
    Table<VideoTransition> transitions_;
    Table<VideoGenerator> generators_;
    Table<AudioEffect> audioEffects_;
    Table<CodecPlugin> codecs_;
    Table<ExportFormatPlugin> exportFormats_;
    std::map<std::pair<PluginManifest::PluginCategory, std::string>, PluginManifest> manifests_;
};

}  // namespace PluginKit
