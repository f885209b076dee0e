/*
 * Converts transcription segments to media times and to and from JSON, and answers questions about
 * a whole list of them. The list's joined text is built once at construction, while averages and
 * range queries walk the segments on each call.
 */
#include "AIFeatures/TranscriptionSegment.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Json.h"

namespace AIFeatures {

namespace Json = Platform::Core::Json;
using Platform::Core::MediaTime;

namespace {

constexpr std::int32_t segmentTimescale = 600;

}  // namespace

MediaTime TranscriptionSegment::startTime() const { return MediaTime::fromSeconds(timestamp, segmentTimescale); }

MediaTime TranscriptionSegment::endTime() const {
    // The sum is formed in seconds and converted once; 1.0 + 0.5 gives 900 units of 1/600 s.
    return MediaTime::fromSeconds(timestamp + duration, segmentTimescale);
}

nlohmann::json TranscriptionSegment::toJson() const {
    nlohmann::json json{{"id", id.string()},
                        {"text", text},
                        {"timestamp", timestamp},
                        {"duration", duration},
                        {"confidence", confidence}};
    // JSON has no NaN or infinity, and nlohmann would write them as null, which fromJson could not
    // read back as a number.
    Json::requireFinite(json);
    return json;
}

TranscriptionSegment TranscriptionSegment::fromJson(const nlohmann::json& json) {
    Json::requireObject(json);
    const auto id = Platform::Core::Uuid::parse(Json::stringAt(json, "id"));
    if (!id)
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted,
                                "Attempted to decode UUID from invalid UUID string.");
    TranscriptionSegment segment(Json::stringAt(json, "text"), Json::doubleAt(json, "timestamp"),
                                 Json::doubleAt(json, "duration"),
                                 static_cast<float>(Json::doubleAt(json, "confidence")));
    // The constructor gave the segment a random id; the stored one replaces it so that a reread
    // segment compares equal to the saved one.
    segment.id = *id;
    return segment;
}

TranscriptionResult::TranscriptionResult(std::vector<TranscriptionSegment> segments, double clipDuration)
    : segments_(std::move(segments)), clipDuration_(clipDuration) {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        // The space depends on position, not on content: "a", "" and "b" give two spaces between a
        // and b.
        if (i > 0) fullText_ += ' ';
        fullText_ += segments_[i].text;
    }
}

float TranscriptionResult::averageConfidence() const {
    // Avoids 0/0, which would yield NaN.
    if (segments_.empty()) return 0;
    float sum = 0;
    for (const auto& segment : segments_) sum += segment.confidence;
    return sum / static_cast<float>(segments_.size());
}

std::vector<TranscriptionSegment> TranscriptionResult::segmentsIn(double lower, double upper) const {
    std::vector<TranscriptionSegment> touching;
    // Both ends are inclusive, so a segment from 2 to 3 is returned for [0, 2] and also for [3,
    // 5].
    for (const auto& segment : segments_)
        if (segment.timestamp <= upper && segment.timestamp + segment.duration >= lower) touching.push_back(segment);
    return touching;
}

}  // namespace AIFeatures
