#include "Platform/Text/FontMatching.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>

namespace Platform::Text {

namespace {

// Font names come from templates that users write, so the cache is bounded; it is cleared when full.
constexpr std::size_t maxCachedNames = 256;

std::string matchWithFontconfig(const std::string& requested) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return requested;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(requested.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string family = requested;
    FcChar8* matched = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched && *matched)
        family = reinterpret_cast<const char*>(matched);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

}  // namespace

std::string matchedFontFamily(std::string_view requestedFamily) {
    // A NUL would cut the name short inside fontconfig; such a name matches like the part before it.
    const std::string requested(requestedFamily.substr(0, requestedFamily.find('\0')));
    static std::mutex mutex;
    static std::map<std::string, std::string, std::less<>> cache;
    {
        const std::lock_guard lock(mutex);
        if (const auto found = cache.find(requested); found != cache.end()) return found->second;
    }
    std::string family = matchWithFontconfig(requested);
    const std::lock_guard lock(mutex);
    if (cache.size() >= maxCachedNames) cache.clear();
    cache.emplace(requested, family);
    return family;
}

}  // namespace Platform::Text
