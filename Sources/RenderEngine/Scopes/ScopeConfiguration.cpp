/*
 * Maps scope types to names with one switch and finds a type by searching those same names, so
 * both directions agree.
 */
#include "RenderEngine/Scopes/ScopeConfiguration.h"

namespace RenderEngine {

std::string_view rawValue(ScopeType type) {
    switch (type) {
    case ScopeType::histogram:
        return "histogram";
    case ScopeType::waveform:
        return "waveform";
    case ScopeType::rgbParade:
        return "rgbParade";
    case ScopeType::vectorscope:
        return "vectorscope";
    }
    // Reached only by a value outside the enumerators.
    return "histogram";
}

std::optional<ScopeType> scopeTypeNamed(std::string_view text) {
    for (auto type : allScopeTypes)
        if (rawValue(type) == text) return type;
    return std::nullopt;
}

}  // namespace RenderEngine
