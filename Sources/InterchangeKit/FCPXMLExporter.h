#pragma once
// FCPXMLExporter: one sequence, or every sequence of a project, as an FCPXML 1.11 document — one
// format resource "r1", one asset resource per media asset the clips use ("r2", "r3" … in order of
// first use, listed in text order), and inside library/event one project per sequence whose spine holds
// the first video track's clips in time order, with a gap wherever that track is empty up to the
// sequence's end, and, as further clips with a lane, the other video tracks (lanes 1, 2 …) and the audio
// tracks (lanes -1, -2 …). Subtitle tracks are not written. Names and paths (`namedPath`) come from the media bin, a
// path as a "file:" URL (see referenceFromLocalPath); an asset not in the bin is named by its id with an
// empty source.
//
// The text is built line by line, four spaces per level, and the exporter never fails. Every name and
// path is escaped for a double-quoted attribute (see xmlAttribute): nothing from outside can end the
// attribute or the element, and line breaks survive as character references.

#include <string>

#include "ProjectModel/MediaBinModel.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectSettings.h"
#include "ProjectModel/Sequence.h"

namespace InterchangeKit {

class FCPXMLExporter {
public:
    /// The sequences' start timecode and whether it counts drop-frame ("tcStart", "tcFormat").
    CoreMediaPlus::Rational timecodeStart = CoreMediaPlus::Rational::zero();
    bool dropFrameTimecode = false;

    /// The sequence in an event named "Export"; assets carry no duration.
    std::string exportSequence(const ProjectModel::Sequence& sequence, const ProjectModel::ProjectSettings& settings,
                               const ProjectModel::MediaBinModel& bin) const;
    /// Every sequence of the project in an event named after it; assets carry the bin item's duration.
    std::string exportProject(const ProjectModel::Project& project) const;
};

}  // namespace InterchangeKit
