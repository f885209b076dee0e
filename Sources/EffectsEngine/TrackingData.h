#pragma once
// Motion-tracking samples and their interpolation.
//
// A `TrackingResult` is one box around a tracked object in one frame, in normalised image coordinates (0 to 1
// of the frame, origin at the lower left), with the tracker's confidence and the frame's time. `TrackingData`
// holds the samples in ascending time, as the tracker appends them (nothing sorts them), and answers for any
// time the box, its centre, its size and the confidence:
// - no sample: the zero box and confidence 0; one sample: that sample at any time;
// - at or before the first sample's time: the first sample; at or after the last's: the last;
// - otherwise between sample k (the last whose time is at or before the query, so of two samples with the
//   same time the later one) and sample k + 1, linearly in the time between them (origin and size
//   componentwise); when their times do not increase, sample k.
// Times are compared exactly as rationals.
//
// JSON: a sample is {"boundingBox": [[x, y], [width, height]], "confidence": number, "time": [numerator,
// denominator]}, tracking data {"samples": [...]}; every key required. Reading throws
// `Platform::Core::Json::DecodeError`.

#include <optional>
#include <utility>
#include <vector>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"

namespace EffectsEngine {

struct TrackingPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const TrackingPoint&, const TrackingPoint&) = default;
};

struct TrackingSize {
    double width = 0;
    double height = 0;
    friend bool operator==(const TrackingSize&, const TrackingSize&) = default;
};

struct TrackingRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }
    friend bool operator==(const TrackingRect&, const TrackingRect&) = default;
};

struct TrackingResult {
    TrackingRect boundingBox;
    float confidence = 0;
    CoreMediaPlus::Rational time;

    Platform::Core::Json::Value toJson() const;
    static TrackingResult fromJson(const Platform::Core::Json::Value& json);
    friend bool operator==(const TrackingResult&, const TrackingResult&) = default;
};

struct TrackingData {
    std::vector<TrackingResult> samples;

    bool isEmpty() const { return samples.empty(); }
    /// (first sample's time, last sample's time); nothing without samples.
    std::optional<std::pair<CoreMediaPlus::Rational, CoreMediaPlus::Rational>> timeRange() const;

    TrackingRect boundingBoxAt(const CoreMediaPlus::Rational& time) const;
    /// The centre of `boundingBoxAt`.
    TrackingPoint positionAt(const CoreMediaPlus::Rational& time) const;
    /// The size of `boundingBoxAt`.
    TrackingSize scaleAt(const CoreMediaPlus::Rational& time) const;
    float confidenceAt(const CoreMediaPlus::Rational& time) const;

    Platform::Core::Json::Value toJson() const;
    static TrackingData fromJson(const Platform::Core::Json::Value& json);
    friend bool operator==(const TrackingData&, const TrackingData&) = default;

private:
    struct Span {
        std::size_t from;
        double fraction;  // 0 means sample `from` itself
    };
    /// The sample at or before `time` and how far towards the next one `time` lies. Requires samples.
    Span spanAt(const CoreMediaPlus::Rational& time) const;
};

}  // namespace EffectsEngine
