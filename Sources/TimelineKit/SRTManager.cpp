/*
 * Turns SubRip text into cues and cues into SubRip text; both directions share the line splitter
 * and the blank-line test. Reading gathers non-blank lines into a block, and a blank line or the
 * end of the text hands that block to cueOfBlock, which gives a cue or nothing. Writing first
 * reduces each cue to a WrittenCue, dropping those without a usable range or text, then sorts and
 * numbers what is left. The intermediate lines are views into the caller's text or cues, which
 * must stay alive and unchanged until the call returns.
 */
#include "TimelineKit/SRTManager.h"

#include "TimelineKit/SubRipTimecode.h"
#include "TimelineKit/TimeOrder.h"

#include <algorithm>
#include <optional>

namespace TimelineKit {
namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view arrow = "-->";

// Line ends are not listed, because splitLines has already taken them out of every line tested
// here.
constexpr std::string_view blanks = " \t\v\f";

bool isBlank(char c) { return blanks.find(c) != std::string_view::npos; }

bool isBlankLine(std::string_view line) { return std::all_of(line.begin(), line.end(), isBlank); }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

/// The lines of the text; "\r\n", "\r" and "\n" all end a line.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    // The test is <= so that text ending in a line end still yields a last, empty line: "a\n"
    // gives "a" and "", and empty text gives one empty line.
    while (start <= text.size()) {
        const auto end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        // "\r\n" is stepped over as a pair. Taken singly it would add an empty line after each
        // real one, and parseSRT would end a block at every line.
        start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

struct TimeLine {
    std::int64_t start;
    std::int64_t end;
};

/// "start --> end[ settings]"; the spaces around the arrow are optional.
std::optional<TimeLine> parseTimeLine(std::string_view line) {
    const auto at = line.find(arrow);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = line.substr(at + arrow.size());
    while (!rest.empty() && isBlank(rest.front())) rest.remove_prefix(1);
    // The end code stops at the first blank, which cuts off any settings; without a blank,
    // find_first_of gives npos and substr takes all of the rest.
    const auto endCode = rest.substr(0, rest.find_first_of(blanks));
    const auto start = SubRipTimecode::parse(trimmed(line.substr(0, at)));
    const auto end = SubRipTimecode::parse(endCode);
    if (!start || !end) return std::nullopt;
    return TimeLine{*start, *end};
}

/// One block's cue, or none when the block is not one.
std::optional<SubtitleCue> cueOfBlock(const std::vector<std::string_view>& block) {
    // The number line is optional: some programs leave it out.
    std::size_t timeLineIndex = 0;
    // The block must have at least one line; endBlock in parseSRT sees to that.
    auto times = parseTimeLine(block[0]);
    if (!times && block.size() > 1) {
        timeLineIndex = 1;
        times = parseTimeLine(block[1]);
    }
    // A time line with no text line after it gives no cue: for a number and a time line alone, 1 +
    // 1 >= 2.
    if (!times || timeLineIndex + 1 >= block.size()) return std::nullopt;
    std::string text;
    for (std::size_t i = timeLineIndex + 1; i < block.size(); ++i) {
        if (i > timeLineIndex + 1) text += '\n';
        text += block[i];
    }
    return SubtitleCue(Uuid::random(), std::move(text), Rational(times->start, 1000), Rational(times->end, 1000),
                       SubtitleStyle::defaultStyle());
}

/// What a cue is written as; none for a cue that is not written.
struct WrittenCue {
    // Points into the vector given to formatSRT; kept so that sorting can use the exact start
    // time.
    const SubtitleCue* cue;
    std::int64_t start;
    std::int64_t end;
    std::vector<std::string_view> lines;
};

std::optional<WrittenCue> writtenForm(const SubtitleCue& cue) {
    const auto start = SubRipTimecode::milliseconds(cue.startTime);
    const auto end = SubRipTimecode::milliseconds(cue.endTime);
    if (!start || !end) return std::nullopt;
    // The end is not raised to 0 as the start is: -500 to 800 ms becomes 0 to 800, while -500 to
    // -200 becomes 0 to -200 and is dropped by the next test.
    WrittenCue written{&cue, std::max<std::int64_t>(*start, 0), *end, {}};
    // Tested after the conversion to milliseconds, so a cue whose two times fall in the same
    // millisecond is dropped too. Checking the end against the maximum covers the start, which is
    // smaller.
    if (written.end <= written.start || written.end > SubRipTimecode::maxWrittenMilliseconds) return std::nullopt;
    for (const auto line : splitLines(cue.text))
        if (!isBlankLine(line)) written.lines.push_back(line);
    if (written.lines.empty()) return std::nullopt;
    return written;
}

}  // namespace

std::vector<SubtitleCue> SRTManager::parseSRT(std::string_view text) const {
    if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
    std::vector<SubtitleCue> cues;
    std::vector<std::string_view> block;
    // The block is cleared even when it gave no cue, so its lines cannot run into the next one.
    // Several blank lines in a row find it empty and do nothing.
    auto endBlock = [&] {
        if (block.empty()) return;
        if (auto cue = cueOfBlock(block)) cues.push_back(std::move(*cue));
        block.clear();
    };
    for (const auto line : splitLines(text)) {
        if (isBlankLine(line)) endBlock();
        else block.push_back(line);
    }
    // Needed for text whose last line has no line end, since no empty line then follows to close
    // the block.
    endBlock();
    return cues;
}

std::string SRTManager::formatSRT(const std::vector<SubtitleCue>& cues) const {
    std::vector<WrittenCue> written;
    for (const auto& cue : cues)
        if (auto form = writtenForm(cue)) written.push_back(std::move(*form));
    // Compares the cues' own times, not the written ones: cues starting at -2 s and -1 s are both
    // written with start 0 but keep their true order.
    std::stable_sort(written.begin(), written.end(), [](const WrittenCue& a, const WrittenCue& b) {
        return timeOrderedBefore(a.cue->startTime, b.cue->startTime);
    });
    std::string out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        if (i > 0) out += '\n';
        out += std::to_string(i + 1);
        out += '\n';
        out += SubRipTimecode::format(written[i].start);
        out += " --> ";
        out += SubRipTimecode::format(written[i].end);
        out += '\n';
        for (const auto line : written[i].lines) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

}  // namespace TimelineKit
