#pragma once
// ScopeConfiguration: the settings the four video scopes share — the size of the histogram, waveform
// and parade images (the waveform has one column per pixel of width), the brightness of every trace,
// the parade's columns per channel, the vectorscope's edge, and the vectorscope's graticule and
// skin-tone line. A plain value.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace RenderEngine {

struct ScopeConfiguration {
    enum class ScopeType { histogram, waveform, rgbParade, vectorscope };

    std::int64_t outputWidth = 512;
    std::int64_t outputHeight = 256;
    float brightness = 1.2f;
    bool showGraticule = true;
    std::int64_t paradeColumnCount = 256;
    std::int64_t vectorscopeSize = 256;
    bool showSkinToneLine = false;

    /// The configuration the engine starts with: {512, 256, 1.2, graticule, 256, 256, no skin-tone line}.
    static ScopeConfiguration engineDefault() { return {}; }

    friend bool operator==(const ScopeConfiguration&, const ScopeConfiguration&) = default;
};

using ScopeType = ScopeConfiguration::ScopeType;
inline constexpr std::array allScopeTypes{ScopeType::histogram, ScopeType::waveform, ScopeType::rgbParade,
                                          ScopeType::vectorscope};

/// "histogram", "waveform", "rgbParade", "vectorscope".
std::string_view rawValue(ScopeType type);
/// The type whose raw value is exactly `text`; nothing otherwise (letter case counts).
std::optional<ScopeType> scopeTypeNamed(std::string_view text);

}  // namespace RenderEngine
