#pragma once
// Plug-in bundles for the tests: the sample bundles and fixture shared objects built in the build tree, copied
// into temporary plug-in folders (with the permissions a user's install would have), and the marker folder the
// fixtures' static constructors write into when their code runs.

#include <elf.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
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

/// The library the "Marker<RunPath|RPath|RunPathUp>" fixtures need.
inline fs::path dependencyLibrary() {
    return fs::path(ORVANTA_PLUGIN_FIXTURES_DIR) / "deps" / "libMarkerDependency.so";
}

/// `folder` (made 0755) holding a copy of the needed library (0644), where the loader would look for it.
inline fs::path placeDependency(const fs::path& folder) {
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms(0755));
    fs::copy_file(dependencyLibrary(), folder / dependencyLibrary().filename());
    fs::permissions(folder / dependencyLibrary().filename(), fs::perms(0644));
    return folder;
}

/// Replaces the first `from` in the file with `to` (of the same length).
inline void patchFile(const fs::path& file, const std::string& from, const std::string& to) {
    std::string bytes = TestSupport::readFile(file);
    const auto at = bytes.find(from);
    if (at == std::string::npos || from.size() != to.size()) throw std::runtime_error("cannot patch " + file.string());
    bytes.replace(at, from.size(), to);
    const auto permissions = fs::status(file).permissions();
    TestSupport::writeFile(file, bytes);
    fs::permissions(file, permissions);
}

/// The file offset of the dynamic entry tagged `tag` in an ELF shared object's bytes (found through its program
/// headers); throws when there is none.
inline std::size_t dynamicEntryOffset(const std::string& bytes, std::int64_t tag) {
    Elf64_Ehdr header;
    std::memcpy(&header, bytes.data(), sizeof header);
    for (std::size_t i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type != PT_DYNAMIC) continue;
        for (std::size_t at = segment.p_offset; at + sizeof(Elf64_Dyn) <= segment.p_offset + segment.p_filesz;
             at += sizeof(Elf64_Dyn)) {
            Elf64_Dyn entry;
            std::memcpy(&entry, bytes.data() + at, sizeof entry);
            if (entry.d_tag == tag) return at;
        }
    }
    throw std::runtime_error("no dynamic entry with tag " + std::to_string(tag));
}

/// Gives the file's dynamic entry tagged `from` the tag `to`.
inline void setDynamicTag(const fs::path& file, std::int64_t from, std::int64_t to) {
    std::string bytes = TestSupport::readFile(file);
    std::memcpy(bytes.data() + dynamicEntryOffset(bytes, from), &to, sizeof to);
    const auto permissions = fs::status(file).permissions();
    TestSupport::writeFile(file, bytes);
    fs::permissions(file, permissions);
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

/// While it exists, fixture plug-ins leave "<bundle folder name>.ran" in its folder when their code runs, and the
/// library they need leaves "MarkerDependency.ran".
class CodeRunMarkers {
public:
    CodeRunMarkers() { ::setenv("ORVANTA_PLUGIN_MARKER_DIR", folder_.path().c_str(), 1); }
    ~CodeRunMarkers() { ::unsetenv("ORVANTA_PLUGIN_MARKER_DIR"); }
    bool ran(const std::string& bundleFolderName) const { return fs::exists(folder_ / (bundleFolderName + ".ran")); }

private:
    TestSupport::TempDir folder_{"plugin-markers"};
};

}  // namespace PluginTests
