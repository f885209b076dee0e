#pragma once
// The viewer area's two pickers: which layout it shows and whether the program picture carries a
// comparison overlay. Raw values are the pickers' texts.
#include <array>
#include <optional>
#include <string_view>

namespace OrvantaApp {

enum class ViewerMode { program, dual };
inline constexpr std::array allViewerModes{ViewerMode::program, ViewerMode::dual};

enum class ComparisonMode { off, splitScreen, wipe };
inline constexpr std::array allComparisonModes{ComparisonMode::off, ComparisonMode::splitScreen, ComparisonMode::wipe};

constexpr std::string_view rawValue(ViewerMode mode) {
    return mode == ViewerMode::program ? "Program" : "Source/Program";
}

constexpr std::string_view rawValue(ComparisonMode mode) {
    switch (mode) {
    case ComparisonMode::off:
        return "Off";
    case ComparisonMode::splitScreen:
        return "Split";
    case ComparisonMode::wipe:
        return "Wipe";
    }
    return "Off";
}

/// The mode whose raw value is exactly `text`; nothing for any other text.
inline std::optional<ComparisonMode> comparisonModeNamed(std::string_view text) {
    for (auto mode : allComparisonModes)
        if (rawValue(mode) == text) return mode;
    return std::nullopt;
}

}  // namespace OrvantaApp
