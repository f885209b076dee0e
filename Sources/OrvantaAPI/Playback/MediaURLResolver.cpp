#include "OrvantaAPI/Playback/MediaURLResolver.h"

namespace OrvantaAPI {

using Purpose = RenderEngine::CompositionBuilder::Purpose;

namespace {

// Parameters, not captures: the task must not depend on the lambda object that made it.
Platform::Core::Task<std::filesystem::path> resolved(std::shared_ptr<const MediaManager::ProxyManager> proxies,
                                                     std::filesystem::path url, Purpose purpose) {
    if (purpose == Purpose::delivery || !proxies) co_return url;
    co_return proxies->resolveURL(url);
}

}  // namespace

RenderEngine::CompositionBuilder::URLResolver makeMediaURLResolver(
    std::shared_ptr<const MediaManager::ProxyManager> proxies) {
    return [proxies = std::move(proxies)](std::filesystem::path url, Purpose purpose) {
        return resolved(proxies, std::move(url), purpose);
    };
}

}  // namespace OrvantaAPI
