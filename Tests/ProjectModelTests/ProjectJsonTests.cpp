// The project file's JSON form: golden files, what is written for absent values, and what survives a round trip.

#include "ProjectFixtures.h"

#include "ProjectModel/ProjectFileFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace ProjectModel;
using namespace ProjectModelTests;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Json = nlohmann::json;

namespace {

// These helpers return references into the project, so the decoded project must be held in a named
// variable while they are used. at() turns a missing sequence, track or clip into an exception
// that fails the test instead of an out-of-range read.
const Sequence& mainSequence(const Project& project) { return project.sequences.at(0); }
const ClipData& clipAt(const Project& project, std::size_t track, std::size_t clip) {
    return mainSequence(project).tracks.at(track).clips.at(clip);
}

}  // namespace

TEST(ProjectFileFormat, NewProjectMatchesGoldenFile) {
    Project project = Project::makeNew("Untitled Project", date("2025-03-14T09:26:53.250Z"));
    // The golden file holds a fixed id, so the one set by makeNew is replaced before the two are
    // compared.
    project.id = uuid("8a0e2f6c-1b3d-4e5f-9a7b-c8d9e0f1a2b3");
    const std::string golden = readGolden("new-project.json");

    // Comparing parsed values ignores whitespace and key order, so this checks content and leaves
    // the layout to the test below.
    EXPECT_EQ(Json::parse(ProjectFileFormat::encode(project)), Json::parse(golden));
    const Project read = ProjectFileFormat::decode(golden);
    EXPECT_EQ(read.id, project.id);
    // The project was created at 53.250 seconds, but the file keeps whole seconds, so the expected
    // time has no fraction.
    EXPECT_EQ(read.createdAt, date("2025-03-14T09:26:53Z"));
    EXPECT_EQ(read.settings, ProjectSettings::defaultHD());
    EXPECT_EQ(read.bin, project.bin);
    EXPECT_EQ(read.metadata, project.metadata);
}

// The input file uses every optional present, absent and null, a nested bin, lower-case ids, dates with
// fractions and offsets, unreduced rationals and keys no record knows. The golden output is the writer's form.
TEST(ProjectFileFormat, FullProjectIsRewrittenInCanonicalForm) {
    const Project read = ProjectFileFormat::decode(readGolden("full-project.input.json"));
    const std::string written = ProjectFileFormat::encode(read);
    const std::string golden = readGolden("full-project.json");

    EXPECT_EQ(Json::parse(written), Json::parse(golden));
    // A byte comparison also catches changes in key order, indentation and number spelling. When
    // this fails while the parsed comparison above passes, the layout alone has moved.
    EXPECT_EQ(written, golden) << "the writer's layout changed";
    EXPECT_EQ(ProjectFileFormat::encode(ProjectFileFormat::decode(golden)), golden) << "the canonical form is stable";
}

// Checks the decoded values one by one, because comparing texts alone would miss a value that
// reader and writer both got wrong in the same way.
TEST(ProjectFileFormat, FullProjectReadsFieldForField) {
    const Project project = ProjectFileFormat::decode(readGolden("full-project.input.json"));

    EXPECT_EQ(project.id, uuid("0A1B2C3D-0000-4000-8000-00000000AAAA"));
    // Reading keeps the fraction of a second; it is lost on writing. This date comes straight from
    // the input file, so .750 is still there.
    EXPECT_EQ(project.createdAt, date("2025-03-14T09:26:53.750Z"));
    EXPECT_EQ(project.settings.frameRate, Rational(25, 1));

    const ClipData& ramped = clipAt(project, 0, 0);
    EXPECT_EQ(ramped.speed, Rational(2, 1));
    // ASSERT rather than EXPECT, since the next lines dereference the optional and must not run
    // when it is empty. The size checks before indexing serve the same purpose.
    ASSERT_TRUE(ramped.speedRamp);
    EXPECT_EQ(ramped.speedRamp->keyframes.size(), 2u);
    EXPECT_EQ(ramped.duration(), Rational(4, 1)) << "sourceOut − sourceIn, not the ramp";
    EXPECT_EQ(ramped.position, (Vector2{12.5, -4.0}));
    ASSERT_EQ(ramped.effects.size(), 2u);
    const EffectData& effect = ramped.effects[0];
    EXPECT_EQ(effect.parameters.at("steps"), ParameterValue::ofInt(3));
    EXPECT_EQ(effect.parameters.at("blur radius"), ParameterValue::ofSize(2.0, 3.5));
    EXPECT_EQ(effect.parameters.at("lut"), ParameterValue::ofString("Film \"Warm\" \u00e9"));
    ASSERT_EQ(effect.keyframes.at("exposure").size(), 3u);
    EXPECT_EQ(effect.keyframes.at("exposure")[2].time, Rational(3, 1));
    EXPECT_EQ(effect.keyframes.at("exposure")[2].interpolation, KeyframeData::InterpolationType::hold);
    // A parameter with an empty keyframe list keeps its key: at() would throw if the reader had
    // dropped it.
    EXPECT_TRUE(effect.keyframes.at("center").empty());

    const ClipData& nullRamp = clipAt(project, 0, 1);
    // A null ramp reads as no ramp, while the clip on the second track has a ramp that is present
    // but holds no keyframes. The two states must stay distinct.
    EXPECT_FALSE(nullRamp.speedRamp);
    // The speed is an invalid rational here and the duration is still 10, because the duration
    // does not depend on the speed.
    EXPECT_EQ(nullRamp.speed, Rational::invalid());
    EXPECT_EQ(nullRamp.duration(), Rational(10, 1));

    const ClipData& emptyRamp = clipAt(project, 1, 0);
    ASSERT_TRUE(emptyRamp.speedRamp);
    EXPECT_TRUE(emptyRamp.speedRamp->keyframes.empty());

    EXPECT_EQ(mainSequence(project).markers.at(1).color, Marker::MarkerColor::purple);
    EXPECT_EQ(mainSequence(project).markers.at(1).time, Rational(2, 1));

    const auto& items = project.bin.items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].proxyPath, "Proxies/harbour-wide.proxy.mov");
    EXPECT_EQ(items[0].duration, Rational(3003, 25));
    EXPECT_TRUE(items[0].videoParams && items[0].audioParams);
    // Fails if even one of the four optionals is present, so the second item covers the absent
    // side of what the first item covers as present.
    EXPECT_FALSE(items[1].proxyPath || items[1].duration || items[1].videoParams || items[1].audioParams);
    EXPECT_EQ(project.bin.subfolders.at(0).items.at(0).importDate, date("2025-03-14T09:00:00Z"));
    const MediaBinModel& deepest = project.bin.subfolders.at(0).subfolders.at(0).subfolders.at(0);
    EXPECT_EQ(deepest.name, "Selects");
    EXPECT_EQ(deepest.items.at(0).id, uuid("B1700000-0000-4000-8000-000000000004"));

    // The dot belongs to the key and is not a path separator, and the empty text in the next line
    // is a key like the others.
    EXPECT_EQ(project.metadata.customFields.at("delivery.date"), "2025-04-01");
    EXPECT_EQ(project.metadata.customFields.at(""), "empty key");
}

TEST(ProjectFileFormat, AbsentOptionalsAreLeftOutNotNull) {
    Project project = sampleProject("Plain", 1);
    const Json written = Json::parse(ProjectFileFormat::encode(project));
    const Json& clip = written["sequences"][0]["tracks"][0]["clips"][0];
    // contains() is also true for a key whose value is null, so this demands that the key is
    // missing altogether.
    EXPECT_FALSE(clip.contains("speedRamp"));
    const Json& item = written["bin"]["items"][0];
    for (const char* key : {"proxyPath", "duration", "videoParams", "audioParams"})
        EXPECT_FALSE(item.contains(key)) << key;
}

TEST(ProjectFileFormat, RoundTripKeepsEverythingButFractionsOfSeconds) {
    Project project = sampleProject("Round trip", 4);
    project.createdAt = date("2025-06-01T12:00:00.750Z");
    // Shows that fractions are cut off and not rounded: rounding 23:59:59.999 would carry into the
    // year 2000, while the expected time below is still 23:59:59 in 1999.
    project.modifiedAt = date("1999-12-31T23:59:59.999Z");
    // The version is carried through as read; the writer does not replace it with the current one.
    project.version = 7;
    // The subfolders take copies of the bin item before the lines below fill in its optionals. One
    // project therefore holds items with and without a proxy path, duration and audio parameters.
    project.bin.subfolders.push_back(
        MediaBinModel("Level 1", {project.bin.items[0]}, {MediaBinModel("Level 2", {project.bin.items[0]}, {})}));
    project.bin.items[0].proxyPath = "";
    project.bin.items[0].duration = Rational(1001, 30000);
    project.bin.items[0].audioParams = CoreMediaPlus::AudioParams(44100, 1, 16);
    project.sequences[0].tracks[0].clips[0].speedRamp = CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0);
    // The tags are deliberately out of alphabetical order, so a reader or writer that sorted them
    // would break the equality below.
    project.metadata = ProjectMetadata("Author", "Line one\nline two", {"b", "a"}, {{"z", "1"}, {"a", "2"}});

    const Project read = ProjectFileFormat::decode(ProjectFileFormat::encode(project));

    EXPECT_EQ(read.createdAt, date("2025-06-01T12:00:00Z"));
    EXPECT_EQ(read.modifiedAt, date("1999-12-31T23:59:59Z"));
    // Only the two dates are taken from the result, having been checked above. Any other
    // difference between the project and its copy makes the comparison fail.
    Project expected = project;
    expected.createdAt = read.createdAt;
    expected.modifiedAt = read.modifiedAt;
    EXPECT_EQ(read, expected);
    EXPECT_EQ(read.version, 7);
    // The optional must hold an empty text. An absent value would not compare equal to it.
    EXPECT_EQ(read.bin.items[0].proxyPath, "") << "an empty text is a present value";
}

// The file is written field by field for the records met by the thousand, and through the JSON value for the
// rest: both must give the same text, for every optional present and absent, and read back to the same project.
TEST(ProjectFileFormat, TextEqualsThePrettyPrintedValueWithEveryOptional) {
    // The quotes and the tab must be escaped in JSON, so the name also tests that both ways of
    // writing escape alike.
    Project full = sampleProject("Every optional \"quoted\"\tname", 3);
    // This reference and the clip reference below point into the vectors of full. They stay valid
    // because nothing later in the test adds or removes a sequence, track or clip.
    TrackData& track = full.sequences[0].tracks[0];
    track.isSolo = false;
    track.volume = 0.25;
    track.pan = -1.0;
    track.isSoundMuted = true;
    track.audioEffects = std::vector<AudioEffectData>{AudioEffectData{uuid("A0000000-0000-4000-8000-000000000001"),
                                                                      "EQ",
                                                                      AudioEffectData::Kind::eq,
                                                                      AudioComponentData{1, 2, 3, 4, 5},
                                                                      true,
                                                                      {{"gain", -3.5}, {"q", 0.7}}}};
    SubtitleCueData cue;
    cue.id = uuid("C0000000-0000-4000-8000-000000000001");
    // A line break that must be escaped, followed by a character of three UTF-8 bytes.
    cue.text = "Line\nwith \xe2\x82\xac";
    cue.startTime = Rational(1, 3);
    cue.endTime = Rational(2, 1);
    cue.style.backgroundColor = SubtitleColorData{0, 0, 0, 0.5};
    track.cues = std::vector<SubtitleCueData>{cue};
    ClipData& clip = track.clips[0];
    clip.colorGrade = R"({"lift":[0.1,0,-0.05],"saturation":1.2})";
    clip.speedRamp = CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0);
    // Together with the rotation below, these are numbers whose text is easily spelled in two
    // ways: a negative zero, a very small value and a very large one. Both writers must choose the
    // same digits, sign and exponent.
    clip.position = Vector2{-0.0, 1e-7};
    clip.rotation = 1e16;
    // The first transition has a direction and the second has none, so the optional is written
    // both ways. They join clip 0 to 1 and clip 1 to 2.
    full.sequences[0].transitions = std::vector<TransitionData>{
        TransitionData{uuid("70000000-0000-4000-8000-000000000001"), TransitionData::Kind::wipe,
                       TransitionData::Direction::up, Rational(1, 2), track.clips[0].id, track.clips[1].id},
        TransitionData{uuid("70000000-0000-4000-8000-000000000002"), TransitionData::Kind::crossDissolve, std::nullopt,
                       Rational(1001, 30000), track.clips[1].id, track.clips[2].id}};
    // A compound clip holding a compound clip of its own, and a multicam with a switch.
    Sequence nested = sampleProject("Nested", 2, 2).sequences[0];
    // The outer compound clip below stores a copy of nested, so the inner one has to be added
    // first. Seeds 2 and 3 keep the ids of the nested sequences apart from those of seed 1. The
    // inner clip leaves its optional id absent, while the outer one names the third clip.
    nested.compoundClips =
        std::vector<CompoundClipData>{CompoundClipData{uuid("C0000000-0000-4000-8000-0000000000C2"), "Inner",
                                                       std::nullopt, sampleProject("Inner", 1, 3).sequences[0]}};
    full.sequences[0].compoundClips = std::vector<CompoundClipData>{
        CompoundClipData{uuid("C0000000-0000-4000-8000-0000000000C1"), "Outer", track.clips[2].id, nested}};
    full.sequences[0].multicamClips =
        std::vector<MulticamClipData>{MulticamClipData{uuid("3C000000-0000-4000-8000-000000000001"),
                                                       "Multicam",
                                                       {{uuid("3C000000-0000-4000-8000-0000000000A1"), "Wide",
                                                         track.clips[0].sourceAssetID, Rational(0, 1), Rational(4, 1)}},
                                                       0,
                                                       {{Rational(1, 2), 1}}}};

    Project plain = sampleProject("Plain", 2);
    // A list that is present but empty, in contrast to the absent lists of the other sample
    // projects. It must read back as an empty list and not as absent.
    plain.sequences[0].transitions = std::vector<TransitionData>{};
    Project empty = Project::makeNew("Empty", date("2025-03-14T09:26:53Z"));

    // Pointers spare a copy of each project, which a braced list of values would make.
    for (const Project* project : {&full, &plain, &empty}) {
        SCOPED_TRACE(project->name);
        const std::string text = ProjectFileFormat::encode(*project);
        // The value built by toJson and printed with an indent of 2 is the reference. A field
        // added to one way of writing and forgotten in the other shows up here as a difference in
        // the text.
        EXPECT_EQ(text, Platform::Core::Json::writePretty(project->toJson(), 2));
        const Project read = ProjectFileFormat::decode(text);
        // Compares the sequences as values, where most of the optionals set above live. The text
        // comparison after it covers the other written fields.
        EXPECT_EQ(read.sequences, project->sequences);
        EXPECT_EQ(ProjectFileFormat::encode(read), text) << "save, load, save gives the same text";
    }
}
