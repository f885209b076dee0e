/*
 * Decides whether a plug-in's manifest and file paths fit what the host grants, and words the
 * error when they do not. Validation turns the two version strings into number lists and looks up
 * capabilities in the granted set; file checks reduce the requested path and each allowed entry to
 * canonical text and compare the two. The checks share no mutable state, so their order matters
 * only inside each one, where the first failure is the one thrown. A caller that gets no exception
 * has passed.
 */
#include "PluginKit/PluginSandbox.h"

#include "Platform/Core/NumberParser.h"

#include <algorithm>
#include <cstdint>
#include <system_error>
#include <utility>

namespace PluginKit {

namespace fs = std::filesystem;
using CoreMediaPlus::rawValue;

// Private, so errors come only from the factories below, which fill in `capability_` or `current_`
// afterwards for the kinds that carry them.
SandboxError::SandboxError(Kind kind, const std::string& message, std::string detail, std::string plugin)
    : std::runtime_error(message), kind_(kind), detail_(std::move(detail)), plugin_(std::move(plugin)) {}

SandboxError SandboxError::missingCapability(PluginManifest::PluginCapability capability, std::string plugin) {
    SandboxError error(Kind::missingCapability,
                       "Plug-in " + plugin + " needs the capability " + std::string(rawValue(capability)) +
                           ", which this host does not grant",
                       std::string(rawValue(capability)), plugin);
    error.capability_ = capability;
    return error;
}

// The message is built before `resource` and `plugin` are moved from; building it later would read
// emptied strings.
SandboxError SandboxError::accessDenied(std::string resource, std::string plugin) {
    const std::string message = "Plug-in " + plugin + " may not access " + resource;
    return SandboxError(Kind::accessDenied, message, std::move(resource), std::move(plugin));
}

SandboxError SandboxError::invalidManifest(std::string reason, std::string plugin) {
    return SandboxError(Kind::invalidManifest, reason, reason, std::move(plugin));
}

SandboxError SandboxError::hostVersionMismatch(std::string required, std::string current, std::string plugin) {
    const std::string message =
        "Plug-in " + plugin + " needs host version " + required + " or newer; this host is " + current;
    SandboxError error(Kind::hostVersionMismatch, message, std::move(required), std::move(plugin));
    error.current_ = std::move(current);
    return error;
}

SandboxError SandboxError::pathTraversal(std::string path, std::string plugin) {
    const std::string message = "Plug-in " + plugin + " named a path that climbs out of its folder: " + path;
    return SandboxError(Kind::pathTraversal, message, std::move(path), std::move(plugin));
}

PluginSandbox::PluginSandbox(std::string hostVersion, std::set<PluginManifest::PluginCapability> grantedCapabilities,
                             std::vector<fs::path> allowedReadPaths, std::vector<fs::path> allowedWritePaths)
    : hostVersion_(std::move(hostVersion)),
      granted_(std::move(grantedCapabilities)),
      allowedRead_(std::move(allowedReadPaths)),
      allowedWrite_(std::move(allowedWritePaths)) {}

PluginSandbox PluginSandbox::hostDefault() {
    using Capability = PluginManifest::PluginCapability;
    // With both path lists empty, no path can match an entry, so every read or write check under
    // this policy throws.
    return PluginSandbox(std::string(pluginHostVersion),
                         {Capability::realTimeCapable, Capability::supportsHDR, Capability::supportsMultiChannel,
                          Capability::keyframeable},
                         {}, {});
}

namespace {

std::vector<std::int64_t> versionNumbers(std::string_view version) {
    std::vector<std::int64_t> numbers;
    std::size_t start = 0;
    // `<=` lets the piece after the last dot be visited even when it is empty; `substr` accepts a
    // start equal to the size. For "1.2" the pieces start at 0 and 2, then `start` becomes 4, past
    // the size of 3, and the loop ends.
    while (start <= version.size()) {
        const auto end = std::min(version.find('.', start), version.size());
        const auto piece = version.substr(start, end - start);
        if (const auto number = Platform::Core::NumberParser::parseInt64(piece, {.allowPlusSign = true}))
            numbers.push_back(*number);
        start = end + 1;
    }
    return numbers;
}

// Both canonical; the root folder already ends in a separator.
bool isAllowedBy(const std::string& path, const std::string& entry) {
    if (path == entry) return true;
    // The separator keeps siblings apart: entry "/a/b" admits "/a/b/c" but not "/a/bc". Root stays
    // "/", since "//" would match no canonical path.
    const std::string prefix = !entry.empty() && entry.back() == '/' ? entry : entry + "/";
    return path.starts_with(prefix);
}

void validateAccess(const fs::path& path, const std::string& plugin, const std::vector<fs::path>& allowed) {
    const std::string canonical = canonicalPath(path).string();
    if (canonical.find("..") != std::string::npos) throw SandboxError::pathTraversal(canonical, plugin);
    // Entries are made canonical on each call, so a symbolic link in an allowed entry counts as it
    // resolves at that moment, and both sides are compared in the same form.
    for (const auto& entry : allowed)
        if (isAllowedBy(canonical, canonicalPath(entry).string())) return;
    throw SandboxError::accessDenied(canonical, plugin);
}

}  // namespace

bool PluginSandbox::isCompatible(std::string_view current, std::string_view required) {
    const auto have = versionNumbers(current);
    const auto need = versionNumbers(required);
    // The first position that differs decides. "1.10" satisfies "1.9" because 10 > 9 as numbers,
    // though it sorts lower as text; "1.0.0" satisfies "1.0" because the missing third position
    // reads as 0.
    for (std::size_t i = 0; i < std::max(have.size(), need.size()); ++i) {
        const std::int64_t a = i < have.size() ? have[i] : 0;
        const std::int64_t b = i < need.size() ? need[i] : 0;
        if (a != b) return a > b;
    }
    return true;
}

void PluginSandbox::validate(const PluginManifest& manifest) const {
    // The identifier is checked first because each later error uses it to name the plug-in.
    if (manifest.identifier.empty())
        throw SandboxError::invalidManifest("Plugin identifier must not be empty", manifest.identifier);
    if (manifest.name.empty())
        throw SandboxError::invalidManifest("Plugin name must not be empty", manifest.identifier);
    if (!isCompatible(hostVersion_, manifest.minimumHostVersion))
        throw SandboxError::hostVersionMismatch(manifest.minimumHostVersion, hostVersion_, manifest.identifier);
    for (const auto capability : manifest.capabilities)
        if (!granted_.contains(capability)) throw SandboxError::missingCapability(capability, manifest.identifier);
}

bool PluginSandbox::canUseGPU(const PluginManifest& manifest) const {
    using Capability = PluginManifest::PluginCapability;
    // Both sides must agree. Under `hostDefault()` this is false for every manifest, as that
    // policy does not grant `gpuAccelerated`.
    return manifest.capabilities.contains(Capability::gpuAccelerated) && granted_.contains(Capability::gpuAccelerated);
}

void PluginSandbox::validateReadAccess(const fs::path& path, const std::string& plugin) const {
    validateAccess(path, plugin, allowedRead_);
}

void PluginSandbox::validateWriteAccess(const fs::path& path, const std::string& plugin) const {
    validateAccess(path, plugin, allowedWrite_);
}

fs::path canonicalPath(const fs::path& path) {
    std::error_code error;
    // Made absolute first because `weakly_canonical` can leave a relative path relative when no
    // part of it exists, and such text could not be compared with absolute entries. The error-code
    // overloads report file system failures without throwing, which lets the fallbacks below take
    // over.
    fs::path absolute = fs::absolute(path, error);
    if (error) absolute = path;
    fs::path canonical = fs::weakly_canonical(absolute, error);
    if (error) canonical = absolute.lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    std::string text = canonical.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    // The size test in the loop keeps root as "/" rather than reducing it to an empty string.
    return text;
}

// Compares text only and resolves nothing: "/a/b/../c" would count as inside "/a/b", so pass both
// arguments through `canonicalPath` first.
bool isWithin(const fs::path& path, const fs::path& folder) { return isAllowedBy(path.string(), folder.string()); }

}  // namespace PluginKit
