#pragma once
// The collaboration message format: eight replicated timeline edits, each carried in an envelope that
// names the sending site and numbers the message.
//
// JSON: an envelope is {"senderID", "sequenceNumber", "operation"}; an operation is an object with exactly
// one key, its case name, whose value holds the case's labels ("afterID" left out when absent, null read as
// absent; keys that are no label are ignored). `insertClip` and `moveClip` also carry an optional
// "startTime" (seconds on the timeline): peers that do not know it ignore it, and receivers that find it
// place the clip there instead of at the end of the track, so both timelines show the same times.
//
// Reading is strict about what a peer may send: besides malformed JSON, every time must be a valid rational
// within ±`maxTimeSeconds` with a denominator of at most 2^31 − 1, a speed must be finite and in
// (0, `maxSpeed`], and a clip's `sourceOut` must not lie before its `sourceIn`. Such input throws
// `Json::DecodeError` with the reason and builds nothing.
//
// Entry point for untrusted bytes (one WebSocket message): `decodeEnvelope`.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "CollaborationKit/CRDTTypes.h"

namespace CollaborationKit {

enum class TrackKind { video, audio, subtitle };

std::string_view rawValue(TrackKind kind);
/// The kind named by "video", "audio" or "subtitle"; nothing for any other text.
std::optional<TrackKind> trackKindFromRawValue(std::string_view text);

/// Bounds of the values a peer may send.
inline constexpr std::int64_t maxTimeSeconds = 1'000'000'000;
inline constexpr std::int64_t maxTimeDenominator = 2'147'483'647;
inline constexpr double maxSpeed = 1'000'000.0;

struct ClipPayload {
    Uuid assetID;
    Rational sourceIn;
    Rational sourceOut;
    double speed = 1.0;

    friend bool operator==(const ClipPayload&, const ClipPayload&) = default;
};

struct InsertClip {
    CRDTIdentifier id;
    std::optional<CRDTIdentifier> afterID;
    CRDTIdentifier trackID;
    ClipPayload clip;
    std::optional<Rational> startTime;
    friend bool operator==(const InsertClip&, const InsertClip&) = default;
};
struct DeleteClip {
    CRDTIdentifier id;
    friend bool operator==(const DeleteClip&, const DeleteClip&) = default;
};
struct MoveClip {
    CRDTIdentifier id;
    std::optional<CRDTIdentifier> afterID;
    CRDTIdentifier toTrackID;
    std::optional<Rational> startTime;
    friend bool operator==(const MoveClip&, const MoveClip&) = default;
};
struct SetClipProperty {
    CRDTIdentifier clipID;
    std::string key;
    PropertyValue value;
    CRDTIdentifier timestamp;
    friend bool operator==(const SetClipProperty&, const SetClipProperty&) = default;
};
struct TrimClipStart {
    CRDTIdentifier clipID;
    Rational newInPoint;
    CRDTIdentifier timestamp;
    friend bool operator==(const TrimClipStart&, const TrimClipStart&) = default;
};
struct TrimClipEnd {
    CRDTIdentifier clipID;
    Rational newOutPoint;
    CRDTIdentifier timestamp;
    friend bool operator==(const TrimClipEnd&, const TrimClipEnd&) = default;
};
struct InsertTrack {
    CRDTIdentifier id;
    std::optional<CRDTIdentifier> afterID;
    TrackKind kind = TrackKind::video;
    friend bool operator==(const InsertTrack&, const InsertTrack&) = default;
};
struct DeleteTrack {
    CRDTIdentifier id;
    friend bool operator==(const DeleteTrack&, const DeleteTrack&) = default;
};

using TimelineOperation = std::variant<InsertClip, DeleteClip, MoveClip, SetClipProperty, TrimClipStart, TrimClipEnd,
                                       InsertTrack, DeleteTrack>;

/// The case name of the operation ("insertClip", …).
std::string_view caseName(const TimelineOperation& operation);
/// The greatest clock of any identifier the operation carries.
std::uint64_t highestClock(const TimelineOperation& operation);

struct OperationEnvelope {
    Uuid senderID;
    std::uint64_t sequenceNumber = 0;
    TimelineOperation operation;
};

Json::Value toJson(const ClipPayload& clip);
ClipPayload clipPayloadFromJson(const Json::Value& json);
Json::Value toJson(const TimelineOperation& operation);
TimelineOperation timelineOperationFromJson(const Json::Value& json);
Json::Value toJson(const OperationEnvelope& envelope);
OperationEnvelope operationEnvelopeFromJson(const Json::Value& json);

/// Compact JSON text of the envelope; throws Json::EncodeError for a non-finite number.
std::string encodeEnvelope(const OperationEnvelope& envelope);
/// Reads one envelope from the bytes of one message. Throws Json::DecodeError (syntax, structure or a
/// refused value, with the reason as its message); never anything else, whatever the bytes.
OperationEnvelope decodeEnvelope(std::string_view bytes);

}  // namespace CollaborationKit
