#include "PluginKit/BundleLibraries.h"

#include "PluginKit/BundleInspection.h"
#include "PluginKit/PluginSandbox.h"
#include "PluginKit/SharedObjectFile.h"

#include <cctype>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace PluginKit {

namespace fs = std::filesystem;

namespace {

/// More libraries of its own than a bundle may bring.
constexpr std::size_t maxLibraries = 64;
/// More files and folders below its run-path folders than a bundle may hold.
constexpr std::size_t maxRunPathEntries = 10'000;

// "$ORIGIN" and "${ORIGIN}" replaced by the object's folder; any other token refused (the loader would read
// $LIB and $PLATFORM by its own rules, and an unknown one as a literal folder name).
std::string expandOrigin(const std::string& entry, const fs::path& origin, const fs::path& object) {
    std::string expanded;
    for (std::size_t i = 0; i < entry.size();) {
        if (entry[i] != '$') {
            expanded += entry[i++];
            continue;
        }
        const std::string_view rest = std::string_view(entry).substr(i + 1);
        std::size_t length = 0;
        if (rest.starts_with("{ORIGIN}")) length = 8;
        else if (rest.starts_with("ORIGIN") &&
                 (rest.size() == 6 || !(std::isalnum(static_cast<unsigned char>(rest[6])) || rest[6] == '_')))
            length = 6;
        if (length == 0)
            throw BundleRefused("shared object " + object.string() + " has a run path with a token other than " +
                                "$ORIGIN (\"" + entry + "\")");
        expanded += origin.string();
        i += 1 + length;
    }
    return expanded;
}

class LibraryCheck {
public:
    explicit LibraryCheck(const fs::path& bundle) : bundle_(bundle) {}

    void run(const fs::path& library) {
        std::deque<Object> queue{{library, {}}};
        while (!queue.empty()) {
            const Object object = std::move(queue.front());
            queue.pop_front();
            if (!checked_.insert(object.file).second) continue;
            if (checked_.size() > maxLibraries)
                throw BundleRefused("the bundle brings more than " + std::to_string(maxLibraries) + " libraries");
            visit(object, queue);
        }
    }

private:
    struct Object {
        fs::path file;                         // canonical, inside the bundle
        std::vector<fs::path> inheritedRPath;  // DT_RPATH folders of the objects that needed it, nearest first
    };

    void visit(const Object& object, std::deque<Object>& queue) {
        LibraryRequests requests;
        try {
            requests = SharedObjectFile::read(object.file).libraryRequests();
        } catch (const SharedObjectError& error) {
            throw BundleRefused("shared object " + object.file.string() + ": " + error.what());
        }
        if (!requests.extraLoads.empty())
            throw BundleRefused("shared object " + object.file.string() + " asks the dynamic loader for more (" +
                                requests.extraLoads.front() + ")");
        const auto runPath = folders(requests.runPath, object.file);
        const auto rPath = folders(requests.rPath, object.file);
        // The loader ignores DT_RPATH, the object's and those above it, when the object has DT_RUNPATH.
        std::vector<fs::path> search = runPath;
        std::vector<fs::path> inherited;
        if (requests.runPath.empty()) {
            search = rPath;
            search.insert(search.end(), object.inheritedRPath.begin(), object.inheritedRPath.end());
            inherited = search;
        }
        for (const auto& name : requests.needed) {
            if (name.empty() || name.find('/') != std::string::npos)
                throw BundleRefused("shared object " + object.file.string() + " needs a library by path (\"" + name +
                                    "\")");
            for (auto& file : find(name, search)) queue.push_back({std::move(file), inherited});
        }
    }

    // The folders of a run path, each checked with all it holds.
    std::vector<fs::path> folders(const std::vector<std::string>& entries, const fs::path& object) {
        std::vector<fs::path> result;
        for (const auto& entry : entries) {
            const std::string what = "shared object " + object.string() + " has the run path \"" + entry + "\"";
            if (entry.empty()) throw BundleRefused(what + ", which names the working folder");
            const fs::path expanded = expandOrigin(entry, object.parent_path(), object);
            if (!expanded.is_absolute()) throw BundleRefused(what + ", which is relative to the working folder");
            const fs::path folder = canonicalPath(expanded);
            if (!isWithin(folder, bundle_))
                throw BundleRefused(what + ", which leads outside the bundle (to " + folder.string() + ")");
            requireTrustedFoldersDownTo(folder);
            sweep(folder);
            result.push_back(folder);
        }
        return result;
    }

    // The libraries the loader might take for `name`: every file of that name in or below a run-path folder (it
    // tries subfolders such as glibc-hwcaps/x86-64-v2/ first, by what the machine offers).
    std::vector<fs::path> find(const std::string& name, const std::vector<fs::path>& search) const {
        std::vector<fs::path> found;
        for (const auto& folder : search) {
            const auto files = filesBelow_.find(folder);
            if (files == filesBelow_.end()) continue;
            for (const auto& [entryName, file] : files->second)
                if (entryName == name) found.push_back(file);
        }
        return found;
    }

    // Every folder from the bundle down to `path` that exists is trusted: none lets another user swap what
    // lies below it.
    void requireTrustedFoldersDownTo(const fs::path& path) const {
        fs::path folder = bundle_;
        for (const auto& part : path.lexically_relative(bundle_)) {
            if (part == ".") continue;
            folder /= part;
            std::error_code error;
            if (!fs::exists(folder, error)) return;
            if (!fs::is_directory(folder, error)) return;
            requireTrustedFolder(folder, "run-path folder");
        }
    }

    // Everything below a run-path folder is trusted and stays in the bundle: the loader looks in its subfolders
    // too, and a library it takes from there runs as soon as it is loaded.
    void sweep(const fs::path& folder) {
        std::error_code error;
        if (!fs::is_directory(folder, error) || !swept_.insert(folder).second) return;
        auto& files = filesBelow_[folder];
        fs::recursive_directory_iterator it(folder, fs::directory_options::follow_directory_symlink, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (++sweptEntries_ > maxRunPathEntries)
                throw BundleRefused("the bundle holds more than " + std::to_string(maxRunPathEntries) +
                                    " files below its run paths");
            const fs::path target = fs::canonical(it->path(), error);
            if (error) break;
            if (!isWithin(target, bundle_))
                throw BundleRefused(it->path().string() + " in a run-path folder leads outside the bundle (to " +
                                    target.string() + ")");
            if (it->is_symlink(error)) requireTrustedFoldersDownTo(target.parent_path());
            if (fs::is_directory(target, error)) {
                requireTrustedFolder(target, "folder");
            } else {
                requireTrustedFile(target);
                files.emplace_back(it->path().filename().string(), target);
            }
        }
        if (error) throw BundleRefused("cannot read run-path folder " + folder.string() + ": " + error.message());
    }

    const fs::path& bundle_;
    std::set<fs::path> checked_;
    std::set<fs::path> swept_;
    std::map<fs::path, std::vector<std::pair<std::string, fs::path>>> filesBelow_;  // name and canonical file
    std::size_t sweptEntries_ = 0;
};

}  // namespace

void requireTrustedLibraries(const fs::path& library, const fs::path& bundle) { LibraryCheck(bundle).run(library); }

}  // namespace PluginKit
