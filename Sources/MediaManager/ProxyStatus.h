#pragma once
// ProxyStatus: where one proxy generation stands, as its progress reports say it: generating (with the
// share done, 0 … 1), ready (with the proxy file), failed (with the reason) or not started. The generator
// never reports `notStarted`; it is there for callers that keep a status per item.
//
// ProxyClipStatus: which file plays for an original: the original, its proxy, or neither decided yet
// because its proxy is being generated.

#include <filesystem>
#include <string>

namespace MediaManager {

struct ProxyStatus {
    enum class Kind { generating, ready, failed, notStarted };

    Kind kind = Kind::notStarted;
    float progress = 0.0f;       ///< generating only
    std::filesystem::path url;   ///< ready only
    std::string failureMessage;  ///< failed only

    static ProxyStatus generating(float progress) { return {Kind::generating, progress, {}, {}}; }
    static ProxyStatus ready(std::filesystem::path url) { return {Kind::ready, 0.0f, std::move(url), {}}; }
    static ProxyStatus failed(std::string message) { return {Kind::failed, 0.0f, {}, std::move(message)}; }
    static ProxyStatus notStarted() { return {}; }

    /// generating(50%) (the share truncated to whole percent), ready(clip_proxy.mov), failed(<reason>),
    /// notStarted.
    std::string description() const;

    friend bool operator==(const ProxyStatus&, const ProxyStatus&) = default;
};

enum class ProxyClipStatus { original, proxy, generating };

}  // namespace MediaManager
