#pragma once
// The replicated building blocks of collaboration.
//
// - `CRDTIdentifier` names every replicated item and timestamped change: the issuing site's id and that
//   site's Lamport clock value. All sites order identifiers alike: by clock, then by the site id's 16 bytes
//   (which equals comparing the upper-case texts).
// - `LamportClock` issues this site's identifiers and merges the clocks it hears. The counter saturates at
//   2^64 − 1: it never wraps and never issues one identifier twice; once exhausted, `tick` answers nothing.
// - `LWWRegister` keeps the value of the greatest timestamp written (last writer wins).
// - `PropertyValue` is the typed value of one clip property.
// JSON forms: identifier {"siteID", "clock"}, property value {"type", "payload"}, register {"value",
// "timestamp"}. Readers throw `Platform::Core::Json::DecodeError`; writers refuse non-finite doubles.

#include <compare>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace CollaborationKit {

using Uuid = Platform::Core::Uuid;
using Rational = CoreMediaPlus::Rational;
namespace Json = Platform::Core::Json;

struct CRDTIdentifier {
    Uuid siteID;
    std::uint64_t clock = 0;

    friend bool operator==(const CRDTIdentifier&, const CRDTIdentifier&) = default;
    friend std::strong_ordering operator<=>(const CRDTIdentifier& a, const CRDTIdentifier& b) {
        if (auto byClock = a.clock <=> b.clock; byClock != 0) return byClock;
        return a.siteID.bytes() <=> b.siteID.bytes();
    }

    Json::Value toJson() const;
    /// Throws DecodeError for a missing key, a site that is not a UUID text or a clock that is not an
    /// integer in 0 … 2^64 − 1.
    static CRDTIdentifier fromJson(const Json::Value& json);
};

/// Reads a JSON integer in 0 … 2^64 − 1 (1.5, −1 and 2^64 are refused).
std::uint64_t readUInt64(const Json::Value& value);

class LamportClock {
public:
    explicit LamportClock(Uuid siteID, std::uint64_t initialValue = 0) : siteID_(siteID), counter_(initialValue) {}
    LamportClock(const LamportClock&) = delete;
    LamportClock& operator=(const LamportClock&) = delete;

    const Uuid& siteID() const { return siteID_; }
    std::uint64_t value() const;
    /// The next identifier of this site; nothing once the counter has reached 2^64 − 1.
    std::optional<CRDTIdentifier> tick();
    /// counter = max(counter, remoteClock) + 1, held at 2^64 − 1.
    void merge(std::uint64_t remoteClock);

private:
    const Uuid siteID_;
    mutable std::mutex mutex_;  // every method is short: a mutex serves as the clock's serial executor
    std::uint64_t counter_;
};

template <class T>
class LWWRegister {
public:
    LWWRegister(T value, CRDTIdentifier timestamp) : value_(std::move(value)), timestamp_(timestamp) {}

    const T& value() const { return value_; }
    const CRDTIdentifier& timestamp() const { return timestamp_; }

    /// Stores `value` when `at` is greater than the stored timestamp; tells whether it did.
    bool set(T value, const CRDTIdentifier& at) {
        if (!(timestamp_ < at)) return false;
        value_ = std::move(value);
        timestamp_ = at;
        return true;
    }
    void merge(const LWWRegister& other) {
        if (timestamp_ < other.timestamp_) *this = other;
    }

    friend bool operator==(const LWWRegister&, const LWWRegister&) = default;

private:
    T value_;
    CRDTIdentifier timestamp_;
};

class PropertyValue {
public:
    using Payload = std::variant<double, std::string, bool, Rational>;

    PropertyValue(Payload payload) : payload_(std::move(payload)) {}  // NOLINT: the cases convert implicitly
    PropertyValue(const char* text) : payload_(std::string(text)) {}  // NOLINT

    const Payload& payload() const { return payload_; }
    template <class Case>
    const Case* as() const {
        return std::get_if<Case>(&payload_);
    }

    /// Same case and equal payloads: doubles numerically (0.0 == −0.0, NaN equals nothing), rationals by
    /// numerator and denominator.
    friend bool operator==(const PropertyValue& a, const PropertyValue& b);

    /// {"type": "double" | "string" | "bool" | "rational", "payload": …}; throws EncodeError for a
    /// non-finite double.
    Json::Value toJson() const;
    static PropertyValue fromJson(const Json::Value& json);

private:
    Payload payload_;
};

Json::Value toJson(const LWWRegister<PropertyValue>& reg);
LWWRegister<PropertyValue> propertyRegisterFromJson(const Json::Value& json);

}  // namespace CollaborationKit

template <>
struct std::hash<CollaborationKit::CRDTIdentifier> {
    std::size_t operator()(const CollaborationKit::CRDTIdentifier& id) const noexcept {
        return std::hash<Platform::Core::Uuid>{}(id.siteID) ^ (id.clock * 0x9E3779B97F4A7C15ULL);
    }
};

template <>
struct std::hash<CollaborationKit::PropertyValue> {
    std::size_t operator()(const CollaborationKit::PropertyValue& value) const noexcept;
};
