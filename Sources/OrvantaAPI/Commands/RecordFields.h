#pragma once
// The one JSON coder of the command records. A record keeps its fields in a plain struct that lists them
// once, in declaration order, with their JSON keys:
//
//     struct SplitClipFields {
//         Platform::Core::Uuid clipID;
//         CoreMediaPlus::Rational atTime;
//         static constexpr auto describe() {
//             return std::tuple{field("clipID", &SplitClipFields::clipID), field("atTime", &SplitClipFields::atTime)};
//         }
//     };
//     using SplitClipCommand = Record<SplitClipFields, "editing.splitClip", "Split Clip", Mutating::yes>;
//
// The record itself is that one line: its field struct, type identifier, undo description and whether it
// changes the document. It is made with designated initialisers, `SplitClipCommand({.clipID = id,
// .atTime = {5, 2}})` (a record without fields also with `PlayCommand()`); its fields are read through
// `command->clipID` or `command.fields()`.
//
// JSON form: one object whose keys are the field names. Every field is required except `std::optional`
// ones, which are left out when empty and read as empty when missing or null. Extra keys are ignored.
// Reading throws `Platform::Core::Json::DecodeError` (key-not-found, type mismatch, or data corrupted for
// a malformed UUID, an unknown enumeration text or a URL that is not a file URL), with the field's name in
// front of the message, and builds nothing. A record without fields writes {} and reads any JSON value.
//
// The field types are a closed set, coded in RecordFields.cpp (extend its instantiation list for a new
// one): UUIDs (upper-case text), `Rational` ([numerator, denominator], normalised when read), 64-bit
// integers, doubles, Booleans, text, file URLs (`std::filesystem::path` holding an absolute path, written
// "file:///…" with percent escapes), `TrackType`, `TrimEdge`, `ExportPreset`, `ParameterValue`,
// `TimeRemapCurve`, vectors and sets of UUIDs, vectors of subtitle cue records, and values with a JSON form of their
// own (a `toJson()` member and a static `fromJson`, such as the effect field types of EffectFieldTypes.h).
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "CommandBus/Command.h"
#include "Platform/Core/Json.h"

namespace OrvantaAPI {

/// One field of a record's field struct: its JSON key and where it is held.
template <class Data, class T>
struct RecordField {
    std::string_view name;
    T Data::*member;
};

template <class Data, class T>
constexpr RecordField<Data, T> field(std::string_view name, T Data::*member) {
    return {name, member};
}

/// Writes record fields into a JSON object. The put functions exist for the closed set of field types.
class RecordFieldWriter {
public:
    explicit RecordFieldWriter(Platform::Core::Json::Value& object) : object_(object) {}
    template <class T>
    void put(std::string_view key, const T& value);
    template <class T>
    void put(std::string_view key, const std::optional<T>& value) {
        if (value) put(key, *value);
    }

private:
    Platform::Core::Json::Value& object_;
};

/// Reads record fields from a JSON object (checked to be one on construction).
class RecordFieldReader {
public:
    explicit RecordFieldReader(const Platform::Core::Json::Value& object);
    template <class T>
    T required(std::string_view key) const;
    template <class T>
    std::optional<T> optional(std::string_view key) const;

private:
    const Platform::Core::Json::Value& object_;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
T readField(const RecordFieldReader& reader, std::string_view key) {
    if constexpr (IsOptional<T>::value) return reader.optional<typename T::value_type>(key);
    else return reader.required<T>(key);
}

/// The JSON object of an empty field list, written out of line so no full JSON type is needed here.
void writeEmptyObject(Platform::Core::Json::Value& into);

}  // namespace detail

/// Writes every field of `data` into `into` (made an object first).
template <class Data>
void writeRecordFields(const Data& data, Platform::Core::Json::Value& into) {
    detail::writeEmptyObject(into);
    RecordFieldWriter writer(into);
    std::apply([&](const auto&... fields) { (writer.put(fields.name, data.*(fields.member)), ...); }, Data::describe());
}

/// Builds the field struct from `json`; fields are read in declaration order, so the first bad one is reported.
template <class Data>
Data readRecordFields(const Platform::Core::Json::Value& json) {
    if constexpr (std::tuple_size_v<decltype(Data::describe())> == 0) {
        return Data{};
    } else {
        RecordFieldReader reader(json);
        return std::apply(
            [&](const auto&... fields) {
                return Data{detail::readField<std::remove_cvref_t<decltype(std::declval<Data>().*(fields.member))>>(
                    reader, fields.name)...};
            },
            Data::describe());
    }
}

/// Non-template half of every record: the JSON object is produced here, out of line.
class FieldRecordBase : public CommandBus::Command {
public:
    Platform::Core::Json::Value toJson() const final;

protected:
    virtual void writeFields(Platform::Core::Json::Value& into) const = 0;
};

/// A command record over the field struct `Data`; `Self` supplies the identifier, description and flag.
template <class Self, class Data>
class FieldRecord : public FieldRecordBase {
public:
    using Fields = Data;

    explicit FieldRecord(Data fields) : fields_(std::move(fields)) {}

    const Data& fields() const { return fields_; }
    const Data* operator->() const { return &fields_; }

    std::string_view typeIdentifier() const final { return Self::staticTypeIdentifier; }
    std::string undoDescription() const final { return std::string(Self::staticUndoDescription); }
    bool isMutating() const final { return Self::staticIsMutating; }

    static Self fromJson(const Platform::Core::Json::Value& json) { return Self(readRecordFields<Data>(json)); }

protected:
    void writeFields(Platform::Core::Json::Value& into) const final { writeRecordFields(fields_, into); }

private:
    Data fields_;
};

/// Text given as a template argument: a record's type identifier or undo description.
template <std::size_t N>
struct RecordText {
    char text[N]{};
    constexpr RecordText(const char (&literal)[N]) { std::copy_n(literal, N, text); }
    constexpr std::string_view view() const { return {text, N - 1}; }
};

/// Whether a record changes the document; only records that do are kept for undo.
enum class Mutating : bool { no, yes };

/// The command record over the field struct `Data` with its type identifier, undo description and flag.
template <class Data, RecordText Identifier, RecordText UndoDescription, Mutating Changes>
class Record final : public FieldRecord<Record<Data, Identifier, UndoDescription, Changes>, Data> {
    using Base = FieldRecord<Record, Data>;

public:
    static constexpr std::string_view staticTypeIdentifier = Identifier.view();
    static constexpr std::string_view staticUndoDescription = UndoDescription.view();
    static constexpr bool staticIsMutating = Changes == Mutating::yes;

    using Base::Base;
    /// A record without fields needs no arguments.
    Record() requires std::is_empty_v<Data> : Base(Data{}) {}
};

/// The field struct of a record without fields.
struct NoFields {
    static constexpr auto describe() { return std::tuple<>{}; }
};

/// A file URL's text for `path` ("file:///…", percent-escaped); the path must be absolute.
std::string fileURLText(const std::filesystem::path& path);
/// The absolute local path named by a "file:" URL; nothing for any other text.
std::optional<std::filesystem::path> pathFromFileURL(std::string_view text);

}  // namespace OrvantaAPI
