// The strict project reader: each malformed value fails the whole read with an error naming its key path.

#include "ProjectFixtures.h"

#include "ProjectModel/KeyPathError.h"
#include "ProjectModel/ProjectFileFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

using namespace ProjectModel;
using namespace ProjectModelTests;
using Json = nlohmann::json;
using Kind = Platform::Core::Json::DecodeError::Kind;

namespace {

// One change to a valid project and the error it must cause. Position and order of the fields
// matter, because the table below fills them by aggregate initialisation.
struct FailureCase {
    std::string pointer;              ///< where the golden project is changed (JSON pointer)
    // Nothing and JSON null are different cases: std::nullopt removes the key and leads to
    // keyNotFound, while nullptr writes a null and leads to valueNotFound.
    std::optional<Json> replacement;  ///< the new value; nothing removes the key
    std::string keyPath;              ///< the path the error must name
    Kind kind;
    std::string reasonPart = {};  ///< text the reason must contain
};

// Sends the changed document through text, as a real file would be, and returns the error. Other
// exception types are not caught here, so they leave the function and fail the calling test.
KeyPathError readFailure(const Json& document) {
    try {
        ProjectFileFormat::decode(document.dump());
    } catch (const KeyPathError& error) {
        return error;
    }
    // Reached when decoding succeeded. It stands outside the try block, so a missing error ends
    // the test instead of being taken for the expected one.
    throw std::runtime_error("the document was read without an error");
}

Json goldenProject() { return Json::parse(readGolden("full-project.json")); }

}  // namespace

// Path keys are joined by dots and array positions stand in brackets. A key that itself holds a
// dot or a space is quoted, as in metadata.customFields["delivery.date"], so it cannot be mistaken
// for two steps.
TEST(ProjectReader, MalformedValuesNameTheirKeyPath) {
    const std::string clip0 = "/sequences/0/tracks/0/clips/0";
    const std::string effect0 = clip0 + "/effects/0";
    // The kind depends on what is wrong. Version 9223372036854775808 is an integer one above the
    // signed 64-bit maximum, so it is dataCorrupted, while 1.5 is a typeMismatch. A rational with
    // one element gives valueNotFound, but a 2-vector with one or three gives dataCorrupted. For a
    // missing startTime the path includes the key; for a missing outTangent it stops at the
    // keyframe, and the reason names the key.
    const FailureCase cases[] = {
        // Integers are integers.
        {"/version", 1.5, "version", Kind::typeMismatch},
        {"/version", Json::parse("9223372036854775808"), "version", Kind::dataCorrupted},
        {"/settings/videoParams/width", 1.5, "settings.videoParams.width", Kind::typeMismatch},
        {"/settings/audioParams/sampleRate", "48000", "settings.audioParams.sampleRate", Kind::typeMismatch},
        {"/sequences/0/tracks/0/clips/1/startTime", Json::array({1.5, 2}), "sequences[0].tracks[0].clips[1].startTime",
         Kind::typeMismatch},
        {"/sequences/0/tracks/0/clips/1/startTime", Json::array({1}), "sequences[0].tracks[0].clips[1].startTime",
         Kind::valueNotFound},
        {"/sequences/0/tracks/0/clips/1/startTime", "x", "sequences[0].tracks[0].clips[1].startTime",
         Kind::typeMismatch},
        {(effect0 + "/parameters/steps"), Json::parse(R"({"int": {"_0": 1.5}})"),
         "sequences[0].tracks[0].clips[0].effects[0].parameters.steps", Kind::typeMismatch},
        // Required keys, and null where a value is due.
        {"/sequences/0/tracks/0/clips/1/startTime", std::nullopt, "sequences[0].tracks[0].clips[1].startTime",
         Kind::keyNotFound, "startTime"},
        {"/sequences/0/tracks/0/clips/1/isEnabled", nullptr, "sequences[0].tracks[0].clips[1].isEnabled",
         Kind::valueNotFound},
        {"/bin/subfolders/0/subfolders/0/subfolders/0/items/0/importDate", std::nullopt,
         "bin.subfolders[0].subfolders[0].subfolders[0].items[0].importDate", Kind::keyNotFound},
        {"/metadata/customFields/client", nullptr, "metadata.customFields.client", Kind::valueNotFound},
        {"/metadata/customFields/delivery.date", 3, "metadata.customFields[\"delivery.date\"]", Kind::typeMismatch},
        // Enumerations match case names exactly.
        {"/sequences/0/markers/1/color", "Red", "sequences[0].markers[1].color", Kind::dataCorrupted, "Red"},
        {"/sequences/0/tracks/1/trackType", "Video", "sequences[0].tracks[1].trackType", Kind::dataCorrupted},
        {(effect0 + "/keyframes/exposure/1/interpolation"), "Bezier",
         "sequences[0].tracks[0].clips[0].effects[0].keyframes.exposure[1].interpolation", Kind::dataCorrupted},
        {"/bin/items/0/videoParams/pixelFormat", "bgra", "bin.items[0].videoParams.pixelFormat", Kind::dataCorrupted},
        // 2-vectors hold exactly two numbers.
        {(clip0 + "/position"), Json::array({1, 2, 3}), "sequences[0].tracks[0].clips[0].position",
         Kind::dataCorrupted},
        {(clip0 + "/scale"), Json::array({1}), "sequences[0].tracks[0].clips[0].scale", Kind::dataCorrupted},
        {(clip0 + "/position"), Json::array({1, "2"}), "sequences[0].tracks[0].clips[0].position[1]",
         Kind::typeMismatch},
        // Ids and dates.
        {"/sequences/0/id", "5E0A0000-0000-4000-8000-00000000000", "sequences[0].id", Kind::dataCorrupted},
        {"/createdAt", "2025-03-14 09:26:53", "createdAt", Kind::dataCorrupted},
        {"/modifiedAt", 0, "modifiedAt", Kind::typeMismatch},
        // Nested values of other types.
        {(effect0 + "/parameters/exposure"), Json::parse(R"({"float": {"_0": 1}, "int": {"_0": 1}})"),
         "sequences[0].tracks[0].clips[0].effects[0].parameters.exposure", Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {(effect0 + "/parameters/blur radius"), Json::object(),
         "sequences[0].tracks[0].clips[0].effects[0].parameters[\"blur radius\"]", Kind::typeMismatch},
        {(clip0 + "/speedRamp/keyframes/1/outTangent"), std::nullopt,
         "sequences[0].tracks[0].clips[0].speedRamp.keyframes[1]", Kind::keyNotFound, "outTangent"},
        {"/bin/items/0/duration", Json::array({1}), "bin.items[0].duration", Kind::valueNotFound},
        {"/metadata/tags/1", 5, "metadata.tags[1]", Kind::typeMismatch},
        // Containers of the wrong JSON type.
        {clip0, "clip", "sequences[0].tracks[0].clips[0]", Kind::typeMismatch},
        {"/sequences", Json::object(), "sequences", Kind::typeMismatch},
        {"/sequences/0/tracks/0/clips/1/volume", "1", "sequences[0].tracks[0].clips[1].volume", Kind::typeMismatch},
        {"/sequences/0/tracks/0/isLocked", 1, "sequences[0].tracks[0].isLocked", Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pointer);
        // Parsed afresh for each case, so one case's damage cannot cause the error expected of the
        // next.
        Json document = goldenProject();
        const Json::json_pointer pointer(c.pointer);
        // Guards against a stale pointer: the assignment below would otherwise create the missing
        // key, and the reader ignores keys it does not know.
        ASSERT_TRUE(document.contains(pointer)) << "the case must change an existing value";
        // Erasing by name needs an object as the parent, so a case without a replacement must
        // point at an object member and not at an array element.
        if (c.replacement) document[pointer] = *c.replacement;
        else document[pointer.parent_pointer()].erase(pointer.back());

        const KeyPathError error = readFailure(document);
        EXPECT_EQ(error.keyPath(), c.keyPath);
        EXPECT_EQ(error.kind(), c.kind);
        // The full message is the path, a colon and the reason, so code that logs what() alone
        // still shows the place.
        EXPECT_EQ(std::string(error.what()), c.keyPath + ": " + error.reason());
        // Cases that give no reasonPart pass here, since find() locates an empty text at position
        // 0.
        EXPECT_NE(error.reason().find(c.reasonPart), std::string::npos) << error.reason();
    }
}

TEST(ProjectReader, TheFirstBadMemberInDeclarationOrderIsReported) {
    Json document = goldenProject();
    Json& clip = document["sequences"][0]["tracks"][0]["clips"][1];
    // Three members are bad but one error comes out, because the first exception ends the read.
    // The order of these assignments has no influence: nlohmann::json keeps object keys sorted.
    clip["rotation"] = "bad";
    clip["startTime"] = "bad";
    clip["id"] = "bad";
    EXPECT_EQ(readFailure(document).keyPath(), "sequences[0].tracks[0].clips[1].id");
}

TEST(ProjectReader, ARootThatIsNotAnObjectFailsWithoutPath) {
    try {
        ProjectFileFormat::decode("[]");
        FAIL() << "expected an error";
    } catch (const Platform::Core::Json::DecodeError& error) {
        // The type caught is DecodeError and not KeyPathError, as the failure lies at the root and
        // there is no key to name.
        EXPECT_EQ(error.kind(), Kind::typeMismatch);
    }
}

TEST(ProjectReader, TextThatIsNotJsonFailsAsCorruptData) {
    const std::string golden = readGolden("full-project.json");
    // An empty text, a document cut in half, a complete document with a stray brace, and a byte
    // that never occurs in UTF-8. The third would slip through a parser that stopped after the
    // first complete value.
    const std::string cases[] = {
        "",
        golden.substr(0, golden.size() / 2),
        golden + "}",
        std::string("{\"name\": \"\xff\"}"),
    };
    for (const auto& text : cases) {
        try {
            ProjectFileFormat::decode(text);
            // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the
            // test. The excerpt is cut to 40 bytes because a case can be as long as a golden file.
            ADD_FAILURE() << "read without an error: " << text.substr(0, 40);
        } catch (const Platform::Core::Json::DecodeError& error) {
            EXPECT_EQ(error.kind(), Kind::dataCorrupted) << error.what();
        }
    }
}

TEST(ProjectReader, UnknownKeysAndAnyVersionAreAccepted) {
    Json document = goldenProject();
    // The reader does not refuse a version it was not written for, and the number is kept as it
    // stands.
    document["version"] = 7;
    document["sequences"][0]["tracks"][0]["clips"][0]["futureField"] = Json::array({1, 2});
    document["bin"]["subfolders"][0]["color"] = "blue";
    const Project project = ProjectFileFormat::decode(document.dump());
    EXPECT_EQ(project.version, 7);
    const Json rewritten = Json::parse(ProjectFileFormat::encode(project));
    // Unknown keys are skipped, not stored, so loading and saving a project drops them. The same
    // holds for the bin folder below.
    EXPECT_FALSE(rewritten["sequences"][0]["tracks"][0]["clips"][0].contains("futureField"));
    EXPECT_FALSE(rewritten["bin"]["subfolders"][0].contains("color"));
}

// Some writers put every number as a float: an integer written "1920.0" is still that integer.
TEST(ProjectReader, IntegersWrittenAsExactFloatsAreReadAsIntegers) {
    std::string text = readGolden("full-project.json");
    Json document = Json::parse(text);
    const auto width = document["settings"]["videoParams"]["width"].get<std::int64_t>();
    const auto sampleRate = document["settings"]["audioParams"]["sampleRate"].get<std::int64_t>();
    // A double is dumped with its decimal point, so the reader really meets 1.0 in the text and
    // not 1.
    document["version"] = 1.0;
    document["settings"]["videoParams"]["width"] = static_cast<double>(width);
    document["settings"]["audioParams"]["sampleRate"] = static_cast<double>(sampleRate);
    // Negative zero has no fraction either and must read as plain 0.
    document["settings"]["audioParams"]["channelCount"] = -0.0;
    const Project project = ProjectFileFormat::decode(document.dump());
    EXPECT_EQ(project.version, 1);
    EXPECT_EQ(project.settings.videoParams.width, width);
    EXPECT_EQ(project.settings.audioParams.sampleRate, sampleRate);
    EXPECT_EQ(project.settings.audioParams.channelCount, 0);
    // Beyond the signed 64-bit range a float is no integer of the file's.
    document["version"] = 9.3e18;
    // The signed 64-bit maximum is about 9.22e18, so 9.3e18 is a whole number that does not fit.
    // The earlier changes to the document were just shown to read well, which leaves the version
    // as the one cause of failure.
    EXPECT_EQ(readFailure(document).keyPath(), "version");
}

// Were such a number read as infinity, the writer would refuse it and the project could never be saved again.
TEST(ProjectReader, NumbersBeyondTheDoubleRangeAreRefused) {
    // The change is made in the text because a Json value cannot carry it: 1e400 exceeds the
    // largest double, about 1.8e308, and an infinity would be dumped as null.
    std::string text = readGolden("full-project.json");
    const std::string volume = "\"volume\": 0.8";
    // Stops with a clear failure if the golden file no longer spells a volume this way. Without
    // it, replace() would throw for the position npos.
    ASSERT_NE(text.find(volume), std::string::npos);
    text.replace(text.find(volume), volume.size(), "\"volume\": -1e400");
    try {
        ProjectFileFormat::decode(text);
        FAIL() << "expected an error";
    } catch (const Platform::Core::Json::DecodeError& error) {
        // The number is well-formed JSON but cannot be represented, so it counts as corrupt data
        // and not as a wrong type.
        EXPECT_EQ(error.kind(), Kind::dataCorrupted) << error.what();
    }
}
