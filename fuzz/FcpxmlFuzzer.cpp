// FCPXML documents as they are imported: any bytes read as a project or throw the importer's error.
#include <cstdint>
#include <string_view>

#include "InterchangeKit/FCPXMLImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const InterchangeKit::FCPXMLImporter importer;
    try {
        importer.parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const InterchangeKit::FCPXMLImportError&) {
    }
    return 0;
}
