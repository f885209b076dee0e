// The parts of the user's work stored beside the clips: transitions, subtitle cues, audio track mix settings and
// effect chains, Bézier keyframe handles. All are optional, so files written before them still read.

#include "ProjectFixtures.h"

#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileFormat.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace ProjectModel;
using namespace ProjectModelTests;
using CoreMediaPlus::Rational;

namespace {

// Gives the sample project every part that these tests look at. The tracks end up as the sample's
// video track at 0, audio at 1 and subtitles at 2, and the JSON paths in the tests depend on that
// order.
Project projectWithEveryStoredPart() {
    Project project = sampleProject("Stored work", 2);
    Sequence& sequence = project.sequences.front();
    // Both references point into the first track's clips and are used only for the transitions,
    // before further tracks are appended.
    const ClipData& first = sequence.tracks.front().clips[0];
    const ClipData& second = sequence.tracks.front().clips[1];
    // One transition without a direction and one with it, so the written file shows both the
    // missing key and the value "up".
    sequence.transitions = std::vector<TransitionData>{{uuid("00000000-0000-4000-8000-0000000000A1"),
                                                        TransitionData::Kind::crossDissolve,
                                                        std::nullopt,
                                                        {1, 2},
                                                        first.id,
                                                        second.id},
                                                       {uuid("00000000-0000-4000-8000-0000000000A2"),
                                                        TransitionData::Kind::wipe,
                                                        TransitionData::Direction::up,
                                                        {1, 1},
                                                        second.id,
                                                        first.id}};

    // A built-in kind without a component, switched off. The gain has 17 significant digits, so a
    // writer that rounded it would break the exact comparison after reading back.
    AudioEffectData eq{
        uuid("00000000-0000-4000-8000-0000000000B1"),          "EQ", AudioEffectData::Kind::eq, std::nullopt, false,
        {{"gain", 0.30000001192092896}, {"frequency", 1000.0}}};
    // The custom kind carries a component. Its last number, 4294967295, is the largest that fits
    // in 32 unsigned bits and must be accepted, while the failing case further down uses one more.
    AudioEffectData custom{uuid("00000000-0000-4000-8000-0000000000B2"),         "Plug", AudioEffectData::Kind::custom,
                           AudioComponentData{1635083896, 1, 2, 0, 4294967295u}, true,   {}};
    // The track has no clips, so its mix settings and effect chain have to survive on their own.
    // The cues are left absent.
    sequence.tracks.emplace_back(uuid("00000000-0000-4000-8000-0000000000C1"), "A1", CoreMediaPlus::TrackType::audio,
                                 std::vector<ClipData>{}, true, false, true, 0.5, -0.25,
                                 std::vector<AudioEffectData>{eq, custom});

    // The two styles differ in every member, and only this one has a background colour. Fields
    // exchanged or dropped in writing would therefore show up in one cue or the other.
    SubtitleStyleData boxed{"DejaVu Sans",
                            30,
                            {1, 1, 0, 1},
                            SubtitleColorData{0, 0, 0, 0.5},
                            SubtitleStyleData::Position::top,
                            SubtitleStyleData::Alignment::left,
                            true,
                            false};
    SubtitleStyleData plain{"Helvetica Neue",
                            24,
                            {1, 1, 1, 1},
                            std::nullopt,
                            SubtitleStyleData::Position::bottom,
                            SubtitleStyleData::Alignment::center,
                            false,
                            true};
    // The four empty optionals leave out solo, volume, pan and audio effects. The cue texts cover
    // a line break, which JSON must escape, and an empty string, which must stay a present value.
    sequence.tracks.emplace_back(
        uuid("00000000-0000-4000-8000-0000000000D1"), "Subtitles", CoreMediaPlus::TrackType::subtitle,
        std::vector<ClipData>{}, false, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::vector<SubtitleCueData>{
            {uuid("00000000-0000-4000-8000-0000000000D2"), "Hello\nworld", {1, 1}, {3, 1}, boxed},
            {uuid("00000000-0000-4000-8000-0000000000D3"), "", {5, 2}, {2, 1}, plain}});

    // Fetched through the sequence again because appending tracks may have moved them, which would
    // invalidate a reference to the first track kept from earlier.
    EffectData& effect = sequence.tracks.front().clips[0].effects.front();
    // Adds a second animated parameter beside the sample's own. The Bézier keyframe has both
    // handles and the linear one has none, so both written forms appear in a single list.
    effect.keyframes["opacity"] = {
        KeyframeData({0, 1}, CoreMediaPlus::ParameterValue::ofFloat(0.0), KeyframeData::InterpolationType::bezier,
                     Vector2{0.25, 0.1}, Vector2{0.75, 0.9}),
        KeyframeData({2, 1}, CoreMediaPlus::ParameterValue::ofFloat(1.0), KeyframeData::InterpolationType::linear)};
    return project;
}

}  // namespace

// Equality after reading proves that nothing is lost, while the look at the JSON proves how it is
// stored. An optional written as null could pass the first check and fail the second.
TEST(StoredWork, EveryStoredPartIsWrittenAndReadBackExactly) {
    const Project project = projectWithEveryStoredPart();
    const std::string written = ProjectFileFormat::encode(project);
    const Project read = ProjectFileFormat::decode(written);

    const Sequence& sequence = read.sequences.front();
    EXPECT_EQ(sequence, project.sequences.front());
    // The comparison above covers the first sequence only. Writing again compares the whole file,
    // so a difference in any other written part of the project is caught here as well.
    EXPECT_EQ(ProjectFileFormat::encode(read), written) << "a second write gives the same file";

    const auto json = Platform::Core::Json::parse(written);
    const auto& tracks = json["sequences"][0]["tracks"];
    // contains() is asked instead of comparing with null, because an absent setting must leave no
    // key at all.
    EXPECT_FALSE(tracks[0].contains("volume")) << "a video track has no mix settings";
    EXPECT_EQ(tracks[1]["pan"], -0.25);
    EXPECT_FALSE(tracks[2]["cues"][1]["style"].contains("backgroundColor"));
    EXPECT_EQ(json["sequences"][0]["transitions"][1]["direction"], "up");
    EXPECT_FALSE(json["sequences"][0]["transitions"][0].contains("direction"));
    const auto& keyframes = json["sequences"][0]["tracks"][0]["clips"][0]["effects"][0]["keyframes"]["opacity"];
    // A handle is stored as an array of two numbers, x before y.
    EXPECT_EQ(keyframes[0]["outTangent"], Platform::Core::Json::parse("[0.25, 0.1]"));
    EXPECT_FALSE(keyframes[1].contains("inTangent"));
}

// A file written before these parts existed has none of them: it reads, and they are absent.
TEST(StoredWork, OlderFilesReadWithTheStoredPartsAbsent) {
    // Uses the input version of the golden project, since what is tested is the reading of a file
    // that lacks these keys, not one written by the current encoder.
    const Project project = ProjectFileFormat::decode(readGolden("full-project.input.json"));
    for (const auto& sequence : project.sequences) {
        EXPECT_FALSE(sequence.transitions);
        for (const auto& track : sequence.tracks) {
            // The optionals are tested for presence, not for their values. A reader that filled in
            // a pan of 0 or a solo flag of false would fail here, although those may look like
            // harmless defaults.
            EXPECT_FALSE(track.volume || track.pan || track.isSolo || track.audioEffects || track.cues ||
                         track.isSoundMuted);
            for (const auto& clip : track.clips)
                for (const auto& effect : clip.effects)
                    for (const auto& [parameter, keyframes] : effect.keyframes)
                        for (const auto& keyframe : keyframes) EXPECT_FALSE(keyframe.outTangent || keyframe.inTangent);
        }
    }
}

TEST(StoredWork, ABadStoredPartFailsTheWholeReadingWithItsPath) {
    struct Case {
        const char* name;
        // Alters the parsed JSON of an otherwise valid file, so each case has a single fault and
        // the reported path can only be that one's.
        std::function<void(Platform::Core::Json::Value&)> spoil;
        const char* path;
    };
    const Case cases[] = {
        {"unknown transition kind", [](auto& json) { json["sequences"][0]["transitions"][0]["kind"] = "spin"; },
         "sequences[0].transitions[0].kind"},
        {"subtitle position in capitals",
         [](auto& json) { json["sequences"][0]["tracks"][2]["cues"][0]["style"]["position"] = "Top"; },
         "sequences[0].tracks[2].cues[0].style.position"},
        {"volume as text", [](auto& json) { json["sequences"][0]["tracks"][1]["volume"] = "loud"; },
         "sequences[0].tracks[1].volume"},
        {"component code beyond 32 bits",
         [](auto& json) {
             // This is 2 to the power of 32, one more than the largest 32-bit value. A reader that
             // simply cut the number down would turn it into 0 and accept it.
             json["sequences"][0]["tracks"][1]["audioEffects"][1]["component"]["componentType"] = 4294967296;
         },
         "sequences[0].tracks[1].audioEffects[1].component.componentType"},
        {"handle with one number",
         [](auto& json) {
             // The array is valid JSON of the right type but has one element where a handle needs
             // two, so the length itself must be checked.
             json["sequences"][0]["tracks"][0]["clips"][0]["effects"][0]["keyframes"]["opacity"][0]["inTangent"] =
                 Platform::Core::Json::parse("[1]");
         },
         "sequences[0].tracks[0].clips[0].effects[0].keyframes.opacity[0].inTangent"},
    };
    for (const auto& c : cases) {
        // Encoded and parsed anew for each case, so an earlier fault cannot be the one reported.
        auto json = Platform::Core::Json::parse(ProjectFileFormat::encode(projectWithEveryStoredPart()));
        c.spoil(json);
        try {
            // The spoiled value is turned back into text, so the fault goes through the same
            // decode call as a real file.
            ProjectFileFormat::decode(Platform::Core::Json::writeCompact(json));
            ADD_FAILURE() << c.name << ": read without complaint";
        } catch (const std::exception& error) {
            // The path may stand anywhere in the message and any standard exception is accepted,
            // so this fixes what the user is told and not the error's type or exact wording.
            EXPECT_NE(std::string(error.what()).find(c.path), std::string::npos) << c.name << ": " << error.what();
        }
    }
}
