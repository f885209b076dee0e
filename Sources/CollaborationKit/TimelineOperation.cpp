/*
 * Turns timeline edits into JSON and back, refusing peer values that break the format's bounds.
 * Writing runs from encodeEnvelope through the toJson overloads, where std::visit picks the
 * payloadOf overload for the held alternative. Reading runs the other way: decodeEnvelope parses,
 * timelineOperationFromJson finds the case name, and readCase builds the struct. Both rest on one
 * order: an operation's position in the variant, in caseNames and in readCase's switch must be the
 * same number. A refused value throws before an operation is returned, so a caller never holds a
 * half-read edit.
 */
#include "CollaborationKit/TimelineOperation.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>

#include "CoreMediaPlus/CaseKeyedJson.h"

namespace CollaborationKit {

using Json::DecodeError;
using Json::Value;

namespace {

// Indexed by TimelineOperation::index(), so the order here must follow the variant's alternatives.
// MoveClip is alternative 2, caseNames[2] is "moveClip", and case 2 of readCase builds a MoveClip.
constexpr auto caseNames =
    std::to_array<std::string_view>({"insertClip", "deleteClip", "moveClip", "setClipProperty", "trimClipStart",
                                     "trimClipEnd", "insertTrack", "deleteTrack"});
// Compares the counts alone. Two names swapped by mistake would still compile and would send one
// edit under the other's name.
static_assert(caseNames.size() == std::variant_size_v<TimelineOperation>);

[[noreturn]] void refuse(const std::string& reason) { throw DecodeError(DecodeError::Kind::dataCorrupted, reason); }

Uuid readOperationUuid(const Value& value) {
    const auto parsed = Uuid::parse(Json::readString(value));
    if (!parsed) refuse("Attempted to decode UUID from invalid UUID string.");
    return *parsed;
}

// A time a peer sent: a valid fraction of bounded size (so sums with our own times stay exact).
Rational readTime(const Value& value, std::string_view label) {
    // Validity comes first, so the denominator test and the comparison work on a proper fraction.
    // The label is the JSON key, which lets the refusal say which time was bad.
    const Rational time = Rational::fromJson(value);
    if (!time.isValid()) refuse(std::string(label) + " is not a valid rational.");
    if (time.denominator() > maxTimeDenominator) refuse(std::string(label) + " has a denominator out of range.");
    const Rational limit(maxTimeSeconds, 1);
    // The bound itself is allowed: 1,000,000,000 s and -1,000,000,000 s pass, while
    // 2,000,000,001/2 s is refused.
    if (limit < time.abs()) refuse(std::string(label) + " is out of range.");
    return time;
}

Value writeTime(const Rational& time) { return time.toJson(); }

CRDTIdentifier identifierAt(const Value& object, std::string_view key) {
    return CRDTIdentifier::fromJson(Json::requireKey(object, key));
}

std::optional<CRDTIdentifier> optionalIdentifierAt(const Value& object, std::string_view key) {
    const Value* value = Json::optionalKey(object, key);
    if (!value) return std::nullopt;
    return CRDTIdentifier::fromJson(*value);
}

std::optional<Rational> optionalTimeAt(const Value& object, std::string_view key) {
    const Value* value = Json::optionalKey(object, key);
    if (!value) return std::nullopt;
    return readTime(*value, key);
}

void putOptional(Value& object, const char* key, const std::optional<CRDTIdentifier>& id) {
    if (id) object[key] = id->toJson();
}

void putOptional(Value& object, const char* key, const std::optional<Rational>& time) {
    if (time) object[key] = writeTime(*time);
}

// readCase looks up these keys by the same spelling, so a label renamed in a payloadOf overload
// must be renamed there too.
Value payloadOf(const InsertClip& op) {
    Value inner{{"id", op.id.toJson()}, {"trackID", op.trackID.toJson()}, {"clip", toJson(op.clip)}};
    putOptional(inner, "afterID", op.afterID);
    putOptional(inner, "startTime", op.startTime);
    return inner;
}
Value payloadOf(const DeleteClip& op) { return Value{{"id", op.id.toJson()}}; }
Value payloadOf(const MoveClip& op) {
    Value inner{{"id", op.id.toJson()}, {"toTrackID", op.toTrackID.toJson()}};
    putOptional(inner, "afterID", op.afterID);
    putOptional(inner, "startTime", op.startTime);
    return inner;
}
Value payloadOf(const SetClipProperty& op) {
    return Value{{"clipID", op.clipID.toJson()},
                 {"key", op.key},
                 {"value", op.value.toJson()},
                 {"timestamp", op.timestamp.toJson()}};
}
Value payloadOf(const TrimClipStart& op) {
    return Value{
        {"clipID", op.clipID.toJson()}, {"newInPoint", writeTime(op.newInPoint)}, {"timestamp", op.timestamp.toJson()}};
}
Value payloadOf(const TrimClipEnd& op) {
    return Value{{"clipID", op.clipID.toJson()},
                 {"newOutPoint", writeTime(op.newOutPoint)},
                 {"timestamp", op.timestamp.toJson()}};
}
Value payloadOf(const InsertTrack& op) {
    Value inner{{"id", op.id.toJson()}, {"kind", std::string(rawValue(op.kind))}};
    putOptional(inner, "afterID", op.afterID);
    return inner;
}
Value payloadOf(const DeleteTrack& op) { return Value{{"id", op.id.toJson()}}; }

// Builds the alternative whose position is index. The structs are filled by position, so the reads
// must follow the member order of the header; braces also fix evaluation from left to right, so
// with several bad fields the first one in that order is reported.
TimelineOperation readCase(std::size_t index, const Value& inner) {
    Json::requireObject(inner);
    switch (index) {
    case 0:
        return InsertClip{identifierAt(inner, "id"), optionalIdentifierAt(inner, "afterID"),
                          identifierAt(inner, "trackID"), clipPayloadFromJson(Json::requireKey(inner, "clip")),
                          optionalTimeAt(inner, "startTime")};
    case 1:
        return DeleteClip{identifierAt(inner, "id")};
    case 2:
        return MoveClip{identifierAt(inner, "id"), optionalIdentifierAt(inner, "afterID"),
                        identifierAt(inner, "toTrackID"), optionalTimeAt(inner, "startTime")};
    case 3: {
        SetClipProperty op{identifierAt(inner, "clipID"), Json::stringAt(inner, "key"),
                           PropertyValue::fromJson(Json::requireKey(inner, "value")), identifierAt(inner, "timestamp")};
        if (const auto* number = op.value.as<double>(); number && !std::isfinite(*number))
            refuse("value is not finite.");
        return op;
    }
    case 4:
        return TrimClipStart{identifierAt(inner, "clipID"),
                             readTime(Json::requireKey(inner, "newInPoint"), "newInPoint"),
                             identifierAt(inner, "timestamp")};
    case 5:
        return TrimClipEnd{identifierAt(inner, "clipID"),
                           readTime(Json::requireKey(inner, "newOutPoint"), "newOutPoint"),
                           identifierAt(inner, "timestamp")};
    case 6: {
        const std::string raw = Json::stringAt(inner, "kind");
        const auto kind = trackKindFromRawValue(raw);
        if (!kind) refuse("Cannot initialize TrackKind from invalid String value " + raw);
        return InsertTrack{identifierAt(inner, "id"), optionalIdentifierAt(inner, "afterID"), *kind};
    }
    // Stands for index 7, deleteTrack. A ninth operation needs its own case above, otherwise its
    // payload would be read as a DeleteTrack.
    default:
        return DeleteTrack{identifierAt(inner, "id")};
    }
}

}  // namespace

std::string_view rawValue(TrackKind kind) {
    switch (kind) {
    case TrackKind::video:
        return "video";
    case TrackKind::audio:
        return "audio";
    case TrackKind::subtitle:
        return "subtitle";
    }
    // Reached only by a value outside the three enumerators, such as one made by a cast.
    return "video";
}

// The inverse of rawValue. The match is exact, so "Video" gives nullopt and readCase refuses it.
std::optional<TrackKind> trackKindFromRawValue(std::string_view text) {
    if (text == "video") return TrackKind::video;
    if (text == "audio") return TrackKind::audio;
    if (text == "subtitle") return TrackKind::subtitle;
    return std::nullopt;
}

std::string_view caseName(const TimelineOperation& operation) { return caseNames[operation.index()]; }

// Visits the held alternative and keeps the maximum of its identifiers' clocks: an InsertClip with
// id clock 7, afterID 9 and trackID 3 gives 9, and without the afterID 7.
std::uint64_t highestClock(const TimelineOperation& operation) {
    std::uint64_t highest = 0;
    const auto see = [&highest](const CRDTIdentifier& id) { highest = std::max(highest, id.clock); };
    const auto seeOptional = [&see](const std::optional<CRDTIdentifier>& id) {
        if (id) see(*id);
    };
    std::visit(
        [&](const auto& op) {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, InsertClip>) {
                see(op.id), seeOptional(op.afterID), see(op.trackID);
            } else if constexpr (std::is_same_v<T, MoveClip>) {
                see(op.id), seeOptional(op.afterID), see(op.toTrackID);
            } else if constexpr (std::is_same_v<T, InsertTrack>) {
                see(op.id), seeOptional(op.afterID);
            } else if constexpr (std::is_same_v<T, DeleteClip> || std::is_same_v<T, DeleteTrack>) {
                see(op.id);
            } else {
                // Covers SetClipProperty and both trims. A new alternative lands here too and
                // fails to compile unless it has clipID and timestamp.
                see(op.clipID), see(op.timestamp);
            }
        },
        operation);
    return highest;
}

Value toJson(const ClipPayload& clip) {
    if (!std::isfinite(clip.speed)) throw Json::EncodeError("Unable to encode a non-finite speed.");
    return Value{{"assetID", clip.assetID.string()},
                 {"sourceIn", writeTime(clip.sourceIn)},
                 {"sourceOut", writeTime(clip.sourceOut)},
                 {"speed", clip.speed}};
}

ClipPayload clipPayloadFromJson(const Value& json) {
    ClipPayload clip{readOperationUuid(Json::requireKey(json, "assetID")),
                     readTime(Json::requireKey(json, "sourceIn"), "sourceIn"),
                     readTime(Json::requireKey(json, "sourceOut"), "sourceOut"), Json::doubleAt(json, "speed")};
    // Zero and negative speeds are refused, and maxSpeed itself is accepted.
    if (!std::isfinite(clip.speed) || !(clip.speed > 0.0) || clip.speed > maxSpeed) refuse("speed is out of range.");
    // Equal points pass, so a clip of zero length is valid input. The comparison needs both times
    // already checked by readTime.
    if (clip.sourceOut < clip.sourceIn) refuse("sourceOut lies before sourceIn.");
    return clip;
}

// Wraps the payload under its case name, so a DeleteClip becomes {"deleteClip": {"id": …}}.
Value toJson(const TimelineOperation& operation) {
    return CoreMediaPlus::detail::caseKeyedJson(caseName(operation),
                                                std::visit([](const auto& op) { return payloadOf(op); }, operation));
}

TimelineOperation timelineOperationFromJson(const Value& json) {
    // The index found for the object's key serves twice: it names the member to open and tells
    // readCase which struct to build.
    const std::size_t index = CoreMediaPlus::detail::singleCaseIndex(json, caseNames);
    return readCase(index, json.at(std::string(caseNames[index])));
}

Value toJson(const OperationEnvelope& envelope) {
    return Value{{"senderID", envelope.senderID.string()},
                 {"sequenceNumber", envelope.sequenceNumber},
                 {"operation", toJson(envelope.operation)}};
}

OperationEnvelope operationEnvelopeFromJson(const Value& json) {
    Json::requireObject(json);
    return OperationEnvelope{readOperationUuid(Json::requireKey(json, "senderID")),
                             readUInt64(Json::requireKey(json, "sequenceNumber")),
                             timelineOperationFromJson(Json::requireKey(json, "operation"))};
}

std::string encodeEnvelope(const OperationEnvelope& envelope) { return Json::writeCompact(toJson(envelope)); }

OperationEnvelope decodeEnvelope(std::string_view bytes) {
    try {
        // A DecodeError leaves with the kind and text it was thrown with; a library error is
        // turned into dataCorrupted with the library's own text, so callers have one type to catch
        // for bad input.
        return operationEnvelopeFromJson(Json::parse(bytes));
    } catch (const DecodeError&) {
        throw;
    } catch (const nlohmann::json::exception& error) {
        // The strict readers check types first; this only catches what slipped past them.
        throw DecodeError(DecodeError::Kind::dataCorrupted, error.what());
    }
}

}  // namespace CollaborationKit
