#pragma once
// The rate each shared EDL file was made at: a list does not say, its source does.

#include <string>

#include "CoreMediaPlus/Rational.h"

namespace TestSupport {

inline CoreMediaPlus::Rational sharedEDLRate(const std::string& fileName) {
    // test_24psf counts frames up to 24: it was made at 25.
    if (fileName.find("25fps") != std::string::npos || fileName.find("timecode_mismatch") != std::string::npos ||
        fileName.find("24psf") != std::string::npos)
        return CoreMediaPlus::Rational(25, 1);
    if (fileName.find("ToD_R4") != std::string::npos) return CoreMediaPlus::Rational(24000, 1001);
    return CoreMediaPlus::Rational(24, 1);
}

}  // namespace TestSupport
