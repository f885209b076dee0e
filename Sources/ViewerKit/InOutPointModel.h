#pragma once
// InOutPointModel: a pair of optional marks, in and out, as exact times, with the marked duration and a
// containment test. The marks are stored as given: an in point after the out point is kept as it is.
// `changed` announces a mark only when its value differs. Main executor only.

#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "Platform/Core/Signal.h"

namespace ViewerKit {

class InOutPointModel {
public:
    enum class Property { inPoint, outPoint };

    InOutPointModel(std::optional<CoreMediaPlus::Rational> inPoint, std::optional<CoreMediaPlus::Rational> outPoint);
    InOutPointModel(const InOutPointModel&) = delete;
    InOutPointModel& operator=(const InOutPointModel&) = delete;

    const std::optional<CoreMediaPlus::Rational>& inPoint() const { return inPoint_; }
    const std::optional<CoreMediaPlus::Rational>& outPoint() const { return outPoint_; }
    Platform::Core::Signal<Property>& changed() { return changed_; }

    void setIn(const CoreMediaPlus::Rational& time);
    void setOut(const CoreMediaPlus::Rational& time);
    void clearIn();
    void clearOut();
    /// Clears the in point, then the out point.
    void clearBoth();

    /// Out minus in when both marks are set and the range is not empty; nothing otherwise.
    std::optional<CoreMediaPlus::Rational> markedDuration() const;
    /// True when both marks are set and in ≤ time < out.
    bool contains(const CoreMediaPlus::Rational& time) const;

private:
    void write(std::optional<CoreMediaPlus::Rational>& mark, std::optional<CoreMediaPlus::Rational> value,
               Property property);

    std::optional<CoreMediaPlus::Rational> inPoint_;
    std::optional<CoreMediaPlus::Rational> outPoint_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace ViewerKit
