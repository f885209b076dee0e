// The message format: every operation round-trips its JSON, the worked example reads, and the decoder
// refuses malformed and out-of-range input with a reason.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "CollaborationKit/TimelineOperation.h"

namespace {

using namespace CollaborationKit;
using DecodeError = Platform::Core::Json::DecodeError;

// Dereferencing the parse result relies on the text being a valid UUID. The null-afterID test
// spells this same site with a lowercase "a" and still expects equality, so reading must not
// depend on letter case.
const Uuid siteA = *Uuid::parse("00000000-0000-0000-0000-00000000000A");
const Uuid siteB = *Uuid::parse("00000000-0000-0000-0000-00000000000B");
const Uuid asset = *Uuid::parse("00000000-0000-0000-0000-0000000000C1");

CRDTIdentifier fromSiteA(std::uint64_t clock) { return {siteA, clock}; }

// Optional fields appear both present and absent, so the round trip exercises both encodings.
// Entry 0 has a second role as the expected value of the worked example and the starting point of
// the equality test, so new operations belong after it.
std::vector<TimelineOperation> everyOperation() {
    const ClipPayload clip{asset, Rational(0, 1), Rational(10, 1), 1.0};
    return {
        InsertClip{fromSiteA(7), fromSiteA(5), CRDTIdentifier{siteB, 1}, clip, std::nullopt},
        InsertClip{fromSiteA(7), std::nullopt, CRDTIdentifier{siteB, 1}, clip, Rational(5, 2)},
        DeleteClip{fromSiteA(3)},
        MoveClip{fromSiteA(3), fromSiteA(2), fromSiteA(1), std::nullopt},
        MoveClip{fromSiteA(3), std::nullopt, fromSiteA(1), Rational(12, 1)},
        SetClipProperty{fromSiteA(4), "speed", PropertyValue(2.0), fromSiteA(9)},
        SetClipProperty{fromSiteA(4), "isEnabled", PropertyValue(false), fromSiteA(10)},
        TrimClipStart{fromSiteA(4), Rational(1, 3), fromSiteA(11)},
        TrimClipEnd{fromSiteA(4), Rational(7, 2), fromSiteA(11)},
        InsertTrack{fromSiteA(1), std::nullopt, TrackKind::video},
        InsertTrack{fromSiteA(2), fromSiteA(1), TrackKind::subtitle},
        DeleteTrack{fromSiteA(1)},
    };
}

TEST(TimelineOperation, EveryCaseRoundTripsThroughTheEnvelope) {
    std::uint64_t sequence = 1;
    for (const auto& operation : everyOperation()) {
        // The number is kept in the envelope because the counter has already moved on by the time
        // the decoded value is compared.
        const OperationEnvelope envelope{siteA, sequence++, operation};
        const std::string bytes = encodeEnvelope(envelope);
        const OperationEnvelope back = decodeEnvelope(bytes);
        EXPECT_EQ(back.operation, operation) << bytes;
        EXPECT_EQ(back.senderID, siteA);
        EXPECT_EQ(back.sequenceNumber, envelope.sequenceNumber);
    }
}

TEST(TimelineOperation, AbsentAfterIDIsLeftOutAndNullReadsAsAbsent) {
    const auto json = toJson(TimelineOperation{InsertTrack{fromSiteA(1), std::nullopt, TrackKind::audio}});
    EXPECT_FALSE(json["insertTrack"].contains("afterID"));
    // The input differs from what the encoder writes in two ways: afterID is an explicit null
    // instead of being left out, and the site is in lowercase. Both must read as the same value.
    const auto read = timelineOperationFromJson(nlohmann::json::parse(
        R"({"insertTrack":{"id":{"siteID":"00000000-0000-0000-0000-00000000000a","clock":1},"afterID":null,"kind":"audio"}})"));
    EXPECT_EQ(read, (TimelineOperation{InsertTrack{fromSiteA(1), std::nullopt, TrackKind::audio}}));
}

TEST(TimelineOperation, TheWorkedExampleReadsAndExtraKeysAreIgnored) {
    // Several values are spelled differently from entry 0 yet must compare equal: sourceOut [20,
    // 2] is 10/1, and the integer speed 1 is 1.0. The unknown keys sit at two levels, "comment"
    // inside the case body and "note" beside the case key, so counting case keys must skip names
    // the decoder does not know.
    const auto envelope = decodeEnvelope(R"({
      "senderID": "00000000-0000-0000-0000-00000000000A", "sequenceNumber": 3,
      "operation": {"insertClip": {
        "id": {"siteID": "00000000-0000-0000-0000-00000000000A", "clock": 7},
        "afterID": {"siteID": "00000000-0000-0000-0000-00000000000A", "clock": 5},
        "trackID": {"siteID": "00000000-0000-0000-0000-00000000000B", "clock": 1},
        "clip": {"assetID": "00000000-0000-0000-0000-0000000000C1", "sourceIn": [0, 1], "sourceOut": [20, 2], "speed": 1},
        "comment": "ignored"}, "note": {}}})");
    EXPECT_EQ(envelope.sequenceNumber, 3u);
    EXPECT_EQ(envelope.operation, everyOperation()[0]);
}

TEST(TimelineOperation, EqualityLooksAtEveryField) {
    // The copy matters: everyOperation() returns a temporary vector that is gone after this
    // statement, so a reference into it would dangle.
    auto first = std::get<InsertClip>(everyOperation()[0]);
    auto second = first;
    // The changed field is nested inside the clip, so an equality that compared identifiers alone
    // would miss it.
    second.clip.speed = 2.0;
    EXPECT_NE(TimelineOperation{first}, TimelineOperation{second});
}

// Each row is one message a peer might send; every one is refused with a decoding error.
TEST(TimelineOperation, DecodeFailureTable) {
    const std::string id = R"({"siteID":"00000000-0000-0000-0000-00000000000A","clock":1})";
    // Both arguments are spliced in as raw text, unquoted. That lets a row hold numbers no integer
    // type could carry, such as 2^64, or text that is not JSON at all.
    const auto envelope = [](const std::string& sequence, const std::string& operation) {
        return R"({"senderID":"00000000-0000-0000-0000-00000000000A","sequenceNumber":)" + sequence +
               R"(,"operation":)" + operation + "}";
    };
    // Starting from "[0,1]", "[10,1]" and "1", a row replaces the value it is about. afterID is
    // left out, which is allowed and so is not what gets the message refused.
    const auto clipWith = [&](const std::string& in, const std::string& out, const std::string& speed) {
        return envelope("1", R"({"insertClip":{"id":)" + id + R"(,"trackID":)" + id +
                                 R"(,"clip":{"assetID":"00000000-0000-0000-0000-0000000000C1","sourceIn":)" + in +
                                 R"(,"sourceOut":)" + out + R"(,"speed":)" + speed + "}}}");
    };
    // A well-formed operation, so the sequence and sender rows can fail only on the envelope's own
    // members. The last check of this test shows that it decodes.
    const std::string deleteTrack = R"({"deleteTrack":{"id":)" + id + "}}";
    // Some rows need more than a parser's own limits. 9000000000000000000 fits a signed 64-bit
    // integer and 1e300 is a finite double, so refusing them takes explicit range checks. NaN is
    // not a JSON token, and 1e999 is beyond what a double can hold.
    const struct {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"two case keys", envelope("1", R"({"deleteTrack":{"id":)" + id + R"(},"deleteClip":{"id":)" + id + "}}")},
        {"no case key", envelope("1", R"({"renameClip":{}})")},
        {"empty operation", envelope("1", "{}")},
        {"clock -1",
         envelope("1", R"({"deleteTrack":{"id":{"siteID":"00000000-0000-0000-0000-00000000000A","clock":-1}}})")},
        {"clock 1.5",
         envelope("1", R"({"deleteTrack":{"id":{"siteID":"00000000-0000-0000-0000-00000000000A","clock":1.5}}})")},
        {"clock 2^64",
         envelope(
             "1",
             R"({"deleteTrack":{"id":{"siteID":"00000000-0000-0000-0000-00000000000A","clock":18446744073709551616}}})")},
        {"sequence -1", envelope("-1", deleteTrack)},
        {"sequence 1.5", envelope("1.5", deleteTrack)},
        {"bad kind", envelope("1", R"({"insertTrack":{"id":)" + id + R"(,"kind":"video3d"}})")},
        {"rational -2^63", clipWith("[-9223372036854775808,1]", "[10,1]", "1")},
        {"zero denominator", clipWith("[1,0]", "[10,1]", "1")},
        {"time out of range", clipWith("[0,1]", "[9000000000000000000,1]", "1")},
        {"denominator out of range", clipWith("[1,4294967296]", "[10,1]", "1")},
        {"NaN speed", clipWith("[0,1]", "[10,1]", "NaN")},
        {"zero speed", clipWith("[0,1]", "[10,1]", "0")},
        {"negative speed", clipWith("[0,1]", "[10,1]", "-2")},
        {"absurd speed", clipWith("[0,1]", "[10,1]", "1e300")},
        {"sourceOut before sourceIn", clipWith("[5,1]", "[4,1]", "1")},
        {"not JSON", "\x01\x02garbage"},
        {"not an object", "[1,2,3]"},
        {"bad sender", R"({"senderID":"x","sequenceNumber":1,"operation":)" + deleteTrack + "}"},
        {"missing operation", R"({"senderID":"00000000-0000-0000-0000-00000000000A","sequenceNumber":1})"},
        {"trim not a rational",
         envelope("1", R"({"trimClipEnd":{"clipID":)" + id + R"(,"newOutPoint":"10","timestamp":)" + id + "}}")},
        {"non-finite property",
         envelope("1", R"({"setClipProperty":{"clipID":)" + id +
                           R"(,"key":"speed","value":{"type":"double","payload":1e999},"timestamp":)" + id + "}}")},
    };
    // Whatever goes wrong, including a failure inside the JSON parser, must surface as
    // DecodeError; a library exception escaping decodeEnvelope would fail the row.
    for (const auto& row : rows) EXPECT_THROW(decodeEnvelope(row.bytes), DecodeError) << row.name;
    // No failure is needed for the case where nothing is thrown, because the loop above already
    // reports it for the same bytes. Row 0 must stay the message with two case keys, since its
    // text is checked here.
    try {
        decodeEnvelope(rows[0].bytes);
    } catch (const DecodeError& error) {
        EXPECT_STREQ(error.what(), "Invalid number of keys found, expected one.");
    }
    // The largest unsigned 64-bit value is accepted, one below the 2^64 that is refused as a
    // clock. Reading through a signed integer or a double would lose it.
    EXPECT_EQ(decodeEnvelope(envelope("18446744073709551615", deleteTrack)).sequenceNumber,
              std::numeric_limits<std::uint64_t>::max());
}

TEST(TimelineOperation, WritingANonFiniteSpeedFails) {
    // Building the payload does not check the speed, so the failure has to come from encoding.
    // JSON has no NaN, and nlohmann::json would write it as null, so without a check the message
    // would go out with its speed missing.
    const OperationEnvelope envelope{
        siteA, 1,
        InsertClip{fromSiteA(1), std::nullopt, fromSiteA(2),
                   ClipPayload{asset, Rational(0, 1), Rational(1, 1), std::nan("")}, std::nullopt}};
    EXPECT_THROW(encodeEnvelope(envelope), Platform::Core::Json::EncodeError);
}

}  // namespace
