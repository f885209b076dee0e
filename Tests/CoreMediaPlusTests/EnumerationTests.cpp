/*
 * Pins the text form of the CoreMediaPlus enumerations: their names, their order, and the refusal
 * of anything but the exact spelling. The Expected specializations hold the names, and the typed
 * tests run once for each enumeration in AllNamedEnumerations. Each value is taken to text or JSON
 * and back, then close misspellings are generated from its name and must be rejected. A final test
 * tries every capitalisation of one mixed-case name.
 */
#include "CoreMediaPlus/ColorSpace.h"
#include "CoreMediaPlus/Enumerations.h"
#include "CoreMediaPlus/VideoParams.h"

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace CoreMediaPlus;
namespace Json = Platform::Core::Json;

// The case names every enumeration must have, in declaration order; the tests below are generated from them.
template <class E>
struct Expected;
// The primary template has no definition, so an enumeration put in the typed list without a
// specialization here does not compile.
template <>
struct Expected<TrackType> {
    // The array's length is deduced from the list, and the tests compare it with caseCount, so a
    // case added to the enumeration but not here shows up as a failure.
    static constexpr std::array names{"video", "audio", "subtitle"};
};
template <>
struct Expected<TrimEdge> {
    static constexpr std::array names{"leading", "trailing"};
};
template <>
struct Expected<BlendMode> {
    static constexpr std::array names{"normal",  "add",       "multiply",  "screen",
                                      "overlay", "softLight", "hardLight", "difference"};
};
template <>
struct Expected<ColorSpace> {
    static constexpr std::array names{"sRGB", "rec709", "rec2020", "p3", "acescg", "acesCCT", "sLog3", "logC", "vLog"};
};
template <>
struct Expected<AssetStatus> {
    static constexpr std::array names{"importing", "ready", "offline", "error"};
};
template <>
struct Expected<ProxyPreset> {
    static constexpr std::array names{"halfResolution", "quarterResolution", "proresProxy"};
};
template <>
struct Expected<VideoParams::PixelFormat> {
    static constexpr std::array names{"bgra8Unorm", "rgba16Float", "bgr10a2Unorm", "yuv420BiPlanar8",
                                      "yuv420BiPlanar10"};
};

// Checked while compiling: the build stops if LogLevel ever satisfies NamedEnum. It is accordingly
// not in the typed list below.
static_assert(!NamedEnum<LogLevel>, "LogLevel has no text form");

std::string mapCase(std::string text, int (*transform)(int)) {
    // The character goes through unsigned char first, because toupper and tolower are undefined
    // for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(transform(static_cast<unsigned char>(c)));
    return text;
}

// Plain functions with a single signature, so they can be passed by name to mapCase, whereas the
// names in std can be overloaded.
int upper(int c) { return std::toupper(c); }
int lower(int c) { return std::tolower(c); }

// Near misses of a name that must all be refused: other capitalisations, blanks, the empty text.
std::vector<std::string> nearMisses(std::string_view nameView) {
    // The name must not be empty, since its first and last characters are read below.
    const std::string name(nameView);
    std::string firstToggled = name;
    const auto first = static_cast<unsigned char>(name[0]);
    firstToggled[0] = static_cast<char>(std::isupper(first) ? std::tolower(first) : std::toupper(first));
    // For "video" this gives "Video", "VIDEO", "video", three versions with a blank or tab added,
    // "ideo", "videoo" and the empty text; the erase below then drops "video" itself.
    std::vector<std::string> misses{firstToggled, mapCase(name, upper), mapCase(name, lower), " " + name, name + " ",
                                    "\t" + name,  name.substr(1),       name + name.back(),   ""};
    std::erase(misses, name);  // the all-lower-case form of a lower-case name is the name itself
    return misses;
}

// Holds no state; it exists only to carry the type parameter. Covering another enumeration takes
// both an Expected specialization and an entry in the type list.
template <class E>
class NamedEnumeration : public testing::Test {};
using AllNamedEnumerations =
    testing::Types<TrackType, TrimEdge, BlendMode, ColorSpace, AssetStatus, ProxyPreset, VideoParams::PixelFormat>;
TYPED_TEST_SUITE(NamedEnumeration, AllNamedEnumerations);

TYPED_TEST(NamedEnumeration, CasesAreTheExpectedNamesInOrder) {
    using E = TypeParam;
    const auto& names = Expected<E>::names;
    // Has to stop the test on a mismatch, because the loop indexes the cases by the length of the
    // name list.
    ASSERT_EQ(caseCount<E>(), names.size());
    const auto cases = allCases<E>();
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Numeric values must equal positions, so enumerators start at 0 and leave no gaps.
        // Inserting a case in the middle breaks this for the names after it.
        EXPECT_EQ(static_cast<std::size_t>(cases[i]), i);
        EXPECT_EQ(rawValue(cases[i]), names[i]);
    }
}

TYPED_TEST(NamedEnumeration, TextRoundTripsAndOnlyTheExactNameIsAccepted) {
    using E = TypeParam;
    // Guards against a misspelling of one case that happens to be the proper name of another,
    // which would rightly be accepted.
    std::set<std::string> allNames(Expected<E>::names.begin(), Expected<E>::names.end());
    for (E value : allCases<E>()) {
        const std::string_view name = rawValue(value);
        EXPECT_EQ(fromRawValue<E>(name), value) << name;
        for (const std::string& miss : nearMisses(name)) {
            if (allNames.contains(miss)) continue;
            EXPECT_EQ(fromRawValue<E>(miss), std::nullopt) << "\"" << miss << "\"";
        }
    }
}

TYPED_TEST(NamedEnumeration, JsonIsTheNameAsAStringAndRefusesAnythingElse) {
    using E = TypeParam;
    std::set<std::string> allNames(Expected<E>::names.begin(), Expected<E>::names.end());
    for (E value : allCases<E>()) {
        const std::string name(rawValue(value));
        EXPECT_EQ(Json::writeCompact(enumToJson(value)), "\"" + name + "\"");
        EXPECT_EQ(enumFromJson<E>(Json::parse("\"" + name + "\"")), value);
        for (const std::string& miss : nearMisses(name)) {
            if (allNames.contains(miss)) continue;
            SCOPED_TRACE(miss);
            try {
                enumFromJson<E>(Json::Value(miss));
                // Unlike FAIL, this does not leave the test, so the remaining misspellings are
                // still tried.
                ADD_FAILURE() << "decoded";
            } catch (const Json::DecodeError& error) {
                // A string with the wrong text must be reported as corrupted data; for values that
                // are not strings, the loop further down checks only that a DecodeError is thrown.
                EXPECT_EQ(error.kind(), Json::DecodeError::Kind::dataCorrupted);
            }
        }
    }
    // Includes 0, the number behind the first case, and containers that merely hold a name, so
    // neither a numeric form nor a wrapped one is accepted.
    for (const char* notAString : {"0", "null", "true", R"(["video"])", R"({"video":{}})"}) {
        SCOPED_TRACE(notAString);
        EXPECT_THROW(enumFromJson<E>(Json::parse(notAString)), Json::DecodeError);
    }
}

TEST(ColorSpaceNames, OnlyTheExactCapitalisationOfAcesCCTIsAccepted) {
    const std::string name = "acesCCT";
    // Each bit of mask toggles one letter, which gives 2^7 = 128 spellings. Mask 0 leaves the name
    // alone, 16 toggles only the first capital C and gives "acescCT", and 112 lowers all three
    // capitals to "acescct".
    for (unsigned mask = 0; mask < (1u << name.size()); ++mask) {
        std::string variant = name;
        for (std::size_t i = 0; i < name.size(); ++i) {
            const auto c = static_cast<unsigned char>(name[i]);
            if (mask & (1u << i)) variant[i] = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
        // Every character is a letter, so any mask other than 0 changes the text, and only mask 0
        // may yield a value.
        EXPECT_EQ(fromRawValue<ColorSpace>(variant), mask == 0 ? std::optional(ColorSpace::acesCCT) : std::nullopt)
            << variant;
    }
}

}  // namespace
