/*
 * Generates proxy media on the facade's own worker, records finished proxies in the registry and
 * announces changes to playback. Each generation hops to the worker, then runs the generator with
 * a token that joins the caller's cancellation to the facade's teardown. Registering wraps that
 * same path: mark the source, generate, then either clear the mark or store the mapping and
 * announce it. The playback switch shares that announcement, which is posted to the main executor.
 */
#include "OrvantaAPI/Facades/ProxyAPI.h"

#include <cstdlib>

#include "Platform/Core/MainExecutor.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;
using CoreMediaPlus::ProxyPreset;
using MediaManager::ProxyGenerator;

namespace {

// A stop token that is asked to stop when either of two others is: the caller's or the facade's teardown.
class StopOnEither {
public:
    StopOnEither(const std::stop_token& first, const std::stop_token& second)
        : first_(first, Request{&source_}), second_(second, Request{&source_}) {}
    std::stop_token token() const { return source_.get_token(); }

private:
    struct Request {
        std::stop_source* source;
        void operator()() const noexcept { source->request_stop(); }
    };
    // Declared before the callbacks on purpose: a stop_callback built on a token that is already
    // stopped runs at once, inside the constructor, so source_ must exist by then. On destruction
    // the callbacks unregister first, while source_ is still there.
    std::stop_source source_;
    std::stop_callback<Request> first_;
    std::stop_callback<Request> second_;
};

}  // namespace

ProxyAPI::ProxyAPI(std::function<void()> onChange)
    : onChange_(std::move(onChange)), worker_(std::make_unique<Platform::Core::ThreadPool>(1)) {}

ProxyAPI::~ProxyAPI() {
    // Asked before the shutdown, so that a running generation already sees the stop while the
    // worker winds down.
    teardown_.request_stop();
    worker_->shutdown();
}

Platform::Core::Task<fs::path> ProxyAPI::generateProxy(fs::path source, ProxyPreset preset, fs::path outputDirectory,
                                                       std::stop_token cancellation,
                                                       ProxyGenerator::ProgressHandler onProgress) {
    // The coroutine frame shares ownership of the generator, so it lives as long as the generation
    // does.
    auto generator = generator_;
    co_await Platform::Core::resumeOn(*worker_);
    // Lives in the coroutine frame until the generator has finished; destroying it earlier would
    // cut the link from both tokens.
    const StopOnEither stop(cancellation, teardown_.get_token());
    co_return co_await generator->generateProxy(std::move(source), preset, std::move(outputDirectory), stop.token(),
                                                std::move(onProgress));
}

Platform::Core::Task<fs::path> ProxyAPI::generateAndRegisterProxy(fs::path source, ProxyPreset preset,
                                                                  fs::path outputDirectory,
                                                                  std::stop_token cancellation,
                                                                  ProxyGenerator::ProgressHandler onProgress) {
    auto manager = manager_;
    manager->markGenerating(source);
    fs::path proxy;
    try {
        // The source is copied, not moved, because clearing the mark or registering the proxy
        // still needs it afterwards.
        proxy = co_await generateProxy(source, preset, std::move(outputDirectory), std::move(cancellation),
                                       std::move(onProgress));
    } catch (...) {
        manager->clearGenerating(source);
        throw;
    }
    // Registered before the announcement, so a handler that resolves the file finds the new proxy.
    manager->registerProxy(source, proxy);
    announceChange();
    co_return proxy;
}

Platform::Core::Task<> ProxyAPI::generateProxyWithProgress(fs::path source, ProxyPreset preset,
                                                           fs::path outputDirectory,
                                                           ProxyGenerator::ProgressHandler onStatus,
                                                           std::stop_token cancellation) {
    auto generator = generator_;
    co_await Platform::Core::resumeOn(*worker_);
    const StopOnEither stop(cancellation, teardown_.get_token());
    co_await generator->generateProxyWithProgress(std::move(source), preset, std::move(outputDirectory),
                                                  std::move(onStatus), stop.token());
}

// With XDG_CACHE_HOME=/var/c the result is /var/c/Orvanta/Proxies. If it is unset, empty or
// relative and HOME is /home/u, the result is /home/u/.cache/Orvanta/Proxies; with neither usable,
// the system's temporary folder is the base.
fs::path ProxyAPI::defaultOutputDirectory() {
    const char* caches = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    // A relative XDG folder is to be ignored, as the XDG base directory rules say.
    const fs::path base = caches && fs::path(caches).is_absolute() ? fs::path(caches)
                          : home && *home                          ? fs::path(home) / ".cache"
                                                                   : fs::temp_directory_path();
    return base / "Orvanta" / "Proxies";
}

void ProxyAPI::setUseProxy(bool on) {
    // Setting the same value again announces nothing, which spares the listener a needless
    // rebuild.
    if (manager_->useProxy() == on) return;
    manager_->setUseProxy(on);
    announceChange();
}

void ProxyAPI::announceChange() {
    if (!onChange_) return;
    // The closure carries its own copy of the handler, so the posted call does not touch the
    // facade when it runs later.
    Platform::Core::mainExecutor().post([onChange = onChange_] { onChange(); });
}

}  // namespace OrvantaAPI
