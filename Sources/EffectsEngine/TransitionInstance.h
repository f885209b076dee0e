#pragma once
// TransitionInstance: one transition placed at the edit point between two clips — its id, its type, its
// length in seconds and the two clips that meet there (an unordered pair when looking a transition up).
// A value: changing the duration from the timeline makes a new instance of the same type.
//
// JSON: {"id": UUID, "type": TransitionType JSON, "duration": [numerator, denominator], "clipAID": UUID,
// "clipBID": UUID}. Reading throws `Platform::Core::Json::DecodeError` (the first bad field, in that order)
// and ignores keys it does not know.

#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/TransitionType.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

namespace EffectsEngine {

class TransitionInstance {
public:
    TransitionInstance(Platform::Core::Uuid id, TransitionType type, CoreMediaPlus::Rational duration,
                       Platform::Core::Uuid clipAID, Platform::Core::Uuid clipBID)
        : id_(id), type_(type), duration_(duration), clipAID_(clipAID), clipBID_(clipBID) {}

    const Platform::Core::Uuid& id() const { return id_; }
    const TransitionType& type() const { return type_; }
    const CoreMediaPlus::Rational& duration() const { return duration_; }
    const Platform::Core::Uuid& clipAID() const { return clipAID_; }
    const Platform::Core::Uuid& clipBID() const { return clipBID_; }

    void setType(TransitionType type) { type_ = type; }
    void setDuration(CoreMediaPlus::Rational duration) { duration_ = duration; }

    /// True when this transition joins `first` and `second`, in either order.
    bool joins(const Platform::Core::Uuid& first, const Platform::Core::Uuid& second) const {
        return (clipAID_ == first && clipBID_ == second) || (clipAID_ == second && clipBID_ == first);
    }

    Platform::Core::Json::Value toJson() const;
    static TransitionInstance fromJson(const Platform::Core::Json::Value& json);

    friend bool operator==(const TransitionInstance&, const TransitionInstance&) = default;

private:
    Platform::Core::Uuid id_;
    TransitionType type_;
    CoreMediaPlus::Rational duration_;
    Platform::Core::Uuid clipAID_;
    Platform::Core::Uuid clipBID_;
};

}  // namespace EffectsEngine
