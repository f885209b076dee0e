/*
 * Holds the one shared default look as a function-local static, so the returned reference stays
 * valid until the program exits.
 */
#include "TimelineKit/SubtitleStyle.h"

namespace TimelineKit {

const SubtitleStyle& SubtitleStyle::defaultStyle() {
    static const SubtitleStyle style("Helvetica Neue", 24, SubtitleColor{1, 1, 1, 1}, SubtitleColor{0, 0, 0, 0.6},
                                     SubtitlePosition::bottom, SubtitleAlignment::center, false, false);
    return style;
}

}  // namespace TimelineKit
