#pragma once
// The checks a plug-in bundle passes before any of its code is loaded: where its files are, who owns them and
// who may change them, what its manifest says (against the sandbox's policy; a manifest that asks for the dynamic
// loader's environment is refused), that its shared object is one this host can load and exports the entry point
// for this host's plug-in ABI, and that the libraries it brings pass the same checks (see BundleLibraries.h).

#include "PluginKit/PluginManifest.h"
#include "PluginKit/PluginSandbox.h"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace PluginKit {

/// Why a bundle or a plug-in folder is refused; the message is the reason shown to the user.
class BundleRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct InspectedBundle {
    std::filesystem::path bundle;   ///< canonical folder
    std::filesystem::path library;  ///< canonical shared object inside it
    PluginManifest manifest;        ///< read from manifest.json and accepted by the sandbox
};

/// Largest manifest.json read.
inline constexpr std::size_t maxManifestBytes = 64 * 1024;

/// Throws BundleRefused unless `folder` (canonical) is a folder owned by this user (or the superuser) that neither
/// its group nor others may write. `what` names it in the message.
void requireTrustedFolder(const std::filesystem::path& folder, const std::string& what);

/// Throws BundleRefused unless `file` (canonical) is a regular file owned by this user (or the superuser) that
/// neither its group nor others may write.
void requireTrustedFile(const std::filesystem::path& file);

/// Checks the bundle at `entry` inside the plug-in folder `folder` (canonical). Throws BundleRefused.
InspectedBundle inspectBundle(const std::filesystem::path& entry, const std::filesystem::path& folder,
                              const PluginSandbox& sandbox);

}  // namespace PluginKit
