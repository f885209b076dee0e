#pragma once
// ProxyAPI: proxy media through the engine: makes proxies (ProxyGenerator), keeps the registry of which
// original has which proxy (ProxyManager) and the switch that makes playback read proxies. The engine's
// composition builder resolves every clip's file through `manager()` when it builds for playback; exports
// always read the originals. Turning the switch or registering a proxy calls the change handler, which
// the engine uses to rebuild the program player.
//
// Generations run on the facade's own worker, one at a time, so the editor stays responsive and two
// generations never compete for the machine; their tasks end on that worker. Releasing the facade cancels
// the running generation and drops those queued. A generation that fails or
// is cancelled leaves the registry as it was (an earlier proxy of the file stays mapped and on disk).
// The registry reads and the switch may be used from any thread; the change handler is called on the
// main executor.
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>

#include "CoreMediaPlus/Enumerations.h"
#include "MediaManager/ProxyGenerator.h"
#include "MediaManager/ProxyManager.h"
#include "Platform/Core/Task.h"
#include "Platform/Core/ThreadPool.h"

namespace OrvantaAPI {

class ProxyAPI {
public:
    static constexpr std::array<CoreMediaPlus::ProxyPreset, 3> proxyPresets = {
        CoreMediaPlus::ProxyPreset::halfResolution, CoreMediaPlus::ProxyPreset::quarterResolution,
        CoreMediaPlus::ProxyPreset::proresProxy};

    /// `onChange` (may be empty) hears every change of what playback reads: the switch and new proxies.
    explicit ProxyAPI(std::function<void()> onChange = {});
    ~ProxyAPI();
    ProxyAPI(const ProxyAPI&) = delete;
    ProxyAPI& operator=(const ProxyAPI&) = delete;

    MediaManager::ProxyManager& manager() { return *manager_; }
    const std::shared_ptr<MediaManager::ProxyManager>& sharedManager() const { return manager_; }

    /// Writes the proxy of `source` and returns its file; registers nothing. Throws the generator's errors.
    Platform::Core::Task<std::filesystem::path> generateProxy(
        std::filesystem::path source, CoreMediaPlus::ProxyPreset preset, std::filesystem::path outputDirectory,
        std::stop_token cancellation = {}, MediaManager::ProxyGenerator::ProgressHandler onProgress = {});
    /// Marks the source as generating, writes its proxy and registers it. On failure the mark is cleared
    /// (an earlier mapping stays) and the error passed on.
    Platform::Core::Task<std::filesystem::path> generateAndRegisterProxy(
        std::filesystem::path source, CoreMediaPlus::ProxyPreset preset, std::filesystem::path outputDirectory,
        std::stop_token cancellation = {}, MediaManager::ProxyGenerator::ProgressHandler onProgress = {});
    /// The generator's status reports: generating(0%), progress, then ready or failed; registers nothing.
    Platform::Core::Task<> generateProxyWithProgress(std::filesystem::path source, CoreMediaPlus::ProxyPreset preset,
                                                     std::filesystem::path outputDirectory,
                                                     MediaManager::ProxyGenerator::ProgressHandler onStatus,
                                                     std::stop_token cancellation = {});

    /// Where the editor keeps the proxies it makes: "Proxies" in the user's caches folder
    /// ($XDG_CACHE_HOME/Orvanta, by default ~/.cache/Orvanta). Not created here.
    static std::filesystem::path defaultOutputDirectory();

    void setUseProxy(bool on);
    bool isProxyModeActive() const { return manager_->useProxy(); }
    std::filesystem::path resolveURL(const std::filesystem::path& url) const { return manager_->resolveURL(url); }
    MediaManager::ProxyClipStatus proxyStatus(const std::filesystem::path& url) const { return manager_->status(url); }

private:
    void announceChange();

    std::shared_ptr<MediaManager::ProxyGenerator> generator_ = std::make_shared<MediaManager::ProxyGenerator>();
    std::shared_ptr<MediaManager::ProxyManager> manager_ = std::make_shared<MediaManager::ProxyManager>();
    std::function<void()> onChange_;
    // Asked when the facade goes away, so that a running generation ends soon instead of finishing first.
    std::stop_source teardown_;
    std::unique_ptr<Platform::Core::ThreadPool> worker_;
};

}  // namespace OrvantaAPI
