// SubRip files as they are imported: the bytes are decoded as text (UTF-8, or UTF-16 with a byte-order
// mark) and parsed; the parser never fails as a whole, and what it reads formats again. (Formatting and
// parsing again need not give the same cues: a cue's text may hold lines that read as a timing line.)
#include <cstdint>
#include <string_view>

#include "TimelineKit/SRTManager.h"
#include "TimelineKit/SubtitleTextDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto text = TimelineKit::decodeSubtitleText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!text) return 0;
    const TimelineKit::SRTManager manager;
    const auto cues = manager.parseSRT(*text);
    manager.parseSRT(manager.formatSRT(cues));
    return 0;
}
