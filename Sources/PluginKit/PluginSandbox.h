#pragma once
// PluginSandbox: the policy the host applies to a plug-in — its manifest against the host's version and the
// capabilities the host grants, whether it may use the GPU, and whether it may read or write a file.
//
// A pure value: every check returns, answers a Boolean or throws `SandboxError`, and changes nothing.
// Paths are compared in canonical form (symbolic links resolved, "." and ".." applied, for the existing part of
// the path; the rest lexically), so a link inside an allowed folder grants nothing outside it. This is a policy
// the host applies inside one process, not an isolation: a loaded plug-in runs with the editor's rights.

#include "PluginKit/PluginManifest.h"

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace PluginKit {

/// The version of the plug-in interface this host offers, compared with a manifest's `minimumHostVersion`.
inline constexpr std::string_view pluginHostVersion = "1.0.0";

class SandboxError : public std::runtime_error {
public:
    enum class Kind { missingCapability, accessDenied, invalidManifest, hostVersionMismatch, pathTraversal };

    static SandboxError missingCapability(PluginManifest::PluginCapability capability, std::string plugin);
    static SandboxError accessDenied(std::string resource, std::string plugin);
    static SandboxError invalidManifest(std::string reason, std::string plugin);
    static SandboxError hostVersionMismatch(std::string required, std::string current, std::string plugin);
    static SandboxError pathTraversal(std::string path, std::string plugin);

    Kind kind() const { return kind_; }
    /// The capability not granted (missingCapability only).
    std::optional<PluginManifest::PluginCapability> capability() const { return capability_; }
    /// accessDenied: the refused path; pathTraversal: the refused path; invalidManifest: the reason;
    /// hostVersionMismatch: the required version.
    const std::string& detail() const { return detail_; }
    /// hostVersionMismatch: the host's version.
    const std::string& current() const { return current_; }
    const std::string& plugin() const { return plugin_; }

private:
    SandboxError(Kind kind, const std::string& message, std::string detail, std::string plugin);

    Kind kind_;
    std::optional<PluginManifest::PluginCapability> capability_;
    std::string detail_;
    std::string current_;
    std::string plugin_;
};

class PluginSandbox {
public:
    PluginSandbox(std::string hostVersion, std::set<PluginManifest::PluginCapability> grantedCapabilities,
                  std::vector<std::filesystem::path> allowedReadPaths,
                  std::vector<std::filesystem::path> allowedWritePaths);

    /// The policy bundle discovery applies: this host's version, every capability but `gpuAccelerated` (the host
    /// renders on the CPU), and no file access.
    static PluginSandbox hostDefault();

    const std::string& hostVersion() const { return hostVersion_; }
    const std::set<PluginManifest::PluginCapability>& grantedCapabilities() const { return granted_; }

    /// Throws invalidManifest (empty identifier, then empty name), hostVersionMismatch, then missingCapability for
    /// the first capability not granted, in capability order.
    void validate(const PluginManifest& manifest) const;
    /// True when the manifest declares `gpuAccelerated` and the host grants it.
    bool canUseGPU(const PluginManifest& manifest) const;
    /// Throws pathTraversal when the canonical path still holds "..", accessDenied when no allowed entry is the
    /// path or a folder above it.
    void validateReadAccess(const std::filesystem::path& path, const std::string& plugin) const;
    void validateWriteAccess(const std::filesystem::path& path, const std::string& plugin) const;

    /// True when `current` is the same as or newer than `required`: dotted numbers compared position by position,
    /// empty and non-numeric pieces dropped, a missing position counting as 0.
    static bool isCompatible(std::string_view current, std::string_view required);

private:
    std::string hostVersion_;
    std::set<PluginManifest::PluginCapability> granted_;
    std::vector<std::filesystem::path> allowedRead_;
    std::vector<std::filesystem::path> allowedWrite_;
};

/// The canonical form of `path` used by every containment check: absolute, symbolic links of the existing part
/// resolved, "." and ".." applied, no trailing separator. Falls back to the lexical form when the file system
/// cannot be asked.
std::filesystem::path canonicalPath(const std::filesystem::path& path);
/// True when `path` is `folder` or lies below it (both canonical).
bool isWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace PluginKit
