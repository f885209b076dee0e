#pragma once
// Building blocks of the project records' JSON reading and writing, shared by the record .cpp files.
//
// Every read of a member, list element or map entry runs inside a key-path scope: a `DecodeError` escaping it
// becomes a `KeyPathError` with that member or "[index]" in front of its path, so the error from a whole project
// names the full path ("sequences[0].tracks[1].clips[2].startTime"). Path text is only built when an error
// passes, never on the successful path.
//
// Records build themselves with braces, `T{required(...), ...}`: a braced list is evaluated left to right, so
// members are read in declaration order and the first bad one is the one reported.
//
// The templates name the JSON value type only through `JsonValue<T>` so that this header needs json_fwd alone;
// instantiate them in .cpp files that include <nlohmann/json.hpp>.

#include "ProjectModel/KeyPathError.h"

#include "CoreMediaPlus/AudioParams.h"
#include "CoreMediaPlus/VideoParams.h"
#include "Platform/Core/Dates.h"
#include "Platform/Core/Json.h"
#include "Platform/Core/Uuid.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ProjectModel::RecordCoding {

using Platform::Core::Json::DecodeError;
using Platform::Core::Json::Value;

/// The JSON value type, spelled dependently (see the file comment).
template <class>
struct DependentValue {
    using type = Value;
};
template <class T>
using JsonValue = typename DependentValue<T>::type;

/// Called from a catch block of a `DecodeError`: rethrows it as a `KeyPathError` with `segment` in front.
[[noreturn]] void rethrowWithin(std::string_view segment);
[[noreturn]] void rethrowWithinIndex(std::size_t index);
[[noreturn]] void rethrowWithinMapKey(std::string_view key);

/// `json` itself, when it is an object; a record's reader starts here so that a non-object fails at the record's
/// own path rather than at its first member.
const Value& recordObject(const Value& json);

/// The value of the required member `key` read by `read(const Value&)`: a missing key, null or a value `read`
/// refuses fails with `key` on the path.
template <class Read>
auto required(const Value& object, std::string_view key, Read&& read) {
    try {
        return read(Platform::Core::Json::requireKey(object, key));
    } catch (const DecodeError&) {
        rethrowWithin(key);
    }
}

/// The member `key` read by `read`, or nothing when the key is missing or null.
template <class Read>
auto optional(const Value& object, std::string_view key, Read&& read)
    -> std::optional<std::remove_cvref_t<decltype(read(object))>> {
    const Value* member = Platform::Core::Json::optionalKey(object, key);
    if (member == nullptr) return std::nullopt;
    try {
        return read(*member);
    } catch (const DecodeError&) {
        rethrowWithin(key);
    }
}

/// Number of elements of `json`, which must be an array.
std::size_t arraySize(const Value& json);
const Value& arrayElement(const Value& array, std::size_t index);

/// Every element of an array read by `read`, in order.
template <class Read>
auto list(const Value& json, Read&& read) -> std::vector<std::remove_cvref_t<decltype(read(json))>> {
    const std::size_t count = arraySize(json);
    std::vector<std::remove_cvref_t<decltype(read(json))>> elements;
    elements.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        try {
            elements.push_back(read(arrayElement(json, i)));
        } catch (const DecodeError&) {
            rethrowWithinIndex(i);
        }
    }
    return elements;
}

/// The members of an object, in the object's (sorted) key order.
std::vector<std::pair<std::string, const Value*>> objectMembers(const Value& json);

/// Every member of an object read by `read`, keyed by the member's name.
template <class Read>
auto stringMap(const Value& json, Read&& read) -> std::map<std::string, std::remove_cvref_t<decltype(read(json))>> {
    std::map<std::string, std::remove_cvref_t<decltype(read(json))>> entries;
    for (auto& member : objectMembers(json)) {
        auto entry = [&] {
            try {
                return read(*member.second);
            } catch (const DecodeError&) {
                rethrowWithinMapKey(member.first);
            }
        }();
        entries.emplace(std::move(member.first), std::move(entry));
    }
    return entries;
}

// Readers of the value forms with no type of their own in JSON.
Platform::Core::Uuid readUuid(const Value& json);
/// An integer, also when written as a float with no fraction ("1920.0", as some writers put every number); a
/// fraction, or a value beyond the signed 64-bit range, is refused like any other non-integer.
std::int64_t readInteger(const Value& json);
/// ISO 8601 internet date-time; fractions of a second and numeric zone offsets are accepted.
Platform::Core::Dates::TimePoint readDate(const Value& json);

// The stream parameters in their own JSON forms, read member by member so that an error names the member
// ("settings.videoParams.width"). Written with their own `toJson`.
CoreMediaPlus::VideoParams readVideoParams(const Value& json);
CoreMediaPlus::AudioParams readAudioParams(const Value& json);

// Writers of the value forms above.
Value uuidToJson(const Platform::Core::Uuid& id);
/// UTC, whole seconds, "Z": the fraction of a second is dropped.
Value dateToJson(Platform::Core::Dates::TimePoint time);

/// A JSON array of `encode(element)` for every element, in order.
template <class T, class Encode>
JsonValue<T> listToJson(const std::vector<T>& elements, Encode&& encode) {
    JsonValue<T> array = JsonValue<T>::array();
    for (const T& element : elements) array.push_back(encode(element));
    return array;
}

/// A JSON object of `encode(value)` under each key.
template <class T, class Encode>
JsonValue<T> mapToJson(const std::map<std::string, T>& entries, Encode&& encode) {
    JsonValue<T> object = JsonValue<T>::object();
    for (const auto& [key, value] : entries) object[key] = encode(value);
    return object;
}

/// `record.toJson()`, for passing to the list and map helpers.
inline constexpr auto toJson = [](const auto& record) { return record.toJson(); };

}  // namespace ProjectModel::RecordCoding
