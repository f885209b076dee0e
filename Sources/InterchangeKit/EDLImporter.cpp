/*
 * Reads edit decision list text into an EDLDocument. parse settles the encoding, then walks the
 * lines in order, carrying the frame-code mode and the latest event along, since comment and
 * motion lines refer to the event before them. An unreadable event is skipped with a diagnostic,
 * and the error is thrown only when no event could be read. Two closing passes compare the events
 * with what the timeline will show and add further diagnostics, so they need the final frame rate
 * in place.
 */
#include "InterchangeKit/EDLImporter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "InterchangeKit/EventRetiming.h"
#include "InterchangeKit/FrameRate.h"
#include "InterchangeKit/InterchangeText.h"
#include "InterchangeKit/Timecode.h"
#include "Platform/Core/NumberParser.h"

namespace InterchangeKit {

using CoreMediaPlus::Rational;
namespace NumberParser = Platform::Core::NumberParser;

// The base class is built before the members, so its message can still read the detail that is
// moved away last. An encoding error concerns the whole file, so its message names no line.
EDLImportError::EDLImportError(Kind kind, std::size_t line, std::string detail)
    : std::runtime_error(kind == Kind::invalidEncoding ? "EDL: " + detail
                                                       : "EDL line " + std::to_string(line) + ": " + detail),
      kind_(kind),
      line_(line),
      detail_(std::move(detail)) {}

namespace {

// The text is a view into the buffer being parsed; whatever is kept in the document has to be
// copied into a string.
struct Line {
    std::size_t number;
    std::string_view text;
};

/// Calls `visit` with each line of the text and its 1-based number; CR LF ends one line.
template <class Visit>
void forEachLine(std::string_view text, Visit&& visit) {
    std::size_t number = 1, start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t breakLength = 0;
        const std::string_view rest = text.substr(i);
        // The pair is tested before its single characters; otherwise each CR LF would count as two
        // lines and the reported line numbers would run ahead. The longer sequences are the UTF-8
        // forms of U+0085, U+2028 and U+2029, which is why the text must be UTF-8 by now.
        if (rest.starts_with("\r\n")) breakLength = 2;
        else if (rest[0] == '\n' || rest[0] == '\r' || rest[0] == '\v' || rest[0] == '\f') breakLength = 1;
        else if (rest.starts_with("\xC2\x85")) breakLength = 2;
        else if (rest.starts_with("\xE2\x80\xA8") || rest.starts_with("\xE2\x80\xA9")) breakLength = 3;
        if (breakLength == 0) {
            ++i;
            continue;
        }
        visit(Line{number++, text.substr(start, i - start)});
        i += breakLength;
        start = i;
    }
    if (start < text.size()) visit(Line{number, text.substr(start)});
}

// Needs i to be inside the text. The length is set only when the answer is true: 1 for a space or
// tab, 2 for the UTF-8 no-break space.
bool isBlankAt(std::string_view text, std::size_t i, std::size_t& length) {
    if (text[i] == ' ' || text[i] == '\t') return (length = 1), true;
    if (text.substr(i).starts_with("\xC2\xA0")) return (length = 2), true;
    return false;
}

std::string_view trimmed(std::string_view text) {
    std::size_t length = 0;
    while (!text.empty() && isBlankAt(text, 0, length)) text.remove_prefix(length);
    // From the end a no-break space has to be matched as a byte pair, because its last byte alone
    // can also end another character.
    while (!text.empty()) {
        if (text.back() == ' ' || text.back() == '\t') text.remove_suffix(1);
        else if (text.ends_with("\xC2\xA0")) text.remove_suffix(2);
        else break;
    }
    return text;
}

// Runs of spaces and tabs count as one separator, so empty fields never appear. A no-break space
// does not separate fields, although trimmed removes it at the ends of a line.
std::vector<std::string_view> fields(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Empty text is not a number. A sign or letter also fails, so "12A" at the start of a line does
// not make it an event.
bool isDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// Gives nothing for text that is no integer; callers put a default in its place, so a malformed
// channel, wipe code or length does not cost the event.
std::optional<std::int64_t> integerOrNothing(std::string_view text) {
    return NumberParser::parseInt64(text, {.allowPlusSign = true});
}

// The tests run from specific to general, and an unknown channel falls through to video. "A2"
// gives channel 2; a bare "A" has no number and gives channel 1.
EDLTrackType trackTypeOf(std::string_view channel) {
    if (channel == "V") return EDLTrackType::video();
    if (channel.starts_with("A")) return EDLTrackType::audio(integerOrNothing(channel.substr(1)).value_or(1));
    if (channel.find('V') != std::string_view::npos && channel.find('A') != std::string_view::npos)
        return EDLTrackType::videoAndAudio();
    if (channel == "B") return EDLTrackType::videoAndAudio();
    return EDLTrackType::video();
}

/// The reading state that lines before an event set for it.
struct FrameCodeMode {
    Rational baseRate;
    // Stays true after the first FCM line; from then on that line decides and the punctuation of a
    // timecode does not.
    bool declared = false;
    bool dropFrame = false;

    Rational rate() const {
        if (!dropFrame) return baseRate;
        // Drop-frame counting belongs to 29.97 and 59.94 only, so a declared drop-frame list moves
        // to one of them: base rate 60 gives 60000/1001, while 24 or 25 gives 30000/1001.
        return nominalFrameRate(baseRate) == 60 ? Rational(60000, 1001) : Rational(30000, 1001);
    }
    bool readsDropFrame(std::string_view timecode) const {
        // With no FCM line each timecode speaks for itself: "01:00:00;00" is read as drop-frame,
        // "01:00:00:00" is not.
        return declared ? dropFrame : timecode.find(';') != std::string_view::npos;
    }
};

// Either returns a complete event or throws EDLImportError with this line's number; parse turns
// that into a diagnostic.
EDLEditEvent parseEventLine(const Line& line, std::string_view text, const FrameCodeMode& mode) {
    const auto fail = [&](const std::string& detail) -> EDLImportError {
        return EDLImportError(EDLImportError::Kind::invalidFormat, line.number, detail);
    };
    const auto parts = fields(text);
    // Eight is the shape of a cut: number, reel, channel, edit and four timecodes. This check also
    // makes the fixed indexes below valid.
    if (parts.size() < 8)
        throw fail("an event needs a number, a reel, a channel, an edit and four timecodes; found " +
                   std::to_string(parts.size()) + " fields");
    EDLEditEvent event;
    event.lineNumber = line.number;
    const auto number = NumberParser::parseInt64(parts[0]);
    // parse calls this only when the first field is all digits, so what fails here is a number too
    // large for 64 bits.
    if (!number) throw fail("the event number \"" + std::string(parts[0]) + "\" is out of range");
    event.eventNumber = *number;
    event.reelName = std::string(parts[1]);
    event.trackType = trackTypeOf(parts[2]);
    const std::string_view edit = parts[3];
    // A ninth field is the transition length in frames. Without it, the field after the edit is
    // already a timecode and must not be read as a length.
    const bool hasLength = parts.size() > 8;
    // A cut, or an edit code not known here, matches neither branch and keeps the defaults: a cut
    // of length 0.
    if (edit == "D") {
        event.transitionType = EDLTransitionType::dissolve();
        event.transitionDuration = hasLength ? integerOrNothing(parts[4]).value_or(0) : 0;
    } else if (edit.starts_with("W")) {
        event.transitionType = EDLTransitionType::wipe(integerOrNothing(edit.substr(1)).value_or(0));
        event.transitionDuration = hasLength ? integerOrNothing(parts[4]).value_or(0) : 0;
    }
    // The order of these pointers must match both the timecodes in the line and the names used in
    // the error below.
    Rational* const times[] = {&event.sourceIn, &event.sourceOut, &event.recordIn, &event.recordOut};
    const Rational rate = mode.rate();
    for (std::size_t i = 0; i < 4; ++i) {
        // Counted from the end, so an optional length does not shift them: with nine fields the
        // source in is field 5, with eight it is field 4.
        const std::string_view timecode = parts[parts.size() - 4 + i];
        try {
            *times[i] = parseTimecode(timecode, rate, mode.readsDropFrame(timecode));
        } catch (const TimecodeError& error) {
            static constexpr const char* names[] = {"source in", "source out", "record in", "record out"};
            throw fail(std::string(names[i]) + ": " + error.what());
        }
    }
    // Equal times pass, because the "from" line of a transition has an empty record range.
    if (event.recordOut < event.recordIn) throw fail("the record out lies before the record in");
    return event;
}

// No match gives nothing, while a prefix with no text behind it gives an empty view, which still
// counts as a match: a bare "TITLE:" sets an empty title.
std::optional<std::string_view> after(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return std::nullopt;
    return trimmed(text.substr(prefix.size()));
}

// Expects the comment without its "*" and trimmed. A later comment of the same kind replaces the
// earlier value, and the full text is kept in the comments in each case.
void applyComment(EDLEditEvent& event, std::string_view comment) {
    if (const auto name = after(comment, "FROM CLIP NAME:")) {
        event.clipName = std::string(*name);
    } else if (const auto file = after(comment, "SOURCE FILE:")) {
        event.sourceFile = std::string(*file);
    } else if (const auto file = after(comment, "FROM FILE:")) {
        event.sourceFile = std::string(*file);
    } else if (const auto file = after(comment, "FROM CLIP:")) {
        event.sourceFile = std::string(*file);
    }
    event.comments.emplace_back(comment);
}

bool isTransition(const EDLEditEvent& event) { return event.transitionType.kind != EDLTransitionType::Kind::cut; }

/// A dissolve or wipe is written as two lines of one event number, the outgoing source ("from") and the
/// incoming one: the comments after them name the outgoing clip "FROM CLIP NAME:" and the incoming one
/// "TO CLIP NAME:". A transition line without its "from" line leaves the outgoing name unused.
void applyEventComment(std::vector<EDLEditEvent>& events, std::string_view comment) {
    // The list must not be empty; parse checks that before calling.
    EDLEditEvent& last = events.back();
    if (isTransition(last)) {
        if (const auto name = after(comment, "TO CLIP NAME:")) {
            last.clipName = std::string(*name);
            last.comments.emplace_back(comment);
            return;
        }
        if (after(comment, "FROM CLIP NAME:")) {
            // The line before counts as the "from" line only if it has the same event number and
            // is itself a cut. Otherwise the name would land on an unrelated clip.
            const bool hasFromLine = events.size() >= 2 && events[events.size() - 2].eventNumber == last.eventNumber &&
                                     !isTransition(events[events.size() - 2]);
            if (hasFromLine) applyComment(events[events.size() - 2], comment);
            else last.comments.emplace_back(comment);
            return;
        }
    }
    // Other comments on a transition, a source file among them, go to the incoming event.
    applyComment(last, comment);
}

/// Digits a decimal text gives after the point, less its exponent ("047.6" gives 1, "4.76e1" gives 1).
int decimalsOf(std::string_view number) {
    const auto exponentAt = number.find_first_of("eE");
    const std::string_view mantissa = number.substr(0, exponentAt);
    const auto point = mantissa.find('.');
    std::int64_t decimals = point == std::string_view::npos ? 0 : std::int64_t(mantissa.size() - point - 1);
    if (exponentAt != std::string_view::npos) {
        // "0e-9223372036854775808" is a number too: the exponent is bounded before it is used.
        const auto exponent = NumberParser::parseInt64(number.substr(exponentAt + 1), {.allowPlusSign = true});
        // A negative exponent adds decimals, a positive one removes them: "5e-2" gives 0 + 2 = 2,
        // and "48e1" gives -1, which is raised to 0 below.
        decimals -= std::clamp<std::int64_t>(exponent.value_or(0), -1000, 1000);
    }
    return int(std::clamp<std::int64_t>(decimals, 0, 1000));
}

// The reel on the line is not compared with the event's. The speed is checked before anything is
// stored, so a bad line leaves the event as it was, and a second good line replaces the first.
void applyMotion(EDLEditEvent& event, std::string_view text) {
    const auto parts = fields(text);
    const auto speed = parts.size() >= 3 ? NumberParser::parseDouble(parts[2], {.allowPlusSign = true}) : std::nullopt;
    if (!speed) throw std::invalid_argument("a motion line needs a reel and a speed in frames per second");
    event.motionSpeed = *speed;
    event.motionSpeedDecimals = decimalsOf(parts[2]);
}

std::string frames(std::int64_t count) { return std::to_string(count) + (count == 1 ? " frame" : " frames"); }

std::string decimal(double value) {
    std::array<char, 32> text{};
    // "%g" keeps six significant digits and drops trailing zeros: 12.0 prints as "12", 23.976 as
    // "23.976".
    std::snprintf(text.data(), text.size(), "%g", value);
    return text.data();
}

std::string framesPerSecond(double speed) { return decimal(speed) + " fps"; }

/// What the timeline shows differently from what an event says, one line per event, and the conventions
/// met (a source one frame longer than its record, black) once per list.
void diagnoseRetiming(EDLDocument& document) {
    // The conventions are only counted in the loop and reported after it, so a long dialogue list
    // does not give one message per event.
    std::size_t oneFrameLonger = 0, black = 0;
    for (const auto& event : document.events) {
        if (EDLDocument::isBlack(event)) {
            if (event.recordIn < event.recordOut) ++black;  // an empty one only leads into a transition
            continue;
        }
        // The same calculation that places the clips in EDLDocument, at the same rate, so the
        // messages describe what the timeline will hold. An event without a retiming gets no clip
        // there and no message here.
        const auto retiming = retimingOf(event, document.frameRate);
        if (!retiming) continue;
        const std::string prefix = "event " + std::to_string(event.eventNumber) + ": ";
        const auto report = [&](const std::string& message) {
            document.diagnostics.push_back({event.lineNumber, prefix + message});
        };
        // Either count can be missing; the messages that quote both are then left out.
        const auto source = frameCountAt(event.sourceOut - event.sourceIn, document.frameRate);
        const auto record = frameCountAt(retiming->recordLength, document.frameRate);
        if (retiming->oneFrameLonger) ++oneFrameLonger;
        if (retiming->motionIgnored)
            report("the motion speed " + framesPerSecond(*event.motionSpeed) +
                   " is beyond any real rate: it is ignored and the clip plays its source range");
        // The frames played are record length times speed without its sign times rate: 2 s at
        // speed 1/2 and 24 frames per second gives 24.
        if (retiming->motionMisfits && source && record)
            report("the source range (" + frames(*source) + " over " + frames(*record) +
                   ") does not fit the motion speed " + framesPerSecond(*event.motionSpeed) +
                   ", which is kept: the clip plays " +
                   decimal((retiming->recordLength * retiming->speed.abs() * document.frameRate).seconds()) +
                   " source frames");
        // A length difference is worth a message only where the ranges set the speed. With a
        // motion speed in force a difference is expected, and only a misfit is reported, above.
        const bool byRanges = !event.motionSpeed || retiming->motionIgnored;
        if (byRanges && !retiming->oneFrameLonger && source && record && *source != *record && *source != 0)
            report("the source range is " + frames(*source) + " long but the record range " + std::to_string(*record));
        if (retiming->speedApproximated)
            report("the speed cannot be kept exactly: the clip plays at " + retiming->speed.description() +
                   ", the nearest speed the timeline holds");
    }
    if (oneFrameLonger > 0)
        document.diagnostics.push_back(
            {0, std::to_string(oneFrameLonger) + (oneFrameLonger == 1 ? " event has" : " events have") +
                    " a source one frame longer than its record range (a convention of dialogue lists): played "
                    "at speed 1"});
    if (black > 0)
        document.diagnostics.push_back({0, std::to_string(black) + (black == 1 ? " event" : " events") +
                                               " of black (BL): gaps in the timeline, no media"});
}

/// What the timeline cannot hold is counted, so the user knows why it differs from the list.
void diagnoseTransitions(EDLDocument& document) {
    // The "from" line of a dissolve or wipe is a cut, so a pair of lines counts once.
    const auto count = std::count_if(document.events.begin(), document.events.end(), isTransition);
    if (count > 0)
        document.diagnostics.push_back({0, std::to_string(count) + (count == 1 ? " transition" : " transitions") +
                                               " (dissolves and wipes) not imported: the incoming clips are cut in"});
}

}  // namespace

EDLDocument EDLImporter::parse(std::string_view bytes) const {
    // Checked before any decoding, because NUL is valid in both UTF-8 and Latin-1 and would pass
    // unnoticed later.
    if (bytes.find('\0') != std::string_view::npos)
        throw EDLImportError(EDLImportError::Kind::invalidEncoding, 0, "the file holds NUL bytes: it is not text");
    // The byte order mark is no blank to trimmed, so left in place it would keep a first line such
    // as "TITLE:" from matching.
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    std::string latin1;
    std::string_view text = bytes;
    // The converted text is owned by the string declared outside this branch, since the views
    // taken from it are used to the end of the parse.
    if (!isUTF8(bytes)) text = latin1 = latin1ToUTF8(bytes);

    FrameCodeMode mode;
    // A rate that rounds below one frame per second cannot carry timecodes, so 24 stands in.
    mode.baseRate = nominalFrameRate(frameRate) >= 1 ? frameRate : Rational(24, 1);
    EDLDocument document;
    // One allocation for the events: a large list that grows by copying is most of a parse's cost.
    std::size_t eventLines = 0;
    forEachLine(text, [&](const Line& line) {
        const std::string_view trimmedLine = trimmed(line.text);
        // An upper bound is enough: a line starting with a digit may still be no event or fail to
        // parse.
        if (!trimmedLine.empty() && trimmedLine.front() >= '0' && trimmedLine.front() <= '9') ++eventLines;
    });
    document.events.reserve(eventLines);
    // Kept for the case that no event can be read; the first failure then explains the whole file.
    std::optional<EDLImportError> firstSkipped;
    bool afterSkippedEvent = false;  // the comment and motion lines that follow belong to the skipped event
    forEachLine(text, [&](const Line& line) {
        const std::string_view content = trimmed(line.text);
        // Past this point the content starts with a non-blank character, so fields gives at least
        // one entry and front() below is valid.
        if (content.empty()) return;
        if (const auto title = after(content, "TITLE:")) {
            document.title = std::string(*title);
        } else if (const auto frameCodeMode = after(content, "FCM:")) {
            mode.declared = true;
            // "NON-DROP FRAME" contains "DROP" too, so the second test is what tells the modes
            // apart.
            mode.dropFrame = frameCodeMode->find("DROP") != std::string_view::npos &&
                             frameCodeMode->find("NON") == std::string_view::npos;
            document.hasFrameCodeMode = true;
            document.dropFrame = mode.dropFrame;
        } else if (content.starts_with("*") || content.starts_with("FROM CLIP NAME:")) {
            // Comments before the first event have nothing to attach to and are dropped.
            if (!document.events.empty() && !afterSkippedEvent)
                applyEventComment(document.events, trimmed(content.starts_with("*") ? content.substr(1) : content));
        } else if (content.starts_with("M2 ") || content.starts_with("M2\t")) {
            if (document.events.empty() || afterSkippedEvent) return;
            try {
                applyMotion(document.events.back(), content);
            } catch (const std::invalid_argument& error) {
                document.diagnostics.push_back({line.number, "motion line skipped: " + std::string(error.what())});
            }
        } else if (const auto parts = fields(content); isDigits(parts.front())) {
            // One unreadable event does not cost the rest of the list.
            try {
                document.events.push_back(parseEventLine(line, content, mode));
                // Reached only when the event was read, so comments attach again from the next
                // good event on.
                afterSkippedEvent = false;
            } catch (const EDLImportError& error) {
                afterSkippedEvent = true;
                if (!firstSkipped) firstSkipped = error;
                document.diagnostics.push_back({line.number, "event skipped: " + error.detail()});
            }
        }
    });
    // A text without a single event line is no error: it gives a document with no events.
    if (document.events.empty() && firstSkipped) throw *firstSkipped;
    // The last FCM line decides this rate, though each event was read at the mode in force on its
    // own line. It must be set before the diagnoses, which count frames with it.
    document.frameRate = mode.rate();
    diagnoseRetiming(document);
    diagnoseTransitions(document);
    return document;
}

}  // namespace InterchangeKit
