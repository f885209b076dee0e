/*
 * Decides from files alone whether a bundle may be loaded, running none of its code. inspectBundle
 * takes the steps in order: the bundle folder, its manifest, the sandbox policy, the shared object
 * and the libraries that object needs. Paths are resolved before they are checked, and the
 * resolved bundle folder becomes the boundary for what follows. The first failed check ends the
 * inspection with BundleRefused, into which errors from the manifest reader, the sandbox and the
 * shared object reader are also turned.
 */
#include "PluginKit/BundleInspection.h"

#include "Platform/Core/Json.h"
#include "Platform/Core/RegularFile.h"
#include "PluginKit/BundleLibraries.h"
#include "PluginKit/PluginEntryPoint.h"
#include "PluginKit/SharedObjectFile.h"

#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <optional>
#include <string_view>
#include <cstring>
#include <system_error>

namespace PluginKit {

namespace fs = std::filesystem;

namespace {

// Failure, a missing path included, becomes a refusal with the system's reason, so callers use the
// result without testing it.
struct stat statOf(const fs::path& path, bool followLinks) {
    struct stat info {};
    if ((followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0)
        throw BundleRefused(path.string() + ": " + std::strerror(errno));
    return info;
}

void requireTrustedOwnerAndMode(const fs::path& path, const struct stat& info, const std::string& what) {
    if (info.st_uid != ::geteuid() && info.st_uid != 0)
        throw BundleRefused(what + " " + path.string() + " belongs to another user");
    // Either write bit is enough to refuse: mode 0775 fails on the group bit, while 0755 passes.
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        throw BundleRefused(what + " " + path.string() + " may be changed by other users (group or world writable)");
}

// The canonical form of `path`, which must exist and stay inside `container`.
fs::path containedPath(const fs::path& path, const fs::path& container, const std::string& what) {
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link gets past this test and is
    // refused by canonical below with the system's message instead.
    if (!fs::exists(fs::symlink_status(path, error))) throw BundleRefused("no " + what + " " + path.string());
    const fs::path canonical = fs::canonical(path, error);
    if (error) throw BundleRefused(path.string() + ": " + error.message());
    // The resolved path is compared, not the spelled one: a link may point elsewhere within the
    // container, but one that ends outside it is refused.
    if (!isWithin(canonical, container))
        throw BundleRefused(what + " " + path.string() + " leads outside " + container.string() + " (to " +
                            canonical.string() + ")");
    return canonical;
}

// Needs at least one character after the prefix, so "LD_" alone does not match while "ld_preload"
// does.
bool startsWithLoaderVariable(std::string_view text) {
    return text.size() > 3 && (text[0] == 'L' || text[0] == 'l') && (text[1] == 'D' || text[1] == 'd') &&
           text[2] == '_';
}

// A key or an assignment that asks for the dynamic loader's environment ("LD_PRELOAD", "LD_LIBRARY_PATH=…") or
// for libraries loaded beside the plug-in ("environment", "preload"). The host never honours such a request; a
// manifest that makes one is refused rather than loaded as though it had not.
std::optional<std::string> loaderRequest(const nlohmann::json& json) {
    if (json.is_string()) {
        const auto& text = json.get_ref<const std::string&>();
        // A string value counts only as an assignment: "LD_PRELOAD=x.so" is a request, whereas a
        // text that merely begins with "LD_PRELOAD" and has no '=' is not.
        if (startsWithLoaderVariable(text) && text.find('=') != std::string::npos) return text;
        return std::nullopt;
    }
    if (json.is_object())
        for (const auto& [key, value] : json.items()) {
            std::string lower;
            for (const char c : key) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The key alone decides, whatever its value, so even an empty "env" object is a
            // request. Other keys are passed over and their values searched to any depth.
            if (startsWithLoaderVariable(key) || lower == "env" || lower == "environment" || lower == "preload")
                return key;
            if (auto found = loaderRequest(value)) return found;
        }
    if (json.is_array())
        for (const auto& value : json)
            if (auto found = loaderRequest(value)) return found;
    return std::nullopt;
}

PluginManifest readManifest(const fs::path& file) {
    Platform::Core::Json::Value json;
    PluginManifest manifest;
    try {
        json = Platform::Core::Json::parse(Platform::Core::readRegularFile(file, maxManifestBytes));
        manifest = PluginManifest::fromJson(json);
    } catch (const std::exception& error) {
        throw BundleRefused("invalid manifest " + file.string() + ": " + error.what());
    }
    // Searches the whole JSON rather than the parsed manifest, so a request is found under any
    // key. It stands after the try block because the handler there would catch this BundleRefused
    // too and report it as an invalid manifest.
    if (const auto request = loaderRequest(json))
        throw BundleRefused("manifest " + file.string() + " asks for the dynamic loader's environment (" + *request +
                            "); plug-ins cannot set it");
    return manifest;
}

void requireLoadableLibrary(const fs::path& library) {
    try {
        const auto file = SharedObjectFile::read(library);
        if (!file.exportsFunction(pluginEntryPointSymbol))
            throw BundleRefused("shared object " + library.string() + " has no entry point " + pluginEntryPointSymbol);
        // The version is read as data from the file, so a mismatch is known before dlopen could
        // run any static constructor.
        const auto abi = file.exportedUInt32(pluginAbiVersionSymbol);
        if (!abi)
            throw BundleRefused("shared object " + library.string() + " declares no plug-in ABI version (" +
                                pluginAbiVersionSymbol + ")");
        // Only an exact match passes; a library built for a newer ABI is refused just like an
        // older one.
        if (*abi != pluginAbiVersion)
            throw BundleRefused("shared object " + library.string() + " is built for plug-in ABI version " +
                                std::to_string(*abi) + "; this host loads version " + std::to_string(pluginAbiVersion));
    } catch (const SharedObjectError& error) {
        throw BundleRefused("shared object " + library.string() + ": " + error.what());
    }
}

}  // namespace

void requireTrustedFolder(const fs::path& folder, const std::string& what) {
    const auto info = statOf(folder, true);
    if (!S_ISDIR(info.st_mode)) throw BundleRefused(what + " " + folder.string() + " is not a folder");
    requireTrustedOwnerAndMode(folder, info, what);
}

void requireTrustedFile(const fs::path& file) {
    const auto info = statOf(file, true);
    if (!S_ISREG(info.st_mode)) throw BundleRefused(file.string() + " is not a regular file");
    requireTrustedOwnerAndMode(file, info, "file");
}

InspectedBundle inspectBundle(const fs::path& entry, const fs::path& folder, const PluginSandbox& sandbox) {
    InspectedBundle inspected;
    // The entry may itself be a link within the plug-in folder; from here on its target is the
    // container that the manifest and the library must stay in.
    inspected.bundle = containedPath(entry, folder, "bundle");
    requireTrustedFolder(inspected.bundle, "bundle");

    const fs::path manifestFile = containedPath(entry / "manifest.json", inspected.bundle, "manifest");
    requireTrustedFile(manifestFile);
    inspected.manifest = readManifest(manifestFile);
    // The policy is applied before the library is looked at, so a manifest it rejects is reported
    // even when the shared object is missing or broken.
    try {
        sandbox.validate(inspected.manifest);
    } catch (const SandboxError& error) {
        throw BundleRefused(std::string("refused by the plug-in policy: ") + error.what());
    }

    // The name comes from the entry as listed, not from the folder it resolves to, and loses only
    // its last extension: "Blur.v2.bundle" must hold "Blur.v2.so".
    const std::string libraryName = entry.stem().string() + ".so";
    inspected.library = containedPath(entry / libraryName, inspected.bundle, "shared object");
    requireTrustedFile(inspected.library);
    requireLoadableLibrary(inspected.library);
    // Comes last because it starts from the library and expects canonical paths with the library
    // inside the bundle, which containedPath has established.
    requireTrustedLibraries(inspected.library, inspected.bundle);
    return inspected;
}

}  // namespace PluginKit
