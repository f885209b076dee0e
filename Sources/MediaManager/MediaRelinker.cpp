/*
 * Each search folder is handled on its own: matchingFiles walks its tree and gathers a sorted
 * list, preferred picks one entry from that list, and findMovedFile returns at the first pick.
 * File system checks report through error codes, and a failed check counts as no match. The two
 * coroutines add nothing to the search; they only wrap findMovedFile.
 */
#include "MediaManager/MediaRelinker.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <system_error>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaError.h"

namespace MediaManager {

namespace fs = std::filesystem;

namespace {

constexpr double durationTolerance = 0.1;  // seconds: re-wrapping may add or drop a few audio samples

bool isHidden(const fs::path& entry) { return entry.filename().string().starts_with('.'); }

// True when `candidate` (already canonical) lies inside `root` (canonical).
bool liesInside(const fs::path& candidate, const fs::path& root) {
    // Compares whole path components, so /media/clips2 is not inside /media/clips. The root itself
    // does not count as inside.
    const auto [rootEnd, candidateAt] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
    return rootEnd == root.end() && candidateAt != candidate.end();
}

// A regular file the search may return: a plain file, or a link to a regular file inside the folder.
bool isSearchableFile(const fs::directory_entry& entry, const fs::path& canonicalRoot) {
    std::error_code error;
    // Links are tested first because is_regular_file follows them: a link leading out of the
    // folder would otherwise pass unchecked.
    if (entry.is_symlink(error)) {
        const fs::path target = fs::canonical(entry.path(), error);
        if (error || !liesInside(target, canonicalRoot)) return false;
        return fs::is_regular_file(target, error);
    }
    return entry.is_regular_file(error);
}

// Every regular file of the folder's tree whose name `matches`, in path order.
template <class Matches>
std::vector<fs::path> matchingFiles(const fs::path& folder, Matches matches) {
    std::vector<fs::path> found;
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error)) return found;
    // Walks `folder` as given, not `root`, so results keep the caller's spelling; `root` serves
    // only the link check.
    fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        const fs::directory_entry& entry = *walk;
        if (isHidden(entry.path())) {
            // Must come before the next increment, which would otherwise descend into the hidden
            // folder.
            if (entry.is_directory(error)) walk.disable_recursion_pending();
            error.clear();
            continue;
        }
        if (matches(entry.path().filename()) && isSearchableFile(entry, root)) found.push_back(entry.path());
        error.clear();
    }
    std::sort(found.begin(), found.end());
    return found;
}

bool agreesWith(const fs::path& file, const MediaFingerprint& expected) {
    std::error_code error;
    // A known size decides alone, match or not; the duration is consulted only when no size is
    // known.
    if (expected.byteSize) {
        const std::uintmax_t size = fs::file_size(file, error);
        return !error && size == *expected.byteSize;
    }
    if (expected.duration && expected.duration->isValid()) {
        try {
            const auto info = Platform::Media::MediaAsset(file).info();
            if (!info->duration.isNumeric()) return false;
            const double seconds = CoreMediaPlus::Rational(info->duration).seconds();
            // An expected 10.0 s accepts 10.05 s and rejects 10.2 s.
            return std::abs(seconds - expected.duration->seconds()) <= durationTolerance;
        } catch (const Platform::Media::MediaError&) {
            // A candidate that cannot be probed merely fails to agree; the search goes on.
            return false;
        }
    }
    return false;
}

std::optional<fs::path> preferred(const std::vector<fs::path>& candidates, const MediaFingerprint& expected) {
    if (candidates.empty()) return std::nullopt;
    // The fingerprint ranks candidates but never rejects them: a lone candidate is returned
    // unchecked, and when none of several agrees the first in path order is.
    if (candidates.size() > 1)
        for (const fs::path& candidate : candidates)
            if (agreesWith(candidate, expected)) return candidate;
    return candidates.front();
}

}  // namespace

std::optional<fs::path> MediaRelinker::findMovedFile(const fs::path& missingURL,
                                                     const std::vector<fs::path>& searchDirectories,
                                                     const MediaFingerprint& expected) {
    const fs::path fileName = missingURL.filename();
    // Drops only the last extension: take.v2.mov gives take.v2.
    const fs::path baseName = missingURL.stem();
    // A path ending in a separator has no file name to search for.
    if (fileName.empty()) return std::nullopt;
    for (const fs::path& folder : searchDirectories) {
        // An exact name wins even if its fingerprint disagrees and a file sharing only the base
        // name would agree.
        if (auto exact =
                preferred(matchingFiles(folder, [&](const fs::path& name) { return name == fileName; }), expected))
            return exact;
        // Walks the same folder a second time, only after the exact name found nothing there.
        if (auto sameBase = preferred(
                matchingFiles(folder, [&](const fs::path& name) { return name.stem() == baseName; }), expected))
            return sameBase;
    }
    return std::nullopt;
}

Platform::Core::Task<std::optional<fs::path>> MediaRelinker::relink(fs::path missingURL,
                                                                    std::vector<fs::path> searchDirectories,
                                                                    MediaFingerprint expected) const {
    co_return findMovedFile(missingURL, searchDirectories, expected);
}

Platform::Core::Task<std::map<fs::path, fs::path>> MediaRelinker::relinkAll(std::vector<fs::path> missingURLs,
                                                                            fs::path searchDirectory) const {
    std::map<fs::path, fs::path> found;
    // No fingerprint is passed, so several matches resolve to the first in path order. Each
    // missing file costs its own walk, or two.
    for (const fs::path& missing : missingURLs)
        if (auto match = findMovedFile(missing, {searchDirectory})) found.insert_or_assign(missing, *match);
    co_return found;
}

}  // namespace MediaManager
