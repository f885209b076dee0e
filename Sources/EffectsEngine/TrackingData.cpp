/*
 * Converts tracking samples to and from JSON and answers queries at arbitrary times by
 * interpolating between neighbouring samples. The box and confidence queries both go through
 * spanAt, which picks a sample and a fraction towards the next one, while centre and size are
 * derived from the interpolated box. The lookups rely on the samples being in ascending time;
 * reading keeps the order of the JSON list and does not sort.
 */
#include "EffectsEngine/TrackingData.h"

#include <nlohmann/json.hpp>

namespace EffectsEngine {

namespace Json = Platform::Core::Json;
using CoreMediaPlus::Rational;

Json::Value TrackingResult::toJson() const {
    Json::Value json = Json::Value::object();
    json["boundingBox"] = Json::Value::array({Json::Value::array({boundingBox.x, boundingBox.y}),
                                              Json::Value::array({boundingBox.width, boundingBox.height})});
    // Widening to double is exact, so a finite confidence survives the narrowing back to float in
    // fromJson.
    json["confidence"] = double(confidence);
    json["time"] = time.toJson();
    return json;
}

namespace {

// A [a, b] pair of numbers.
std::pair<double, double> numberPair(const Json::Value& json) {
    const Json::Value& pair = Json::requireArray(json);
    // The size has to be checked first, because indexing a const JSON array past its end is
    // undefined.
    if (pair.size() != 2)
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "Expected a pair of two numbers.");
    return {Json::readDouble(pair[0]), Json::readDouble(pair[1])};
}

}  // namespace

TrackingResult TrackingResult::fromJson(const Json::Value& json) {
    Json::requireObject(json);
    const Json::Value& box = Json::requireArray(Json::requireKey(json, "boundingBox"));
    if (box.size() != 2)
        throw Json::DecodeError(Json::DecodeError::Kind::dataCorrupted, "A bounding box is [[x, y], [width, height]].");
    const auto [x, y] = numberPair(box[0]);
    const auto [width, height] = numberPair(box[1]);
    TrackingResult result;
    result.boundingBox = {x, y, width, height};
    result.confidence = float(Json::doubleAt(json, "confidence"));
    result.time = Rational::fromJson(Json::requireKey(json, "time"));
    return result;
}

std::optional<std::pair<Rational, Rational>> TrackingData::timeRange() const {
    if (samples.empty()) return std::nullopt;
    // With a single sample both ends are the same time.
    return std::pair{samples.front().time, samples.back().time};
}

TrackingData::Span TrackingData::spanAt(const Rational& time) const {
    const std::size_t count = samples.size();
    if (count == 1 || time <= samples.front().time) return {0, 0};
    // Past this test the time is before the last sample's, so the scan below stops at the
    // second-to-last sample at the latest and k + 1 stays in range.
    if (time >= samples.back().time) return {count - 1, 0};
    // Steps over equal times: for samples at 0, 1, 1 and 2 s, a query at 1 s ends on k = 2, the
    // later duplicate.
    std::size_t k = 0;
    while (k + 1 < count && !(time < samples[k + 1].time)) ++k;
    const Rational interval = samples[k + 1].time - samples[k].time;
    const double seconds = interval.isValid() ? interval.seconds() : 0;
    // The negated test also catches NaN, so zero, negative and invalid intervals all return before
    // the division.
    if (!(seconds > 0)) return {k, 0};
    // For samples at 2 s and 4 s, a query at 2.5 s gives 0.5 / 2 = 0.25.
    return {k, (time - samples[k].time).seconds() / seconds};
}

TrackingRect TrackingData::boundingBoxAt(const Rational& time) const {
    // spanAt reads the first sample, so the empty case must be answered before calling it.
    if (samples.empty()) return {};
    const Span span = spanAt(time);
    const TrackingRect& a = samples[span.from].boundingBox;
    // Must come before reading the next sample, since `from` may be the last one.
    if (span.fraction == 0) return a;
    const TrackingRect& b = samples[span.from + 1].boundingBox;
    const double u = span.fraction;
    // With x going from 0.2 to 0.6 and u = 0.25, the result is 0.2 + 0.25 * 0.4 = 0.3.
    return {a.x + u * (b.x - a.x), a.y + u * (b.y - a.y), a.width + u * (b.width - a.width),
            a.height + u * (b.height - a.height)};
}

TrackingPoint TrackingData::positionAt(const Rational& time) const {
    const TrackingRect box = boundingBoxAt(time);
    return {box.midX(), box.midY()};
}

TrackingSize TrackingData::scaleAt(const Rational& time) const {
    const TrackingRect box = boundingBoxAt(time);
    return {box.width, box.height};
}

float TrackingData::confidenceAt(const Rational& time) const {
    if (samples.empty()) return 0;
    const Span span = spanAt(time);
    const double a = samples[span.from].confidence;
    if (span.fraction == 0) return float(a);
    const double b = samples[span.from + 1].confidence;
    // Computed in double and narrowed to float once, at the end.
    return float(a + (b - a) * span.fraction);
}

Json::Value TrackingData::toJson() const {
    Json::Value list = Json::Value::array();
    for (const auto& sample : samples) list.push_back(sample.toJson());
    Json::Value json = Json::Value::object();
    json["samples"] = std::move(list);
    return json;
}

TrackingData TrackingData::fromJson(const Json::Value& json) {
    Json::requireObject(json);
    TrackingData data;
    // One bad sample throws out of the loop, so no partly read data is returned.
    for (const auto& sample : Json::requireArray(Json::requireKey(json, "samples")))
        data.samples.push_back(TrackingResult::fromJson(sample));
    return data;
}

}  // namespace EffectsEngine
