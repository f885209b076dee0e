/*
 * Checks a number against the range its parameter declares and, on refusal, builds the message
 * text.
 */
#include "CoreMediaPlus/ParameterRange.h"

#include <cmath>
#include <locale>
#include <sstream>
#include <utility>

namespace CoreMediaPlus {

namespace {

// The classic locale keeps "." as decimal point and adds no digit grouping. Default precision
// shows six significant digits: 1234567 prints as 1.23457e+06.
std::string numberText(double value) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << value;
    return out.str();
}

}  // namespace

std::optional<std::string> parameterRangeRefusal(const ParameterDescriptor& descriptor, double value,
                                                 std::string_view effectName) {
    std::optional<std::pair<double, double>> range;
    if (const auto* f = descriptor.getIf<ParameterDescriptor::Float>()) range = std::pair{f->min, f->max};
    if (const auto* i = descriptor.getIf<ParameterDescriptor::Int>())
        range = std::pair{static_cast<double>(i->min), static_cast<double>(i->max)};
    // The negated comparison also treats NaN bounds as no range, as it does the default 0 and 0.
    if (!range || !(range->first < range->second)) return std::nullopt;
    // Both bounds are inclusive: for 0...10, 10 passes and 10.5 is refused.
    if (std::isfinite(value) && value >= range->first && value <= range->second) return std::nullopt;
    return "Parameter \"" + descriptor.name() + "\" of " + std::string(effectName) + " must lie within " +
           numberText(range->first) + "..." + numberText(range->second) + ", got " + numberText(value);
}

}  // namespace CoreMediaPlus
