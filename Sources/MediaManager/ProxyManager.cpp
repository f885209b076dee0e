/*
 * Keeps a map from originals to proxies, a set of originals being generated and the switch, all
 * guarded by one mutex that every method holds for its whole body. An original may be in both the
 * map and the set.
 */
#include "MediaManager/ProxyManager.h"

namespace MediaManager {

namespace fs = std::filesystem;

bool ProxyManager::useProxy() const {
    std::lock_guard lock(mutex_);
    return useProxy_;
}

void ProxyManager::setUseProxy(bool on) {
    std::lock_guard lock(mutex_);
    useProxy_ = on;
}

void ProxyManager::registerProxy(const fs::path& original, const fs::path& proxy) {
    std::lock_guard lock(mutex_);
    proxyMappings_.insert_or_assign(original, proxy);
    // Done under the same lock as the mapping, so no reader sees the new proxy still marked as
    // generating.
    generating_.erase(original);
}

void ProxyManager::markGenerating(const fs::path& original) {
    std::lock_guard lock(mutex_);
    // Leaves any mapping alone: resolveURL can go on returning the earlier proxy meanwhile.
    generating_.insert(original);
}

void ProxyManager::clearGenerating(const fs::path& original) {
    std::lock_guard lock(mutex_);
    generating_.erase(original);
}

void ProxyManager::removeProxy(const fs::path& original) {
    std::lock_guard lock(mutex_);
    proxyMappings_.erase(original);
    generating_.erase(original);
}

fs::path ProxyManager::resolveURL(const fs::path& original) const {
    std::lock_guard lock(mutex_);
    if (!useProxy_) return original;
    const auto found = proxyMappings_.find(original);
    // Returned by value, since a reference into the map could dangle once the lock is released.
    return found == proxyMappings_.end() ? original : found->second;
}

ProxyClipStatus ProxyManager::status(const fs::path& original) const {
    std::lock_guard lock(mutex_);
    if (generating_.contains(original)) return ProxyClipStatus::generating;
    if (proxyMappings_.contains(original)) return useProxy_ ? ProxyClipStatus::proxy : ProxyClipStatus::original;
    return ProxyClipStatus::original;
}

std::map<fs::path, fs::path> ProxyManager::allMappings() const {
    std::lock_guard lock(mutex_);
    // A snapshot; later changes do not reach it.
    return proxyMappings_;
}

bool ProxyManager::hasProxy(const fs::path& original) const {
    std::lock_guard lock(mutex_);
    return proxyMappings_.contains(original);
}

void ProxyManager::clearAll() {
    std::lock_guard lock(mutex_);
    proxyMappings_.clear();
    generating_.clear();
}

}  // namespace MediaManager
