#pragma once
// Text that goes into or comes out of interchange files: what a writer must remove or escape so that
// names from outside can neither add lines to an EDL nor break an XML document, and the file URLs and
// paths that FCPXML names media by.

#include <optional>
#include <string>
#include <string_view>

namespace InterchangeKit {

/// For one EDL line: no character that any reader takes as a line end. CR is removed (so CR LF becomes
/// one space), LF, VT, FF, U+0085, U+2028 and U+2029 become a space, and the other control characters
/// (NUL among them, which marks a file as binary) are removed; tab stays.
std::string singleLine(std::string_view text);

/// For one EDL reel field: printable ASCII only (0x21 to 0x7E), so no space, control or non-ASCII byte.
std::string reelCharacters(std::string_view text);

/// For an XML 1.0 attribute value in double quotes: "&", "<", ">", '"' and "'" as entities; tab, LF and CR
/// as character references (so they survive attribute normalisation); characters XML 1.0 does not allow
/// (other C0 controls, U+FFFE, U+FFFF, and bytes that are not UTF-8) are dropped.
std::string xmlAttribute(std::string_view text);

/// True when every byte sequence of `text` is well-formed UTF-8.
bool isUTF8(std::string_view text);

/// Each byte as the Latin-1 character it stands for, in UTF-8.
std::string latin1ToUTF8(std::string_view bytes);

/// The reference FCPXML writers give a local file: an absolute path as a "file:" URL with every byte
/// but letters, digits, "-", ".", "_", "~" and "/" percent-encoded ("/a b.mov" gives "file:///a%20b.mov");
/// a relative path as it is (a reference relative to the document); the empty text for no path.
std::string referenceFromLocalPath(std::string_view path);

/// The local path a media reference names: a "file:" URL ("file:///a%20b.mov", "file://localhost/…")
/// percent-decoded to its path, or any other text as it is. Nothing for URLs of other schemes, a
/// "file:" URL naming another host, or a path that decodes to a NUL byte.
std::optional<std::string> localPathFromReference(std::string_view reference);

}  // namespace InterchangeKit
