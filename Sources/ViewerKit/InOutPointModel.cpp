/*
 * Sets and clears both marks through one write function, which stores the value before announcing
 * it, so listeners read the new mark.
 */
#include "ViewerKit/InOutPointModel.h"

#include <utility>

namespace ViewerKit {

using CoreMediaPlus::Rational;

InOutPointModel::InOutPointModel(std::optional<Rational> inPoint, std::optional<Rational> outPoint)
    : inPoint_(inPoint), outPoint_(outPoint) {}

void InOutPointModel::write(std::optional<Rational>& mark, std::optional<Rational> value, Property property) {
    // Two empty marks compare equal, so clearing a mark that is not set stays silent.
    if (mark == value) return;
    mark = value;
    changed_.emit(property);
}

void InOutPointModel::setIn(const Rational& time) { write(inPoint_, time, Property::inPoint); }
void InOutPointModel::setOut(const Rational& time) { write(outPoint_, time, Property::outPoint); }
void InOutPointModel::clearIn() { write(inPoint_, std::nullopt, Property::inPoint); }
void InOutPointModel::clearOut() { write(outPoint_, std::nullopt, Property::outPoint); }

void InOutPointModel::clearBoth() {
    // A listener called for the in point still sees the old out point.
    clearIn();
    clearOut();
}

std::optional<Rational> InOutPointModel::markedDuration() const {
    if (!inPoint_ || !outPoint_) return std::nullopt;
    const Rational duration = *outPoint_ - *inPoint_;
    // In at 5 and out at 3 gives -2, hence no duration.
    if (!(duration > Rational::zero())) return std::nullopt;
    return duration;
}

bool InOutPointModel::contains(const Rational& time) const {
    return inPoint_ && outPoint_ && *inPoint_ <= time && time < *outPoint_;
}

}  // namespace ViewerKit
