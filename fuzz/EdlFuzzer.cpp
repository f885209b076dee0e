// EDL files as they are imported: any bytes read as an edit list or throw the importer's error.
#include <cstdint>
#include <exception>
#include <string_view>

#include "InterchangeKit/EDLImporter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The rate comes from the first byte, so odd and drop-frame rates are read too.
    if (size == 0) return 0;
    static constexpr CoreMediaPlus::Rational rates[] = {{24, 1}, {25, 1}, {30000, 1001}, {60000, 1001}, {0, 1}};
    const InterchangeKit::EDLImporter importer(rates[data[0] % 5]);
    try {
        importer.parse(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const InterchangeKit::EDLImportError&) {
    }
    return 0;
}
