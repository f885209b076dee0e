#pragma once
// SRTManager: SubRip (.srt) subtitle text and files to and from subtitle cues. Stateless; callable from
// any thread.
//
// Reading accepts what other programs write and never fails as a whole: a UTF-8 byte-order mark is
// skipped, CRLF and lone CR line ends count as LF, and blocks are separated by lines that are empty or
// hold only spaces and tabs. A block is an optional number line (never examined), a time line
// "start --> end" (anything after the end time code, such as position settings, is ignored) and one or
// more text lines, kept unchanged and joined with "\n". A block that is not of this form, or whose time
// codes are not valid (see SubRipTimecode.h), is skipped without losing the others. Read cues come in
// file order, with new ids and the default style; times are not checked against each other.
//
// Writing produces files that read back the same: cues are numbered from 1 in start-time order (stable),
// times are truncated to whole milliseconds, a negative start becomes 0, and cues that would be left with
// an empty or negative range, that lie beyond the time-code range or whose text has nothing to show are
// skipped. Blank lines inside a cue's text are dropped (they would end the block) and its line ends are
// written as LF. Styles are not part of the format.

#include "TimelineKit/SubtitleCue.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TimelineKit {

class SRTManager {
public:
    /// Larger files are refused when importing.
    static constexpr std::uintmax_t maxFileBytes = 64 * 1024 * 1024;

    SRTManager() = default;

    std::vector<SubtitleCue> parseSRT(std::string_view text) const;
    std::string formatSRT(const std::vector<SubtitleCue>& cues) const;

    /// Reads the file (UTF-8, or UTF-16 or UTF-32 with a byte-order mark) and parses it. Throws
    /// Platform::Core::FileError when it cannot be read, is larger than `maxFileBytes` or is not text.
    std::vector<SubtitleCue> importSRT(const std::filesystem::path& from) const;
    /// Writes `formatSRT(cues)` atomically: the old file stays whole on failure. Throws
    /// Platform::Core::FileError.
    void exportSRT(const std::vector<SubtitleCue>& cues, const std::filesystem::path& to) const;
};

}  // namespace TimelineKit
