#pragma once
// KeyPathError: a decoding error of the project reader that knows where in the document it happened. The
// message reads "<key path>: <reason>", the path in the form "sequences[0].tracks[1].clips[2].startTime".
// It is a `Platform::Core::Json::DecodeError`, so callers that do not care about the path catch it as that.
//
// Path segments: a member name follows a dot; an array index is "[2]"; a member name that is not a plain
// identifier (map keys are free text) is quoted as a JSON string, `parameters["blur radius"]`.

#include "Platform/Core/Json.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace ProjectModel {

class KeyPathError : public Platform::Core::Json::DecodeError {
public:
    KeyPathError(Kind kind, std::string keyPath, std::string reason);

    /// Where the failure happened, relative to the value the failed read started from.
    const std::string& keyPath() const { return keyPath_; }
    /// What went wrong, without the path.
    const std::string& reason() const { return reason_; }

    /// The same error seen one level further out: `outerSegment` goes in front of the path.
    KeyPathError prefixed(std::string_view outerSegment) const;

    /// The segment naming the object member `key`: the key itself when it is a plain identifier, else `["key"]`.
    static std::string memberSegment(std::string_view key);
    /// The segment naming array element `index`: "[index]".
    static std::string indexSegment(std::size_t index);
    /// `outer` followed by `inner`, with a dot between them unless `inner` is a subscript or either is empty.
    static std::string joined(std::string_view outer, std::string_view inner);

private:
    std::string keyPath_;
    std::string reason_;
};

}  // namespace ProjectModel
