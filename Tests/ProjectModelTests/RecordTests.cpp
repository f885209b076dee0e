// Behaviour of the project records beyond their JSON form: clip length, presets, enumerations, new projects.

#include "ProjectFixtures.h"

#include "ProjectModel/Project.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ProjectModel;
using namespace ProjectModelTests;
using CoreMediaPlus::Rational;
using CoreMediaPlus::TimeRemapCurve;

namespace {

// Builds a ramp of two keyframes, from zero to the given output time, with handles at about one
// and two thirds. The case below uses 2.5, which differs from the clip's length of 4, so a
// duration taken from the ramp would be noticed.
TimeRemapCurve rampEndingAt(double outputTime) {
    return TimeRemapCurve(
        {{0.0, 0.0, {0.333, 0.333}, {0.667, 0.667}}, {outputTime, 1.0, {0.333, 0.333}, {0.667, 0.667}}});
}

}  // namespace

// A stored clip's length is the live clip's: sourceOut − sourceIn, whatever its speed or ramp (sourceOut is
// sourceIn plus the timeline length), so interchange and the timeline agree on where a clip ends.
TEST(ClipData, DurationIsTheTimelineLengthWhateverTheSpeedOrRamp) {
    struct Case {
        const char* name;
        Rational sourceIn, sourceOut, speed;
        // No ramp and a ramp without keyframes are separate cases, and neither may affect the
        // length.
        std::optional<TimeRemapCurve> ramp;
        Rational expected;
    };
    // Every valid case runs from 1 to 5 and so expects 4. Dividing by the speed would give 2 at
    // double speed and 8 at half speed. Zero and invalid speeds are harmless for the same reason,
    // since the speed does not enter the result, while an invalid sourceOut must make the duration
    // invalid.
    const Case cases[] = {
        {"normal speed", {1, 1}, {5, 1}, {1, 1}, std::nullopt, {4, 1}},
        {"double speed", {1, 1}, {5, 1}, {2, 1}, std::nullopt, {4, 1}},
        {"half speed", {1, 1}, {5, 1}, {1, 2}, std::nullopt, {4, 1}},
        {"reverse speed", {1, 1}, {5, 1}, {-2, 1}, std::nullopt, {4, 1}},
        {"zero speed", {1, 1}, {5, 1}, Rational::zero(), std::nullopt, {4, 1}},
        {"invalid speed", {1, 1}, {5, 1}, Rational::invalid(), std::nullopt, {4, 1}},
        {"invalid source out", {1, 1}, Rational::invalid(), {1, 1}, std::nullopt, Rational::invalid()},
        {"a ramp does not change the length", {1, 1}, {5, 1}, {2, 1}, rampEndingAt(2.5), {4, 1}},
        {"empty ramp", {1, 1}, {5, 1}, {2, 1}, TimeRemapCurve(), {4, 1}},
    };
    for (const auto& c : cases) {
        ClipData clip = plainClip(Rational::zero(), c.sourceIn, c.sourceOut, c.speed);
        // The ramp is set after the clip is built, so each case differs from a plain clip in this
        // one optional member.
        clip.speedRamp = c.ramp;
        EXPECT_EQ(clip.duration(), c.expected) << c.name;
    }
}

TEST(ProjectSettings, PresetsMatchTheirFormats) {
    const ProjectSettings& hd = ProjectSettings::defaultHD();
    EXPECT_EQ(hd.videoParams,
              CoreMediaPlus::VideoParams(1920, 1080, CoreMediaPlus::VideoParams::PixelFormat::bgra8Unorm,
                                         CoreMediaPlus::ColorSpace::rec709));
    EXPECT_EQ(hd.audioParams, CoreMediaPlus::AudioParams(48000, 2, 32));
    EXPECT_EQ(hd.frameRate, Rational(24, 1));

    const ProjectSettings& uhd = ProjectSettings::default4K();
    EXPECT_EQ(uhd.videoParams.width, 3840);
    EXPECT_EQ(uhd.videoParams.height, 2160);
    EXPECT_EQ(uhd.audioParams, hd.audioParams);
    EXPECT_EQ(uhd.frameRate, hd.frameRate);
    // Audio and frame rate were just found equal, so the two presets must differ through the
    // picture size checked above.
    EXPECT_NE(uhd, hd);
}

// The equal pair comes first: two separately obtained presets must agree in value and in hash
// before a difference means anything.
TEST(ProjectSettings, EqualityAndHashCoverEveryMember) {
    const std::hash<ProjectSettings> hash;
    ProjectSettings a = ProjectSettings::defaultHD();
    ProjectSettings b = ProjectSettings::defaultHD();
    EXPECT_EQ(a, b);
    EXPECT_EQ(hash(a), hash(b));

    // Each entry alters one member or one nested field. The rate 24000/1001 is about 23.976, close
    // to the preset's 24, and must still count as different.
    const std::function<void(ProjectSettings&)> changes[] = {
        [](ProjectSettings& s) { s.frameRate = Rational(25, 1); },
        [](ProjectSettings& s) { s.frameRate = Rational(24000, 1001); },
        [](ProjectSettings& s) { s.videoParams.colorSpace = CoreMediaPlus::ColorSpace::p3; },
        [](ProjectSettings& s) { s.audioParams.sampleRate = 44100; },
        [](ProjectSettings& s) { s.audioParams.channelCount = 6; },
        [](ProjectSettings& s) { s.audioParams.bitDepth = 16; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        // Copying `a` again keeps the changes apart, so a member left out of the comparison or the
        // hash is exposed by its own index.
        ProjectSettings changed = a;
        changes[i](changed);
        EXPECT_NE(changed, a) << "change " << i;
        // Hashes of unequal values may collide in general, so this asks more than std::hash
        // promises. It holds for these fixed values, and a new hash formula has to keep them apart
        // too.
        EXPECT_NE(hash(changed), hash(a)) << "change " << i;
    }
}

TEST(Marker, ColourRawValuesAreExactCaseNames) {
    using Color = Marker::MarkerColor;
    // The order returned by allCases must match the list of names, because the loop pairs them by
    // index.
    const auto cases = CoreMediaPlus::allCases<Color>();
    const char* names[] = {"red", "orange", "yellow", "green", "blue", "purple", "pink"};
    // A fatal assertion, since the loop below uses one index for both lists and would run past the
    // shorter one.
    ASSERT_EQ(cases.size(), std::size(names));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(CoreMediaPlus::rawValue(cases[i]), names[i]);
        EXPECT_EQ(CoreMediaPlus::fromRawValue<Color>(names[i]), cases[i]);
    }
    // Reading a name neither folds case nor trims spaces, and an empty or unknown name gives no
    // value instead of a default colour.
    for (const char* notAColour : {"Red", "RED", " red", "red ", "", "grey"})
        EXPECT_FALSE(CoreMediaPlus::fromRawValue<Color>(notAColour)) << '"' << notAColour << '"';
}

TEST(KeyframeData, InterpolationRawValuesAreExactCaseNames) {
    using Interpolation = KeyframeData::InterpolationType;
    EXPECT_EQ(CoreMediaPlus::fromRawValue<Interpolation>("linear"), Interpolation::linear);
    EXPECT_EQ(CoreMediaPlus::fromRawValue<Interpolation>("hold"), Interpolation::hold);
    EXPECT_EQ(CoreMediaPlus::fromRawValue<Interpolation>("bezier"), Interpolation::bezier);
    EXPECT_FALSE(CoreMediaPlus::fromRawValue<Interpolation>("Bezier"));
}

// Two projects are made from the same name and time, so the ids are the one thing expected to
// differ between them.
TEST(Project, NewProjectStartsEmpty) {
    // The caller passes the time in, which lets the test expect exact creation and modification
    // dates.
    const auto now = date("2025-03-14T09:26:53.5Z");
    const Project first = Project::makeNew("Untitled", now);
    const Project second = Project::makeNew("Untitled", now);
    EXPECT_EQ(first.version, Project::currentVersion);
    // Pins the number itself, so raising the format version fails here and has to be a deliberate
    // change.
    EXPECT_EQ(Project::currentVersion, 1);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.name, "Untitled");
    EXPECT_EQ(first.createdAt, now);
    EXPECT_EQ(first.modifiedAt, now);
    EXPECT_EQ(first.settings, ProjectSettings::defaultHD());
    EXPECT_TRUE(first.sequences.empty());
    EXPECT_EQ(first.bin, MediaBinModel("Media", {}, {}));
    EXPECT_EQ(first.metadata, ProjectMetadata("", "", {}, {}));
}
