#pragma once
// Strict JSON reading and writing over nlohmann-json.
//
// Readers check types exactly: an integer field accepts only a JSON integer that fits signed 64 bits
// (1.5 and 1e3 are refused), a double accepts any JSON number, text accepts only a string. Failures throw
// `DecodeError` carrying the kind of failure and a message; nothing is half-built.
// Writers refuse non-finite numbers (`EncodeError`) and print object keys sorted, so equal values give
// equal text.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Platform::Core::Json {

using Value = nlohmann::json;

class DecodeError : public std::runtime_error {
public:
    enum class Kind { typeMismatch, keyNotFound, valueNotFound, dataCorrupted };
    DecodeError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Deepest nesting of arrays and objects `parse` accepts; deeper text is refused before parsing.
inline constexpr int maxNestingDepth = 256;

/// Parses one JSON document. Syntax errors, trailing garbage and excessive nesting throw
/// `DecodeError` of kind `dataCorrupted`.
Value parse(std::string_view text);

/// Compact text with sorted keys. Throws `EncodeError` when any number is NaN or infinite or any text
/// is not valid UTF-8.
std::string writeCompact(const Value& value);
/// Indented text with sorted keys; same refusal as `writeCompact`.
std::string writePretty(const Value& value, int indent = 2);

/// Throws `EncodeError` when `value` contains a non-finite number anywhere.
void requireFinite(const Value& value);

// Type-exact readers of one value.
std::int64_t readInt64(const Value& value);
double readDouble(const Value& value);
bool readBool(const Value& value);
std::string readString(const Value& value);
const Value& requireArray(const Value& value);
const Value& requireObject(const Value& value);

/// The member `key` of an object. Throws `typeMismatch` when `object` is not an object and
/// `keyNotFound` when the key is absent.
const Value& requireKey(const Value& object, std::string_view key);
/// The member `key`, or null when absent or JSON null (how an omitted optional reads).
const Value* optionalKey(const Value& object, std::string_view key);

// Readers of one member of an object: requireKey followed by the type-exact reader.
std::int64_t int64At(const Value& object, std::string_view key);
double doubleAt(const Value& object, std::string_view key);
bool boolAt(const Value& object, std::string_view key);
std::string stringAt(const Value& object, std::string_view key);

/// Standard base64 with padding.
std::string base64Encode(std::span<const std::uint8_t> bytes);
std::string base64Encode(std::string_view bytes);
/// Decodes standard base64 (padding required, no white space); nothing for malformed text.
std::optional<std::string> base64Decode(std::string_view text);

/// Short name of a value's JSON type for messages ("a string", "an integer", ...).
std::string describeType(const Value& value);

}  // namespace Platform::Core::Json
