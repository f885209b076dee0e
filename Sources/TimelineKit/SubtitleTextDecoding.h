#pragma once
// The text of a subtitle file as UTF-8: UTF-8 as it is (a byte-order mark kept for the reader to skip),
// UTF-16 and UTF-32 with a byte-order mark (little- or big-endian, as some programs save subtitles)
// converted.
// Anything else, including unpaired surrogates and malformed or overlong UTF-8, is refused.

#include <optional>
#include <string>
#include <string_view>

namespace TimelineKit {

/// The bytes as UTF-8 text; none when they are neither valid UTF-8 nor UTF-16 or UTF-32 with a byte-order
/// mark.
std::optional<std::string> decodeSubtitleText(std::string_view bytes);

}  // namespace TimelineKit
