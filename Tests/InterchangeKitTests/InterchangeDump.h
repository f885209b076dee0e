#pragma once
// Plain-text dumps of what the readers make of a file, for the golden files under golden/: every
// record's fields in order, times as timecode at the file's rate next to their exact value.

#include <string>

#include "InterchangeKit/EDLDocument.h"
#include "InterchangeKit/ImportedProject.h"

namespace InterchangeTesting {

std::string dumpEDL(const InterchangeKit::EDLDocument& document);
std::string dumpFCPXML(const InterchangeKit::ImportedProject& project);

/// The golden file's text, or the dump written there when ORVANTA_UPDATE_GOLDEN is set; empty when
/// the file does not exist (the caller fails).
std::string goldenText(const std::string& name, const std::string& dump);

}  // namespace InterchangeTesting
