#pragma once
// LUTError: why a LUT file could not be read. The message names the file and, for a fault in its text,
// the line ("look.cube:12: expected three numbers").

#include <stdexcept>
#include <string>

namespace EffectsEngine {

class LUTError : public std::runtime_error {
public:
    enum class Kind {
        invalidFormat,        ///< the text is not a well-formed table
        unsupportedFileType,  ///< the extension is neither "cube" nor "3dl"
        unreadableFile,       ///< missing, not a regular file, unreadable or too large
    };

    LUTError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}

    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

}  // namespace EffectsEngine
