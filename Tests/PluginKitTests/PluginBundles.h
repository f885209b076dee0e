#pragma once
// Plug-in bundles for the tests: the sample bundles and fixture shared objects built in the build tree, copied
// into temporary plug-in folders (with the permissions a user's install would have), and the marker folder the
// fixtures' static constructors write into when their code runs.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Support/TempDir.h"

namespace PluginTests {

namespace fs = std::filesystem;

inline fs::path samplePluginsDir() { return ORVANTA_SAMPLE_PLUGINS_DIR; }
inline fs::path fixtureLibrary(const std::string& name) {
    return fs::path(ORVANTA_PLUGIN_FIXTURES_DIR) / (name + ".plugin") / (name + ".so");
}

/// Copies a whole bundle folder into `folder`; folders end up 0755, files keep their execute bit, nothing is
/// writable by group or others.
inline fs::path installBundle(const fs::path& bundle, const fs::path& folder) {
    const fs::path target = folder / bundle.filename();
    fs::copy(bundle, target, fs::copy_options::recursive);
    fs::permissions(target, fs::perms(0755));
    for (const auto& entry : fs::recursive_directory_iterator(target)) {
        if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0755));
        else
            fs::permissions(entry.path(), fs::perms(0644) | (fs::status(entry.path()).permissions() & fs::perms(0100)));
    }
    return target;
}

/// "<folder>/<name>.plugin" holding `manifest` and a copy of the fixture library as "<name>.so".
inline fs::path makeBundle(const fs::path& folder, const std::string& name, const std::string& fixture,
                           const std::string& manifest) {
    const fs::path bundle = folder / (name + ".plugin");
    fs::create_directory(bundle);
    fs::permissions(bundle, fs::perms(0755));
    TestSupport::writeFile(bundle / "manifest.json", manifest);
    fs::copy_file(fixtureLibrary(fixture), bundle / (name + ".so"));
    fs::permissions(bundle / (name + ".so"), fs::perms(0755));
    return bundle;
}

/// The manifest of the marker fixture (identifier "test.marker", a video effect without capabilities), with
/// fields replaced as given.
inline std::string markerManifest(const std::string& identifier = "test.marker",
                                  const std::string& minimumHostVersion = "1.0.0",
                                  const std::string& capabilities = "") {
    return R"({"identifier": ")" + identifier + R"(", "name": "Marker", "version": "1.0.0", "author": "Tests",
        "category": "videoEffect", "minimumHostVersion": ")" +
           minimumHostVersion + R"(", "capabilities": [)" + capabilities + "]}";
}

/// While it exists, fixture plug-ins leave "<bundle folder name>.ran" in its folder when their code runs.
class CodeRunMarkers {
public:
    CodeRunMarkers() { ::setenv("ORVANTA_PLUGIN_MARKER_DIR", folder_.path().c_str(), 1); }
    ~CodeRunMarkers() { ::unsetenv("ORVANTA_PLUGIN_MARKER_DIR"); }
    bool ran(const std::string& bundleFolderName) const { return fs::exists(folder_ / (bundleFolderName + ".ran")); }

private:
    TestSupport::TempDir folder_{"plugin-markers"};
};

}  // namespace PluginTests
