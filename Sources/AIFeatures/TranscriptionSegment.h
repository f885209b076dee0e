#pragma once
// The results of speech transcription: timed, scored text segments and the list of them for one file.

#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Core/MediaTime.h"
#include "Platform/Core/Uuid.h"

namespace AIFeatures {

struct TranscriptionSegment {
    Platform::Core::Uuid id = Platform::Core::Uuid::random();
    std::string text;
    double timestamp = 0;  ///< seconds from the start of the media
    double duration = 0;   ///< seconds
    float confidence = 0;  ///< 0 to 1

    TranscriptionSegment() = default;
    /// A segment with a new id.
    TranscriptionSegment(std::string text, double timestamp, double duration, float confidence)
        : text(std::move(text)), timestamp(timestamp), duration(duration), confidence(confidence) {}

    /// `timestamp` at timescale 600.
    Platform::Core::MediaTime startTime() const;
    /// `timestamp` + `duration` at timescale 600.
    Platform::Core::MediaTime endTime() const;

    /// {"id", "text", "timestamp", "duration", "confidence"}; reading requires all five with their types
    /// (Platform::Core::Json::DecodeError otherwise), writing refuses non-finite numbers.
    nlohmann::json toJson() const;
    static TranscriptionSegment fromJson(const nlohmann::json& json);

    friend bool operator==(const TranscriptionSegment&, const TranscriptionSegment&) = default;
};

class TranscriptionResult {
public:
    TranscriptionResult() = default;
    TranscriptionResult(std::vector<TranscriptionSegment> segments, double clipDuration);

    const std::vector<TranscriptionSegment>& segments() const { return segments_; }
    /// Every segment's text joined with one space between neighbours (empty texts included).
    const std::string& fullText() const { return fullText_; }
    double clipDuration() const { return clipDuration_; }
    /// The mean confidence; 0 without segments.
    float averageConfidence() const;
    /// The segments that touch [lower, upper]: timestamp ≤ upper and timestamp + duration ≥ lower, in order.
    std::vector<TranscriptionSegment> segmentsIn(double lower, double upper) const;

private:
    std::vector<TranscriptionSegment> segments_;
    std::string fullText_;
    double clipDuration_ = 0;
};

}  // namespace AIFeatures
