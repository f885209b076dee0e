#pragma once
// EDLImporter: reads a CMX 3600 edit decision list into an EDLDocument.
//
// Lines end at LF, CR, CR LF, U+0085, U+2028 or U+2029 and are trimmed of blanks. "TITLE:" and "FCM:"
// lines set the title and the frame-code mode (for the events after them); "*" lines are comments of
// the event before them ("FROM CLIP NAME:" gives its clip name, "SOURCE FILE:", "FROM FILE:" and
// "FROM CLIP:" its source file); after a dissolve or wipe, "FROM CLIP NAME:" names the outgoing clip of
// its "from" line and "TO CLIP NAME:" the incoming one. "M2" lines give the event's motion speed. A
// line that begins with a number is an event line: event number, reel, channel, edit (a dissolve or
// wipe followed by its length in frames), and four timecodes last (source in, source out, record in,
// record out). Other lines (REM, AUD, SPLIT, EFFECTS NAME IS …) are passed over.
//
// Rates are exact: the timecodes are counted at the importer's rate, or at 29.97 (59.94 when the rate
// rounds to 60) under "FCM: DROP FRAME", which also reads them as drop-frame timecode. Without an FCM
// line a ";" before the frames marks one drop-frame timecode.
//
// An event line that cannot be read — too few fields, an unreadable event number or timecode, a
// timecode field out of range (minutes or seconds from 60, frames from the rate, a frame number
// drop-frame skips), a record out before its record in — is skipped with a diagnostic naming its line,
// and so is an unreadable motion line; the rest of the list is read. A list none of whose event lines
// can be read is refused with EDLImportError naming the first. Bytes with NUL are not text
// (invalidEncoding); text that is not UTF-8 is read as Latin-1. Dissolves and wipes are counted in the
// diagnostics: the timeline cuts to their incoming clip.
//
// The importer keeps no state while reading; `parse` may be called from any thread, on any bytes.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "CoreMediaPlus/Rational.h"
#include "InterchangeKit/EDLDocument.h"

namespace InterchangeKit {

class EDLImportError : public std::runtime_error {
public:
    enum class Kind { invalidFormat, invalidEncoding };

    EDLImportError(Kind kind, std::size_t line, std::string detail);

    Kind kind() const { return kind_; }
    /// 1-based line of the fault; 0 for invalidEncoding.
    std::size_t line() const { return line_; }
    const std::string& detail() const { return detail_; }

private:
    Kind kind_;
    std::size_t line_;
    std::string detail_;
};

class EDLImporter {
public:
    /// An invalid rate, or one below 1 frame per second, is taken as 24.
    explicit EDLImporter(CoreMediaPlus::Rational frameRate) : frameRate(frameRate) {}

    CoreMediaPlus::Rational frameRate;

    /// Reads the bytes of an EDL file. Throws EDLImportError.
    EDLDocument parse(std::string_view bytes) const;
};

}  // namespace InterchangeKit
