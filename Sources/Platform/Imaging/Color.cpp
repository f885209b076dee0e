/*
 * Converts a picked colour for filters: the sRGB curve comes off first, then alpha multiplies, as
 * the curve applies to straight components.
 */
#include "Platform/Imaging/Color.h"

#include "Platform/Imaging/ColorSpace.h"

namespace Platform::Imaging {

WorkingColor toWorkingColor(const Color& color) {
    const double a = color.alpha;
    return {float(Transfer::srgbToLinear(color.red) * a), float(Transfer::srgbToLinear(color.green) * a),
            float(Transfer::srgbToLinear(color.blue) * a), float(a)};
}

}  // namespace Platform::Imaging
