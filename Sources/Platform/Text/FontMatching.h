#pragma once
// Font families by request: the installed family that fontconfig matches best for a requested name.
//
// A name that is installed gives itself; any other gives fontconfig's substitute (its aliases first, then
// its default sans-serif), so a request never fails while any font is installed. The name is taken as a
// family name only: fontconfig's pattern syntax (":bold", "-12") in it has no meaning. With no font
// installed at all the request is returned unchanged. Answers are cached; safe from any thread.

#include <string>
#include <string_view>

namespace Platform::Text {

std::string matchedFontFamily(std::string_view requestedFamily);

}  // namespace Platform::Text
