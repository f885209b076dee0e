#pragma once
// ProxyManager: the registry of proxies: which original media files have a proxy and where, which have one
// being made, and the one switch that makes playback read proxies instead of originals. Files are keys as
// spelled: two spellings of one file are two keys. The registry does not look at the files: a proxy
// deleted on disk still resolves (a composition then finds its media missing).
//
// In memory only, empty and switched off when made. Every operation is short and takes one lock, so any
// thread may call any of them and never sees a half-made change.

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "MediaManager/ProxyStatus.h"

namespace MediaManager {

class ProxyManager {
public:
    bool useProxy() const;
    void setUseProxy(bool on);

    /// Maps `original` to `proxy` (replacing an earlier proxy of it) and ends its generating state.
    void registerProxy(const std::filesystem::path& original, const std::filesystem::path& proxy);
    void markGenerating(const std::filesystem::path& original);
    /// Ends the generating state without touching a mapping (a generation that failed or was cancelled).
    void clearGenerating(const std::filesystem::path& original);
    /// Forgets the mapping and the generating state.
    void removeProxy(const std::filesystem::path& original);

    /// The proxy when the switch is on and one is mapped; otherwise `original` itself.
    std::filesystem::path resolveURL(const std::filesystem::path& original) const;
    /// generating while one is being made (even with a proxy mapped), else proxy or original by the switch.
    ProxyClipStatus status(const std::filesystem::path& original) const;
    std::map<std::filesystem::path, std::filesystem::path> allMappings() const;
    /// Whether a proxy is mapped, whatever the switch.
    bool hasProxy(const std::filesystem::path& original) const;
    /// Forgets every mapping and generating state; the switch keeps its value.
    void clearAll();

private:
    mutable std::mutex mutex_;
    std::map<std::filesystem::path, std::filesystem::path> proxyMappings_;
    std::set<std::filesystem::path> generating_;
    bool useProxy_ = false;
};

}  // namespace MediaManager
