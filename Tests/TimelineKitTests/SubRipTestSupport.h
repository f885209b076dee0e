#pragma once
// What the SubRip tests compare: a cue as whole milliseconds and its text.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "TimelineKit/SubRipTimecode.h"
#include "TimelineKit/SubtitleCue.h"

namespace TimelineKit::Testing {

struct Timed {
    std::int64_t start;
    std::int64_t end;
    std::string text;
    friend bool operator==(const Timed&, const Timed&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Timed& t) {
        return out << "[" << t.start << ", " << t.end << ") \"" << t.text << "\"";
    }
};

/// The cues' times in whole milliseconds (they must be representable) and texts, in order.
inline std::vector<Timed> timed(const std::vector<SubtitleCue>& cues) {
    std::vector<Timed> result;
    for (const auto& cue : cues)
        result.push_back(
            {*SubRipTimecode::milliseconds(cue.startTime), *SubRipTimecode::milliseconds(cue.endTime), cue.text});
    return result;
}

}  // namespace TimelineKit::Testing
