#pragma once
// FCPXMLImporter: reads an FCPXML document into an ImportedProject — the format and asset resources,
// and the timeline of the first project (the sequence of library/event/project, or of a project at the
// top): its primary storyline on "V1", everything connected below it on audio tracks by lane ("A1" for
// lane -1, nearest the storyline, first …), above it on video tracks ("V2" for lane 1 …), transitions on
// their storyline's track. Sound on the storyline's lane or above has an audio track "A0" of its own. A
// lane counts from the item it stands in, so layers inside a clip (a component on a lane of its own) keep
// their order above or below it, as connected clips do, shown within their clip. Markers and chapter
// markers of the timeline's items are read at their timeline positions (those a container hides are not).
//
// Positions are read as FCPXML means them: an item's offset counts in its parent's local time, so an
// item lies at parent position + (offset − parent start); a clip's content (its video and audio, the
// inside of a gap or a synchronised clip) shows only within the clip's range, so what a container
// hides is cut away; connected clips hang from their storyline item and are not cut. A conform rate
// (media of another rate played frame for frame) and a retiming map become the clip's speed. Multichannel
// sound written as one audio component per channel of an asset is one clip of that asset. Compound
// and multicam clips keep their reference (their inner sequences in the resources are not the timeline);
// titles, captions, hidden markers and transitions are not imported and are counted in the diagnostics,
// like further projects and a document without any.
//
// Versions up to 1.11 are read whatever other elements they hold. A newer document is read when every
// element in it is one this reader knows, and refused otherwise, before anything is returned.
//
// Malformed input is refused with FCPXMLImportError naming the line and the element path: XML that is
// not well-formed, a document type with declarations (no DTD, no entity is ever read), nesting deeper
// than 256 elements, a time, size or lane attribute that does not read as one.
//
// The importer keeps no state between calls; `parse` may be called from any thread, on any bytes.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "InterchangeKit/ImportedProject.h"

namespace InterchangeKit {

class FCPXMLImportError : public std::runtime_error {
public:
    enum class Kind { parsingFailed, invalidData, unsupportedVersion };

    FCPXMLImportError(Kind kind, const std::string& message, std::size_t line = 0, std::string path = {})
        : std::runtime_error(message), kind_(kind), line_(line), path_(std::move(path)) {}

    Kind kind() const { return kind_; }
    std::size_t line() const { return line_; }
    /// The open elements at the fault, outermost first, joined by "/".
    const std::string& path() const { return path_; }

private:
    Kind kind_;
    std::size_t line_;
    std::string path_;
};

class FCPXMLImporter {
public:
    /// The newest version read whatever it holds.
    static constexpr int knownMajorVersion = 1;
    static constexpr int knownMinorVersion = 11;

    /// Reads the document's bytes. Throws FCPXMLImportError.
    ImportedProject parse(std::string_view bytes) const;
};

}  // namespace InterchangeKit
