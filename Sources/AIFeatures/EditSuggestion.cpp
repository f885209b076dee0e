/*
 * Translates edit reasons to their text form and back by searching one shared table, so the two
 * directions cannot disagree. A new reason needs a row there and a larger array size.
 */
#include "AIFeatures/EditSuggestion.h"

#include <array>
#include <utility>

namespace AIFeatures {

namespace {

constexpr std::array<std::pair<EditSuggestion::Reason, std::string_view>, 4> rawValues{{
    {EditSuggestion::Reason::sceneCut, "scene_cut"},
    {EditSuggestion::Reason::audioPeak, "audio_peak"},
    {EditSuggestion::Reason::silenceGap, "silence_gap"},
    {EditSuggestion::Reason::combined, "combined"},
}};

}  // namespace

std::string_view rawValue(EditSuggestion::Reason reason) {
    for (const auto& [candidate, text] : rawValues)
        if (candidate == reason) return text;
    // Reached only by a reason without a row in the table; the caller gets an empty view.
    return {};
}

std::optional<EditSuggestion::Reason> reasonFromRawValue(std::string_view text) {
    for (const auto& [reason, candidate] : rawValues)
        if (candidate == text) return reason;
    return std::nullopt;
}

}  // namespace AIFeatures
