// The project text read in place gives up, or reads exactly what the reader through the JSON value reads:
// the same project from every text that reader takes, nothing from every text it refuses (whose error it
// then reports with its key path).

#include "ProjectFixtures.h"

#include "ProjectModel/ProjectFileFormat.h"
#include "ProjectModel/ProjectTextReader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>

using namespace ProjectModel;
using namespace ProjectModelTests;
using Json = nlohmann::json;

namespace {

// The quotes belong to the placeholder because the dump writes the marker as a JSON string.
// Replacing them with it lets the raw text be a number, an array, or even several members.
const std::string placeholder = "\"@@raw@@\"";

/// The golden project, pretty-printed, with the value at `pointer` (added when new) replaced by the raw `text`.
std::string goldenWithRaw(const std::string& pointer, const std::string& text) {
    // This JSON type keeps object keys sorted, so the dump is in alphabetical order whatever the
    // golden file's order. An added "zzz" therefore comes after "opacity" and "name", and raw text
    // such as 1, "opacity": 0.25 puts the repeated key after the first one.
    Json document = Json::parse(readGolden("full-project.json"));
    // The marker must be an ordinary string here, since the document can only hold valid values.
    // Malformed text such as 01 or [1,] can enter only after the dump, as a replacement in the
    // written string.
    document[Json::json_pointer(pointer)] = "@@raw@@";
    std::string written = document.dump(2);
    written.replace(written.find(placeholder), placeholder.size(), text);
    return written;
}

// Replaces the first occurrence only, so `from` should be specific enough to name one place in the
// text.
std::string replacedOnce(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    // Without this check a golden file that no longer holds the searched text would fail less
    // clearly, inside the replacement, rather than name what was not found.
    if (at == std::string::npos) throw std::runtime_error("no \"" + from + "\" in the text");
    return text.replace(at, from.size(), to);
}

// Gives the reference answer for a text. A DecodeError from either the parsing or the conversion
// to a project becomes an empty result, while any other exception escapes and fails the test.
std::optional<Project> throughValue(const std::string& text) {
    try {
        return Project::fromJson(Platform::Core::Json::parse(text));
    } catch (const Platform::Core::Json::DecodeError&) {
        return std::nullopt;
    }
}

struct TextCase {
    std::string name;
    // Built on demand inside the loop, so an exception thrown while preparing a text is raised
    // while that case's name is already on the trace.
    std::function<std::string()> text;
    bool readInPlace;  ///< the in-place reader must take it (not leave it to the value's reader)
};

// JSON pointer to the second clip of the first track. Cases append a member name to it, so the
// golden project must keep at least two clips there.
const std::string clip = "/sequences/0/tracks/0/clips/1";

}  // namespace

// The value's reader decides what is right, so no case states an expected project. A new case
// needs only its text and whether the in-place reader has to manage alone.
TEST(ProjectTextReader, ReadsWhatTheValueReaderReadsOrGivesUp) {
    const std::string golden = readGolden("full-project.json");
    // The brackets balance, so the text is well formed and only its depth of 300 arrays can be a
    // reason to refuse it.
    const std::string deep = std::string(300, '[') + std::string(300, ']');
    // The flag is compared only when the value's reader accepts the text. With 1e-400, for
    // instance, that reader gives a project, the in-place reader must give up, and decode must
    // still return the project. For a refused text such as 01 the flag plays no part, because
    // giving up is then required anyway.
    const TextCase cases[] = {
        // Texts the writer writes, and other spellings of the same values.
        {"the golden file", [&] { return golden; }, true},
        {"compact", [&] { return Json::parse(golden).dump(); }, true},
        {"CR LF and tabs",
         [&] {
             std::string text;
             // A valid JSON string cannot hold a raw line feed, so each one replaced here lies
             // between tokens. The values stay the same and only the white space differs.
             for (char c : golden) text += c == '\n' ? std::string("\r\n\t") : std::string(1, c);
             return text;
         },
         true},
        {"escapes in a name",
         [] { return goldenWithRaw("/name", R"("q\"b\\s\/\b\f\n\r\t\u00e9\u20AC\ud83c\udfac\u0001")"); }, true},
        {"UTF-8 in a name", [] { return goldenWithRaw("/sequences/0/name", "\"caf\xc3\xa9 \xf0\x9f\x8e\xac\""); },
         true},
        {"integer volume", [] { return goldenWithRaw(clip + "/volume", "1"); }, true},
        {"exponent opacity", [] { return goldenWithRaw(clip + "/opacity", "-2.5E-3"); }, true},
        {"negative zero rotation", [] { return goldenWithRaw(clip + "/rotation", "-0.0"); }, true},
        {"tiny number", [] { return goldenWithRaw(clip + "/rotation", "4.9e-324"); }, true},
        {"unknown keys with nested values",
         [] { return goldenWithRaw("/sequences/0/tracks/0/zzz", R"({"a": [1, {"b": null}], "c": "\u00e9"})"); }, true},
        {"unknown key in a clip", [] { return goldenWithRaw(clip + "/future", R"([1.5, {"x": true}])"); }, true},
        {"null optionals",
         [] {
             // Null in these five optional members has to be accepted, unlike null in a required
             // one such as isEnabled, which is among the refused texts below.
             Json document = Json::parse(readGolden("full-project.json"));
             document["sequences"][0]["transitions"] = nullptr;
             document["sequences"][0]["tracks"][0]["isSolo"] = nullptr;
             document["sequences"][0]["tracks"][0]["pan"] = nullptr;
             document["sequences"][0]["tracks"][0]["clips"][1]["speedRamp"] = nullptr;
             document["sequences"][0]["tracks"][0]["clips"][1]["colorGrade"] = nullptr;
             return document.dump(2);
         },
         true},
        {"transitions, audio effects, cues, grade",
         [] {
             Json document = Json::parse(readGolden("full-project.json"));
             Json& track = document["sequences"][0]["tracks"][0];
             // The wipe carries a direction, and its two clip ids are given as text, so this entry
             // exercises the enumeration, rational and id readings of a transition together.
             document["sequences"][0]["transitions"] = Json::parse(R"([{"id": "70000000-0000-4000-8000-000000000001",
                 "kind": "wipe", "direction": "up", "duration": [1, 2], "clipAID": "C1100000-0000-4000-8000-000000000001",
                 "clipBID": "C1100000-0000-4000-8000-000000000002"}])");
             track["audioEffects"] = Json::parse(R"([{"id": "A0000000-0000-4000-8000-000000000001", "name": "EQ",
                 "kind": "eq", "isEnabled": true, "parameters": {"gain": -3.5}}])");
             // An empty list that is present is not the same as a missing one, and the comparison
             // of the two projects would show a reader that mixed them up.
             track["cues"] = Json::array();
             track["isSolo"] = true;
             track["isSoundMuted"] = false;
             track["volume"] = 0.5;
             // The grade mixes an integer 0 with fractions, so a nested object with both number
             // spellings has to come out the same from both readers.
             track["clips"][1]["colorGrade"] = Json::parse(R"({"lift": [0.1, 0, -0.05]})");
             return document.dump(2);
         },
         true},
        {"compound and multicam clips",
         [] {
             Json document = Json::parse(readGolden("full-project.json"));
             // This is a deep copy taken before the outer sequence gets its compound clip, so the
             // nested sequence does not contain itself.
             Json nested = document["sequences"][0];
             // Null ends the nesting after one level: the inner sequence has no compound clips of
             // its own.
             nested["compoundClips"] = nullptr;
             // The outer braces are the array's element list and the next pair forms one object
             // from three key and value pairs. Dropping a level of braces would change the shape
             // of the JSON.
             document["sequences"][0]["compoundClips"] = Json::array(
                 {{{"id", "C0000000-0000-4000-8000-000000000001"}, {"name", "Compound Clip"}, {"sequence", nested}}});
             document["sequences"][0]["multicamClips"] = Json::parse(R"([{"id": "3C000000-0000-4000-8000-000000000001",
                 "name": "Multicam", "activeAngleIndex": 1, "angleSwitches": [{"time": [1, 2], "angleIndex": 0}],
                 "angles": [{"id": "3C000000-0000-4000-8000-0000000000A1", "name": "Wide", "sourceAssetID":
                             "B1000000-0000-4000-8000-000000000001", "sourceIn": [0, 1], "sourceOut": [2, 1]}]}])");
             return document.dump(2);
         },
         true},
        // Valid texts of rarer forms, left to the value's reader where the in-place reader does not take them.
        {"a key given twice in a clip", [] { return goldenWithRaw(clip + "/zzz", R"(1, "opacity": 0.25)"); }, true},
        {"a key given twice in the project", [] { return goldenWithRaw("/zzz", R"(1, "name": "Second")"); }, false},
        {"a rational of three elements", [] { return goldenWithRaw(clip + "/startTime", "[1, 2, 3]"); }, true},
        {"version as an exact float", [] { return goldenWithRaw("/version", "1.0"); }, false},
        {"a byte-order mark", [&] { return "\xEF\xBB\xBF" + golden; }, false},
        {"a number underflowing to zero", [] { return goldenWithRaw(clip + "/rotation", "1e-400"); }, false},
        // Texts both refuse.
        {"empty", [] { return std::string(); }, false},
        {"an array", [] { return std::string("[]"); }, false},
        {"cut short", [&] { return golden.substr(0, golden.size() / 2); }, false},
        {"trailing text", [&] { return golden + "}"; }, false},
        {"a trailing comma", [&] { return replacedOnce(golden, "\"volume\": 0.8", "\"volume\": 0.8,"); }, false},
        {"a leading zero", [] { return goldenWithRaw(clip + "/volume", "01"); }, false},
        {"a number beyond the double range", [] { return goldenWithRaw(clip + "/volume", "-1e400"); }, false},
        {"a fraction in a rational", [] { return goldenWithRaw(clip + "/startTime", "[1.0, 2]"); }, false},
        {"an integer beyond 64 bits in a rational",
         [] { return goldenWithRaw(clip + "/startTime", "[9223372036854775808, 1]"); }, false},
        {"a vector of three", [] { return goldenWithRaw(clip + "/position", "[1, 2, 3]"); }, false},
        {"null where a value is due", [] { return goldenWithRaw(clip + "/isEnabled", "null"); }, false},
        {"a missing clip member",
         [] {
             // The text stays valid JSON after the member is erased, so the refusal has to come
             // from the missing sourceOut and not from the parsing.
             Json document = Json::parse(readGolden("full-project.json"));
             document["sequences"][0]["tracks"][0]["clips"][1].erase("sourceOut");
             return document.dump(2);
         },
         false},
        {"an unknown enumeration case", [] { return goldenWithRaw("/sequences/0/tracks/0/trackType", "\"Video\""); },
         false},
        {"a bad id", [] { return goldenWithRaw(clip + "/id", "\"not-a-uuid\""); }, false},
        {"a bad date", [] { return goldenWithRaw("/createdAt", "\"2025-03-14 09:26:53\""); }, false},
        {"text that is not UTF-8", [] { return goldenWithRaw("/name", "\"\xc3\x28\""); }, false},
        {"a lone surrogate", [] { return goldenWithRaw("/name", R"("\ud800")"); }, false},
        {"a bad escape", [] { return goldenWithRaw("/name", R"("\x41")"); }, false},
        {"a raw control byte", [] { return goldenWithRaw("/name", "\"a\tb\""); }, false},
        {"nesting too deep in an unknown key", [&] { return goldenWithRaw("/sequences/0/tracks/0/zzz", deep); }, false},
        {"invalid text in an unknown key", [] { return goldenWithRaw(clip + "/future", "[1,]"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = c.text();
        const std::optional<Project> expected = throughValue(text);
        const std::optional<Project> read = readProjectText(text);
        // An empty answer from the in-place reader carries no reason. The error for the caller has
        // to come from decode, which is why the exception is checked there and not on
        // readProjectText.
        if (!expected) {
            EXPECT_FALSE(read) << "read a text the value's reader refuses";
            EXPECT_THROW(ProjectFileFormat::decode(text), Platform::Core::Json::DecodeError);
            continue;
        }
        // Checked in both directions: a case marked false also fails once the in-place reader
        // learns to take it, and its flag must then be changed in the table.
        EXPECT_EQ(read.has_value(), c.readInPlace);
        // Giving up is allowed for accepted texts marked false, so there may be no project to
        // compare here.
        if (read) {
            EXPECT_EQ(*read, *expected);
        }
        // Whichever reader did the work, decode has to return the same project, so this runs for
        // texts read in place and for those left to the other reader.
        EXPECT_EQ(ProjectFileFormat::decode(text), *expected);
    }
}
