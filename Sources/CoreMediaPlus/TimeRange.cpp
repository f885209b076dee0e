#include "CoreMediaPlus/TimeRange.h"

#include <nlohmann/json.hpp>
#include <ostream>

namespace CoreMediaPlus {

namespace Json = Platform::Core::Json;

namespace {

// With an invalid operand the `Rational` ordering is not total, so which operand wins a tie matters:
// the later is y unless y < x, the earlier is y only when y < x.
Rational later(const Rational& x, const Rational& y) { return y >= x ? y : x; }
Rational earlier(const Rational& x, const Rational& y) { return y < x ? y : x; }

}  // namespace

bool TimeRange::contains(const Rational& time) const {
    if (time < start_) return false;
    return time < end();
}

bool TimeRange::overlaps(const TimeRange& other) const {
    if (start_ >= other.end()) return false;
    return other.start_ < end();
}

std::optional<TimeRange> TimeRange::intersection(const TimeRange& other) const {
    const Rational start = later(start_, other.start_);
    const Rational end = earlier(this->end(), other.end());
    if (!(start < end)) return std::nullopt;
    return fromStartEnd(start, end);
}

TimeRange TimeRange::unionWith(const TimeRange& other) const {
    return fromStartEnd(earlier(start_, other.start_), later(end(), other.end()));
}

Json::Value TimeRange::toJson() const {
    Json::Value json = Json::Value::object();
    json["start"] = start_.toJson();
    json["duration"] = duration_.toJson();
    return json;
}

TimeRange TimeRange::fromJson(const Json::Value& json) {
    const Rational start = Rational::fromJson(Json::requireKey(json, "start"));
    const Rational duration = Rational::fromJson(Json::requireKey(json, "duration"));
    return TimeRange(start, duration);
}

std::ostream& operator<<(std::ostream& out, const TimeRange& range) {
    return out << "[" << range.start() << ", +" << range.duration() << ")";
}

}  // namespace CoreMediaPlus
