// LUT files as they are loaded: any bytes read as a ".cube" or ".3dl" table or throw the loader's error.
#include <cstdint>
#include <string_view>

#include "EffectsEngine/LUTLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const bool cube : {true, false}) {
        try {
            const auto lut = cube ? EffectsEngine::LUTLoader::parseCube(text, "fuzz.cube")
                                  : EffectsEngine::LUTLoader::parse3DL(text, "fuzz.3dl");
            // What a reader returns holds exactly the rows its sizes promise.
            if (lut.entries.size() != std::size_t(lut.size * lut.size * lut.size)) __builtin_trap();
            if (lut.shaper.size() != std::size_t(lut.shaperSize)) __builtin_trap();
        } catch (const EffectsEngine::LUTError&) {
        }
    }
    return 0;
}
