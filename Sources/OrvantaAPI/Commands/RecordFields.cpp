/*
 * Turns each field value of a command record into JSON and back. The header's templates walk a
 * record's field list and call put, required or optional here, and each of those picks the
 * ValueCoding specialisation for the field's type. Values that cannot be read end in a
 * DecodeError, which gets the field's key in front on its way out. Because the template bodies
 * live in this file, the instantiation list at its foot decides which field types a record can
 * use.
 */
#include "OrvantaAPI/Commands/RecordFields.h"

#include <concepts>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <set>
#include <vector>

#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/ParameterValue.h"
#include "CoreMediaPlus/Rational.h"
#include "CoreMediaPlus/TimeRemapCurve.h"
#include "Platform/Core/Uuid.h"
#include "Platform/Media/ExportPreset.h"
#include "OrvantaAPI/Commands/EffectFieldTypes.h"
#include "ProjectModel/SubtitleCueData.h"

namespace OrvantaAPI {

namespace Json = Platform::Core::Json;
using Json::DecodeError;
using Platform::Core::Uuid;

namespace {

/// How one field type is written and read.
template <class T>
struct ValueCoding;

// Text that is a string but not a UUID counts as corrupted data; a JSON value of another type
// already fails in readString.
template <>
struct ValueCoding<Uuid> {
    static Json::Value write(const Uuid& value) { return value.string(); }
    static Uuid read(const Json::Value& json) {
        const auto parsed = Uuid::parse(Json::readString(json));
        if (!parsed) throw DecodeError(DecodeError::Kind::dataCorrupted, "not a UUID");
        return *parsed;
    }
};

template <>
struct ValueCoding<CoreMediaPlus::Rational> {
    static Json::Value write(const CoreMediaPlus::Rational& value) { return value.toJson(); }
    static CoreMediaPlus::Rational read(const Json::Value& json) { return CoreMediaPlus::Rational::fromJson(json); }
};

template <>
struct ValueCoding<std::int64_t> {
    static Json::Value write(std::int64_t value) { return value; }
    static std::int64_t read(const Json::Value& json) { return Json::readInt64(json); }
};

template <>
struct ValueCoding<double> {
    static Json::Value write(double value) { return value; }
    static double read(const Json::Value& json) { return Json::readDouble(json); }
};

template <>
struct ValueCoding<bool> {
    static Json::Value write(bool value) { return value; }
    static bool read(const Json::Value& json) { return Json::readBool(json); }
};

template <>
struct ValueCoding<std::string> {
    static Json::Value write(const std::string& value) { return value; }
    static std::string read(const Json::Value& json) { return Json::readString(json); }
};

template <>
struct ValueCoding<std::filesystem::path> {
    static Json::Value write(const std::filesystem::path& value) { return fileURLText(value); }
    static std::filesystem::path read(const Json::Value& json) {
        auto path = pathFromFileURL(Json::readString(json));
        if (!path) throw DecodeError(DecodeError::Kind::dataCorrupted, "not a file URL");
        return *path;
    }
};

template <class E>
requires CoreMediaPlus::NamedEnum<E>
struct ValueCoding<E> {
    static Json::Value write(E value) { return CoreMediaPlus::enumToJson(value); }
    static E read(const Json::Value& json) { return CoreMediaPlus::enumFromJson<E>(json); }
};

// A full specialisation is chosen over the constrained partial ones, so the preset always travels
// as its raw text and unknown text is an error, not a default preset.
template <>
struct ValueCoding<Platform::Media::ExportPreset> {
    static Json::Value write(Platform::Media::ExportPreset value) { return std::string(rawValue(value)); }
    static Platform::Media::ExportPreset read(const Json::Value& json) {
        const auto preset = Platform::Media::exportPresetFromRawValue(Json::readString(json));
        if (!preset) throw DecodeError(DecodeError::Kind::dataCorrupted, "not an export preset");
        return *preset;
    }
};

template <>
struct ValueCoding<CoreMediaPlus::ParameterValue> {
    static Json::Value write(const CoreMediaPlus::ParameterValue& value) { return value.toJson(); }
    static CoreMediaPlus::ParameterValue read(const Json::Value& json) {
        return CoreMediaPlus::ParameterValue::fromJson(json);
    }
};

template <>
struct ValueCoding<CoreMediaPlus::TimeRemapCurve> {
    static Json::Value write(const CoreMediaPlus::TimeRemapCurve& value) { return value.toJson(); }
    static CoreMediaPlus::TimeRemapCurve read(const Json::Value& json) {
        return CoreMediaPlus::TimeRemapCurve::fromJson(json);
    }
};

/// Values with a JSON form of their own: a `toJson()` member and a static `fromJson`.
template <class T>
requires requires(const T& value, const Json::Value& json) {
    { value.toJson() } -> std::same_as<Json::Value>;
    { T::fromJson(json) } -> std::same_as<T>;
}
// Types that also have a full specialisation above, such as Rational, keep using that one. A new
// type with the two functions needs no coding of its own, only an entry in the instantiation list.
struct ValueCoding<T> {
    static Json::Value write(const T& value) { return value.toJson(); }
    static T read(const Json::Value& json) { return T::fromJson(json); }
};

/// Vectors and sets: a JSON array of the elements.
template <class Container>
struct ArrayCoding {
    using Element = typename Container::value_type;
    static Json::Value write(const Container& values) {
        // Starting from an explicit array makes an empty container come out as [] and not as null.
        Json::Value array = Json::Value::array();
        for (const auto& value : values) array.push_back(ValueCoding<Element>::write(value));
        return array;
    }
    static Container read(const Json::Value& json) {
        Container values;
        // Inserting at end() appends to a vector, keeping order and duplicates, while a set takes
        // the position as a hint and drops repeats: two equal UUIDs give one element. One bad
        // element throws and discards the whole container.
        for (const auto& element : Json::requireArray(json))
            values.insert(values.end(), ValueCoding<Element>::read(element));
        return values;
    }
};

template <class T>
struct ValueCoding<std::vector<T>> : ArrayCoding<std::vector<T>> {};
template <class T>
struct ValueCoding<std::set<T>> : ArrayCoding<std::set<T>> {};

/// Runs `read` on a member and puts the field's name in front of a failure's message.
template <class Read>
auto withinField(std::string_view key, Read&& read) {
    // The error's kind is kept so callers can still tell a missing key from bad data; for the key
    // "clipID" the message gains "clipID: " in front. Exceptions of other types pass through
    // unchanged.
    try {
        return read();
    } catch (const DecodeError& error) {
        throw DecodeError(error.kind(), std::string(key) + ": " + error.what());
    }
}

// Gives 0 to 15, or -1 for a character that is no hex digit. Lower case is accepted too, although
// fileURLText writes upper case.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

template <class T>
void RecordFieldWriter::put(std::string_view key, const T& value) {
    // A second put under the same key replaces the first value. Optional fields reach this through
    // the header's overload, which unwraps them and skips empty ones.
    object_[std::string(key)] = ValueCoding<T>::write(value);
}

// The reader keeps a reference, not a copy, so the JSON value must outlive it. A value that is not
// an object fails here, before any field is looked up.
RecordFieldReader::RecordFieldReader(const Json::Value& object) : object_(Json::requireObject(object)) {}

template <class T>
T RecordFieldReader::required(std::string_view key) const {
    // The key lookup runs inside the wrapped call, so a missing key is reported with the field's
    // name just like a bad value.
    return withinField(key, [&] { return ValueCoding<T>::read(Json::requireKey(object_, key)); });
}

template <class T>
std::optional<T> RecordFieldReader::optional(std::string_view key) const {
    const Json::Value* member = Json::optionalKey(object_, key);
    if (member == nullptr) return std::nullopt;
    // Only a missing or null member reads as empty; one that is present but malformed still
    // throws.
    return withinField(key, [&] { return std::optional<T>(ValueCoding<T>::read(*member)); });
}

void detail::writeEmptyObject(Json::Value& into) { into = Json::Value::object(); }

Json::Value FieldRecordBase::toJson() const {
    Json::Value object;
    // The value starts as null and writeFields turns it into an object first, so a record without
    // fields still gives {}.
    writeFields(object);
    return object;
}

std::string fileURLText(const std::filesystem::path& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string text = "file://";
    // Taking the bytes as unsigned keeps those above 127 from turning negative, which would index
    // outside the hex table below.
    for (const unsigned char c : path.generic_string()) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                           c == '-' || c == '_' || c == '.' || c == '~';
        if (plain) {
            text += static_cast<char>(c);
        } else {
            text += '%';
            // The high half comes first: byte 0xC3 gives 12 and 3, written as "%C3".
            text += hex[c >> 4];
            text += hex[c & 15];
        }
    }
    return text;
}

std::optional<std::filesystem::path> pathFromFileURL(std::string_view text) {
    constexpr std::string_view scheme = "file://";
    // The match is case-sensitive, and text shorter than the scheme simply compares unequal.
    if (text.substr(0, scheme.size()) != scheme) return std::nullopt;
    std::string_view rest = text.substr(scheme.size());
    if (rest.substr(0, 9) == "localhost") rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/') return std::nullopt;
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // A bare ? or # would begin a query or fragment, which a file path has no place for. In
        // escaped form, %3F and %23, they are decoded below as ordinary name characters.
        if (rest[i] == '?' || rest[i] == '#' || rest[i] == '\0') return std::nullopt;
        if (rest[i] != '%') {
            decoded += rest[i];
            continue;
        }
        // Both digits must be present: in "/%41" the last digit is at index 3 of 4 and passes,
        // while "/%4" is cut short and refused.
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexDigit(rest[i + 1]);
        const int low = hexDigit(rest[i + 2]);
        // %00 is refused like the raw zero byte above, so the decoded path never contains one.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        // Together with the loop's own step this moves past the escape, so decoded text is not
        // decoded again: "%2541" becomes "%41", not "A".
        i += 2;
    }
    return std::filesystem::path(decoded);
}

// The closed set of field types.
#define ORVANTA_RECORD_FIELD_TYPE(T)                                     \
    template void RecordFieldWriter::put<T>(std::string_view, const T&); \
    template T RecordFieldReader::required<T>(std::string_view) const;   \
    template std::optional<T> RecordFieldReader::optional<T>(std::string_view) const;

// A field type without an entry here compiles in a record's header but fails to link. Optional
// fields need only their inner type listed, since each entry also instantiates the optional
// reader.
ORVANTA_RECORD_FIELD_TYPE(Uuid)
ORVANTA_RECORD_FIELD_TYPE(CoreMediaPlus::Rational)
ORVANTA_RECORD_FIELD_TYPE(std::int64_t)
ORVANTA_RECORD_FIELD_TYPE(double)
ORVANTA_RECORD_FIELD_TYPE(bool)
ORVANTA_RECORD_FIELD_TYPE(std::string)
ORVANTA_RECORD_FIELD_TYPE(std::filesystem::path)
ORVANTA_RECORD_FIELD_TYPE(CoreMediaPlus::TrackType)
ORVANTA_RECORD_FIELD_TYPE(CoreMediaPlus::TrimEdge)
ORVANTA_RECORD_FIELD_TYPE(Platform::Media::ExportPreset)
ORVANTA_RECORD_FIELD_TYPE(CoreMediaPlus::ParameterValue)
ORVANTA_RECORD_FIELD_TYPE(CoreMediaPlus::TimeRemapCurve)
ORVANTA_RECORD_FIELD_TYPE(std::vector<Uuid>)
ORVANTA_RECORD_FIELD_TYPE(std::set<Uuid>)
ORVANTA_RECORD_FIELD_TYPE(std::vector<std::filesystem::path>)
ORVANTA_RECORD_FIELD_TYPE(EffectParameterMap)
ORVANTA_RECORD_FIELD_TYPE(EffectKeyframeTracks)
ORVANTA_RECORD_FIELD_TYPE(KeyframeInterpolation)
ORVANTA_RECORD_FIELD_TYPE(std::vector<std::string>)
ORVANTA_RECORD_FIELD_TYPE(std::vector<CoreMediaPlus::Rational>)
ORVANTA_RECORD_FIELD_TYPE(std::vector<ProjectModel::SubtitleCueData>)

#undef ORVANTA_RECORD_FIELD_TYPE

}  // namespace OrvantaAPI
