/*
 * Reads a LUT file whole and hands its text to the parser chosen by extension, rejecting other
 * extensions before the file is opened.
 */
#include "EffectsEngine/LUTLoader.h"

#include <algorithm>
#include <cctype>

#include "Platform/Core/RegularFile.h"

namespace EffectsEngine {

LUTData LUTLoader::load(const std::filesystem::path& path) const {
    std::string extension = path.extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    // tolower is undefined for negative char values, hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    const std::string name = path.filename().string();
    if (extension != "cube" && extension != "3dl") {
        throw LUTError(LUTError::Kind::unsupportedFileType, name + ": not a LUT file (." + extension + ")");
    }
    std::string text;
    try {
        text = Platform::Core::readRegularFile(path, maximumFileBytes);
    } catch (const Platform::Core::FileError& error) {
        // Callers get a LUTError for a FileError too, with its message passed on unchanged.
        throw LUTError(LUTError::Kind::unreadableFile, error.what());
    }
    return extension == "cube" ? parseCube(text, name) : parse3DL(text, name);
}

}  // namespace EffectsEngine
