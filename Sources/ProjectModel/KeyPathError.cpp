/*
 * Builds key paths for decoding errors and the errors that carry them. A path grows from the
 * inside out: prefixed puts one outer segment in front of the path so far and returns a new error
 * with the same kind and reason.
 */
#include "ProjectModel/KeyPathError.h"

#include <cstdio>
#include <utility>

namespace ProjectModel {

namespace {

// Tests ASCII ranges by hand, so the result does not depend on the locale. An empty key or one
// starting with a digit fails and ends up quoted.
bool isIdentifier(std::string_view key) {
    if (key.empty() || (key.front() >= '0' && key.front() <= '9')) return false;
    for (char c : key) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!plain) return false;
    }
    return true;
}

std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

}  // namespace

// The base is initialised before the members, so the message is built from both strings before
// they are moved.
KeyPathError::KeyPathError(Kind kind, std::string keyPath, std::string reason)
    : DecodeError(kind, keyPath.empty() ? reason : keyPath + ": " + reason),
      keyPath_(std::move(keyPath)),
      reason_(std::move(reason)) {}

KeyPathError KeyPathError::prefixed(std::string_view outerSegment) const {
    return KeyPathError(kind(), joined(outerSegment, keyPath_), reason_);
}

std::string KeyPathError::memberSegment(std::string_view key) {
    return isIdentifier(key) ? std::string(key) : "[" + quoted(key) + "]";
}

std::string KeyPathError::indexSegment(std::size_t index) { return "[" + std::to_string(index) + "]"; }

std::string KeyPathError::joined(std::string_view outer, std::string_view inner) {
    std::string path(outer);
    // "clips[2]" and "startTime" give "clips[2].startTime", while "clips" and "[2]" give
    // "clips[2]".
    if (!outer.empty() && !inner.empty() && inner.front() != '[') path += '.';
    path += inner;
    return path;
}

}  // namespace ProjectModel
