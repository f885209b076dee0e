#pragma once
// The editing hints of media analysis: suggested edit points and highlight windows.

#include <optional>
#include <string>
#include <string_view>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/MediaTimeRange.h"

namespace AIFeatures {

struct EditSuggestion {
    enum class Reason { sceneCut, audioPeak, silenceGap, combined };

    Platform::Core::MediaTime time;
    Reason reason = Reason::sceneCut;
    /// 0 to 1; an audio peak of full negative scale gives 32768/32767, a little above 1.
    float confidence = 0;
};

/// "scene_cut", "audio_peak", "silence_gap", "combined".
std::string_view rawValue(EditSuggestion::Reason reason);
/// The reason of a raw value; nothing for any other text.
std::optional<EditSuggestion::Reason> reasonFromRawValue(std::string_view text);

struct Highlight {
    Platform::Media::MediaTimeRange timeRange;
    float score = 0;  ///< cut density, 0 to 1
    std::string label;
};

}  // namespace AIFeatures
