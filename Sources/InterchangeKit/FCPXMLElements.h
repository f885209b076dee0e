#pragma once
// The element names of FCPXML documents up to version 1.11 and of the newer versions read so far: what
// lets the importer read a newer document without guessing at an element it has not seen.

#include <string_view>

namespace InterchangeKit {

bool isKnownFCPXMLElement(std::string_view name);

}  // namespace InterchangeKit
