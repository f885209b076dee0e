/*
 * Implements the identifiers, logical clock and tagged property values of the replicated data,
 * with their JSON forms. A clock issues identifiers made of its site and a growing counter, and
 * merging a remote clock moves that counter past what was seen. Registers are written as a value
 * plus the identifier that stamps it. Decoding reports malformed input by throwing, while an
 * exhausted clock reports itself by returning nothing.
 */
#include "CollaborationKit/CRDTTypes.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace CollaborationKit {

using Json::DecodeError;

namespace {

constexpr std::uint64_t clockLimit = std::numeric_limits<std::uint64_t>::max();

Uuid readUuid(const Json::Value& value) {
    const auto parsed = Uuid::parse(Json::readString(value));
    if (!parsed)
        throw DecodeError(DecodeError::Kind::dataCorrupted, "Attempted to decode UUID from invalid UUID string.");
    return *parsed;
}

}  // namespace

std::uint64_t readUInt64(const Json::Value& value) {
    // The unsigned test comes first because the JSON library also counts unsigned numbers as
    // integers, and values above the signed 64-bit maximum must not pass through the signed read.
    // A negative such as -1 is corrupt data; a floating-point 3.0 is a type mismatch.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        const auto signedValue = value.get<std::int64_t>();
        if (signedValue >= 0) return static_cast<std::uint64_t>(signedValue);
        throw DecodeError(DecodeError::Kind::dataCorrupted, "Number " + std::to_string(signedValue) +
                                                                " is not representable as an unsigned 64-bit integer.");
    }
    throw DecodeError(DecodeError::Kind::typeMismatch,
                      "Expected an unsigned 64-bit integer but found " + Json::describeType(value) + ".");
}

Json::Value CRDTIdentifier::toJson() const { return Json::Value{{"siteID", siteID.string()}, {"clock", clock}}; }

CRDTIdentifier CRDTIdentifier::fromJson(const Json::Value& json) {
    return CRDTIdentifier{readUuid(Json::requireKey(json, "siteID")), readUInt64(Json::requireKey(json, "clock"))};
}

std::uint64_t LamportClock::value() const {
    std::lock_guard lock(mutex_);
    return counter_;
}

std::optional<CRDTIdentifier> LamportClock::tick() {
    std::lock_guard lock(mutex_);
    // The counter stops at its maximum instead of wrapping to 0, which would issue identifiers a
    // second time. Check and increment share one lock, so concurrent callers get different clocks.
    if (counter_ == clockLimit) return std::nullopt;
    return CRDTIdentifier{siteID_, ++counter_};
}

void LamportClock::merge(std::uint64_t remoteClock) {
    std::lock_guard lock(mutex_);
    // The result lies above both clocks: local 5 and remote 9 give 10, so the next tick issues 11.
    // At the maximum it saturates, after which ticks return nothing.
    const std::uint64_t highest = std::max(counter_, remoteClock);
    counter_ = highest == clockLimit ? clockLimit : highest + 1;
}

namespace {

// Indexed by the position of the held alternative, so the order must match the payload variant's;
// the strings must also match those the decoder compares.
constexpr const char* typeTags[] = {"double", "string", "bool", "rational"};

}  // namespace

bool operator==(const PropertyValue& a, const PropertyValue& b) {
    if (a.payload_.index() != b.payload_.index()) return false;
    // Rationals are compared by their stored numerator and denominator. The indices were found
    // equal above, so the other side holds a rational too and the dereference is valid.
    if (const auto* rational = a.as<Rational>()) {
        const auto& other = *b.as<Rational>();
        return rational->numerator() == other.numerator() && rational->denominator() == other.denominator();
    }
    return a.payload_ == b.payload_;  // double == double is numeric equality
}

Json::Value PropertyValue::toJson() const {
    Json::Value payload = std::visit(
        [](const auto& value) -> Json::Value {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, Rational>) {
                return value.toJson();
            } else if constexpr (std::is_same_v<T, double>) {
                // JSON has no notation for NaN or infinity, so these are refused here rather than
                // written as something that would not read back as a double.
                if (!std::isfinite(value)) throw Json::EncodeError("Unable to encode a non-finite double.");
                return Json::Value(value);
            } else {
                return Json::Value(value);
            }
        },
        payload_);
    return Json::Value{{"type", typeTags[payload_.index()]}, {"payload", std::move(payload)}};
}

PropertyValue PropertyValue::fromJson(const Json::Value& json) {
    const std::string tag = Json::stringAt(json, "type");
    const Json::Value& payload = Json::requireKey(json, "payload");
    if (tag == "double") return PropertyValue(Json::readDouble(payload));
    if (tag == "string") return PropertyValue(Json::readString(payload));
    if (tag == "bool") return PropertyValue(Json::readBool(payload));
    if (tag == "rational") return PropertyValue(Rational::fromJson(payload));
    throw DecodeError(DecodeError::Kind::dataCorrupted, "Cannot initialize ValueType from invalid String value " + tag);
}

Json::Value toJson(const LWWRegister<PropertyValue>& reg) {
    return Json::Value{{"value", reg.value().toJson()}, {"timestamp", reg.timestamp().toJson()}};
}

LWWRegister<PropertyValue> propertyRegisterFromJson(const Json::Value& json) {
    return LWWRegister<PropertyValue>(PropertyValue::fromJson(Json::requireKey(json, "value")),
                                      CRDTIdentifier::fromJson(Json::requireKey(json, "timestamp")));
}

}  // namespace CollaborationKit

std::size_t std::hash<CollaborationKit::PropertyValue>::operator()(
    const CollaborationKit::PropertyValue& value) const noexcept {
    const auto& payload = value.payload();
    // Seeding with the alternative's index lets values of different types start from different
    // states, such as true and 1.0.
    std::size_t seed = payload.index();
    const auto mix = [&seed](std::size_t h) { seed ^= h + 0x9E3779B97F4A7C15ULL + (seed << 6) + (seed >> 2); };
    if (const auto* number = value.as<double>()) {
        // Negative zero equals positive zero but may have other bits, so both are hashed as 0.0 to
        // keep equal values on equal hashes.
        mix(std::hash<double>{}(*number == 0.0 ? 0.0 : *number));
    } else if (const auto* text = value.as<std::string>()) {
        mix(std::hash<std::string>{}(*text));
    } else if (const auto* flag = value.as<bool>()) {
        mix(*flag ? 1 : 0);
    } else {
        // This branch assumes a rational is all that remains; a new alternative needs its own
        // branch, or the dereference meets a null pointer.
        mix(std::hash<CoreMediaPlus::Rational>{}(*value.as<CoreMediaPlus::Rational>()));
    }
    return seed;
}
