#pragma once
// The check every effect catalogue applies before a number reaches its renderer: a value outside the range a
// parameter declares could stall the renderer or overflow its arithmetic, so it is refused with a message
// that names the parameter and its range.

#include "CoreMediaPlus/ParameterDescriptor.h"

#include <optional>
#include <string>
#include <string_view>

namespace CoreMediaPlus {

/// Why `value` cannot be given to the number parameter `descriptor` of the effect named `effectName`: outside
/// its declared range, or not finite. Nothing for a value within range or a descriptor that declares no
/// range (not a number, or a minimum not below its maximum).
std::optional<std::string> parameterRangeRefusal(const ParameterDescriptor& descriptor, double value,
                                                 std::string_view effectName);

}  // namespace CoreMediaPlus
