// Loading a sequence record into the timeline and exporting the timeline as one: a golden record
// field for field, speeds, what a load resets, and what is not carried.

#include "EditFixtures.h"
#include "EditRecording.h"

#include "ProjectModel/Sequence.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace TimelineKit;
using namespace TimelineKitTesting;
using CoreMediaPlus::TrackType;
using ProjectModel::Sequence;
namespace Json = Platform::Core::Json;

namespace {

// Checks both directions between a saved Sequence record and the live TimelineModel. The golden
// record is loaded and compared with the timeline's state, then exported and compared with a
// second golden record. Other tests build a timeline by edits, export it and load the result into
// a fresh timeline to see what survives. The literal ids tie the records, the constants and the
// expectations together, so a change to one of them has to be made in the others.
Uuid id(const char* text) { return *Uuid::parse(text); }

// Track ids end in A1 to A4 and clip ids in 01 to 05. The constants follow the track names, not
// the id endings: the id ending in A1 belongs to the track V1, and the constant A1 ends in A2.
const char* const V1 = "00000000-0000-4000-8000-0000000000A1";
const char* const A1 = "00000000-0000-4000-8000-0000000000A2";
const char* const V2 = "00000000-0000-4000-8000-0000000000A3";
const char* const SUBTITLES = "00000000-0000-4000-8000-0000000000A4";
const char* const RAMPED = "00000000-0000-4000-8000-000000000001";
const char* const DISABLED = "00000000-0000-4000-8000-000000000002";
const char* const NO_SPEED = "00000000-0000-4000-8000-000000000003";
// Both records with this id differ in asset, start and speed, so a test can tell which one is left
// after loading.
const char* const TWICE = "00000000-0000-4000-8000-000000000004";
const char* const CUE_CLIP = "00000000-0000-4000-8000-000000000005";

// V1 (muted) holds the ramped clip, with effects and non-neutral settings the timeline does not keep, and
// a disabled clip stored before it; A1 (locked) holds a clip with the invalid speed 0/0 and the first
// record of a duplicated id, which V2 holds again; a subtitle record holds one more clip.
const char* const goldenRecord = R"({
  "id": "00000000-0000-4000-8000-0000000000FF", "name": "Golden", "markers": [],
  "tracks": [
    {"id": "00000000-0000-4000-8000-0000000000A1", "name": "V1", "trackType": "video", "isMuted": true, "isLocked": false,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000002", "sourceAssetID": "00000000-0000-4000-8000-0000000000B2",
        "startTime": [10, 1], "sourceIn": [0, 1], "sourceOut": [5, 1], "speed": [1001, 1000], "isEnabled": false,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0},
       {"id": "00000000-0000-4000-8000-000000000001", "sourceAssetID": "00000000-0000-4000-8000-0000000000B1",
        "startTime": [1, 2], "sourceIn": [3, 1], "sourceOut": [7, 1], "speed": [3, 2], "isEnabled": true,
        "effects": [{"id": "00000000-0000-4000-8000-0000000000E1", "effectID": "blur", "name": "Blur",
                     "isEnabled": true, "parameters": {}, "keyframes": {}}],
        "volume": 0.5, "opacity": 0.3, "position": [10.0, 20.0], "scale": [2.0, 2.0], "rotation": 45.0,
        "speedRamp": {"keyframes": [
          {"outputTime": 0.0, "sourceTime": 0.0, "outTangent": {"x": 0.333, "y": 0.333}, "inTangent": {"x": 0.667, "y": 0.667}},
          {"outputTime": 4.0, "sourceTime": 6.0, "outTangent": {"x": 0.333, "y": 0.333}, "inTangent": {"x": 0.667, "y": 0.667}}]}}
     ]},
    {"id": "00000000-0000-4000-8000-0000000000A2", "name": "A1", "trackType": "audio", "isMuted": false, "isLocked": true,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000004", "sourceAssetID": "00000000-0000-4000-8000-0000000000B9",
        "startTime": [0, 1], "sourceIn": [0, 1], "sourceOut": [1, 1], "speed": [1, 1], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0},
       {"id": "00000000-0000-4000-8000-000000000003", "sourceAssetID": "00000000-0000-4000-8000-0000000000B3",
        "startTime": [2, 1], "sourceIn": [0, 1], "sourceOut": [3, 1], "speed": [0, 0], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0}
     ]},
    {"id": "00000000-0000-4000-8000-0000000000A3", "name": "V2", "trackType": "video", "isMuted": false, "isLocked": false,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000004", "sourceAssetID": "00000000-0000-4000-8000-0000000000B4",
        "startTime": [7, 1], "sourceIn": [1, 1], "sourceOut": [2, 1], "speed": [1, 3], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0}
     ]},
    {"id": "00000000-0000-4000-8000-0000000000A4", "name": "Subtitles", "trackType": "subtitle", "isMuted": false,
     "isLocked": false,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000005", "sourceAssetID": "00000000-0000-4000-8000-0000000000B5",
        "startTime": [100, 1], "sourceIn": [0, 1], "sourceOut": [1, 1], "speed": [1, 1], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0}
     ]}
  ]})";

// The export of that timeline (its id aside): video tracks, then audio; clips by start; the fields the
// timeline does not keep at their neutral values; speeds to the nearest 1/1,000,000; no duplicate and
// nothing of the subtitle record.
const char* const goldenExport = R"({
  "id": "00000000-0000-4000-8000-000000000000", "name": "Exported", "markers": [],
  "tracks": [
    {"id": "00000000-0000-4000-8000-0000000000A1", "name": "V1", "trackType": "video", "isMuted": true, "isLocked": false,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000001", "sourceAssetID": "00000000-0000-4000-8000-0000000000B1",
        "startTime": [1, 2], "sourceIn": [3, 1], "sourceOut": [7, 1], "speed": [3, 2], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0,
        "speedRamp": {"keyframes": [
          {"outputTime": 0.0, "sourceTime": 0.0, "outTangent": {"x": 0.333, "y": 0.333}, "inTangent": {"x": 0.667, "y": 0.667}},
          {"outputTime": 4.0, "sourceTime": 6.0, "outTangent": {"x": 0.333, "y": 0.333}, "inTangent": {"x": 0.667, "y": 0.667}}]}},
       {"id": "00000000-0000-4000-8000-000000000002", "sourceAssetID": "00000000-0000-4000-8000-0000000000B2",
        "startTime": [10, 1], "sourceIn": [0, 1], "sourceOut": [5, 1], "speed": [1001, 1000], "isEnabled": false,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0}
     ]},
    {"id": "00000000-0000-4000-8000-0000000000A3", "name": "V2", "trackType": "video", "isMuted": false, "isLocked": false,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000004", "sourceAssetID": "00000000-0000-4000-8000-0000000000B4",
        "startTime": [7, 1], "sourceIn": [1, 1], "sourceOut": [2, 1], "speed": [333333, 1000000], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0}
     ]},
    {"id": "00000000-0000-4000-8000-0000000000A2", "name": "A1", "trackType": "audio", "isMuted": false, "isLocked": true,
     "isSolo": false, "volume": 1.0, "pan": 0.0,
     "clips": [
       {"id": "00000000-0000-4000-8000-000000000003", "sourceAssetID": "00000000-0000-4000-8000-0000000000B3",
        "startTime": [2, 1], "sourceIn": [0, 1], "sourceOut": [3, 1], "speed": [0, 1], "isEnabled": true,
        "effects": [], "volume": 1.0, "opacity": 1.0, "position": [0.0, 0.0], "scale": [1.0, 1.0], "rotation": 0.0}
     ]},
    {"id": "00000000-0000-4000-8000-0000000000A4", "name": "Subtitles", "trackType": "subtitle", "isMuted": false,
     "isLocked": false, "clips": [], "cues": []}
  ]})";

// Takes the literal through the JSON reader, so fields left out of a golden text, such as the
// solo, volume and pan of its audio track, are handled as in any other record.
Sequence sequenceFrom(const char* text) { return Sequence::fromJson(Json::parse(text)); }

struct SequenceConversion : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // timeline of its own.
    std::shared_ptr<TimelineModel> timeline = TimelineModel::create();
};

TEST_F(SequenceConversion, GoldenRecordLoads) {
    // Attached before the load, so that an event sent while loading would be caught; the last line
    // of the test expects none.
    EventRecorder recorder(*timeline);
    timeline->load(sequenceFrom(goldenRecord));

    ASSERT_EQ(timeline->videoTracks().size(), 2u);
    ASSERT_EQ(timeline->audioTracks().size(), 1u);
    const auto& v1 = *timeline->videoTracks()[0];
    EXPECT_EQ(v1.id(), id(V1));
    EXPECT_EQ(v1.name(), "V1");
    EXPECT_TRUE(v1.isMuted());
    EXPECT_FALSE(v1.isLocked());
    // V2 is the third track of the record but the second video track: tracks are split by type and
    // keep the record's order within it.
    EXPECT_EQ(timeline->videoTracks()[1]->id(), id(V2));
    const auto& a1 = *timeline->audioTracks()[0];
    EXPECT_EQ(a1.id(), id(A1));
    EXPECT_TRUE(a1.isLocked());
    EXPECT_FALSE(a1.isSolo());
    // The record gives no solo, volume or pan for this track, so these three checks cover the
    // defaults.
    EXPECT_EQ(a1.volume(), 1.0);
    EXPECT_EQ(a1.pan(), 0.0);

    // The record holds six clips, 2 + 2 + 1 + 1, and one id occurs twice.
    ASSERT_EQ(timeline->allClips().size(), 5u) << "the duplicated id leaves one clip";
    const auto ramped = timeline->clip(id(RAMPED));
    ASSERT_NE(ramped, nullptr);
    EXPECT_EQ(ramped->trackID(), id(V1));
    EXPECT_EQ(ramped->sourceAssetID(), id("00000000-0000-4000-8000-0000000000B1"));
    EXPECT_EQ(ramped->startTime(), Rational(1, 2));
    EXPECT_EQ(ramped->sourceIn(), sec(3));
    EXPECT_EQ(ramped->sourceOut(), sec(7));
    EXPECT_EQ(ramped->speed(), 1.5);
    EXPECT_TRUE(ramped->isEnabled());
    ASSERT_TRUE(ramped->speedRamp().has_value());
    EXPECT_EQ(ramped->speedRamp()->keyframes.size(), 2u);
    EXPECT_FALSE(timeline->clip(id(DISABLED))->isEnabled());
    // Exact comparison works here because 1001 divided by 1000 as doubles gives the double nearest
    // to 1.001, the same value as the literal. The check against 1.0 / 3.0 below rests on the same
    // rule.
    EXPECT_EQ(timeline->clip(id(DISABLED))->speed(), 1.001);
    EXPECT_EQ(timeline->clip(id(NO_SPEED))->speed(), 0.0) << "0/0 loads as 0.0";
    const auto twice = timeline->clip(id(TWICE));
    EXPECT_EQ(twice->trackID(), id(V2)) << "the later record wins";
    EXPECT_EQ(twice->startTime(), sec(7));
    EXPECT_EQ(twice->speed(), 1.0 / 3.0);
    EXPECT_EQ(timeline->clip(id(CUE_CLIP))->trackID(), id(SUBTITLES)) << "clips of a subtitle record still load";
    ASSERT_EQ(timeline->subtitleTracks().size(), 1u) << "a subtitle record is a subtitle track";
    EXPECT_EQ(timeline->subtitleTracks()[0]->id(), id(SUBTITLES));
    EXPECT_TRUE(timeline->subtitleTracks()[0]->cues().empty()) << "a record written without cues has none";
    // The clip of the subtitle record starts at 100 s and lasts 1 s, so it sets the duration,
    // although it lies on neither a video nor an audio track.
    EXPECT_EQ(timeline->duration(), sec(101));
    EXPECT_TRUE(recorder.events().empty());
}

TEST_F(SequenceConversion, GoldenRecordExportsFieldForField) {
    timeline->load(sequenceFrom(goldenRecord));
    const Sequence exported = timeline->exportToSequence();
    // Two speeds change on the way out. The third held by V2 is written as 333333/1000000, and the
    // invalid 0/0, which loads as 0.0, is written as 0/1.
    Sequence expected = sequenceFrom(goldenExport);
    EXPECT_NE(exported.id, id("00000000-0000-4000-8000-0000000000FF")) << "a new id";
    // The new id is random and cannot stand in the golden text, so it is copied over to let
    // everything else be compared.
    expected.id = exported.id;
    // Comparing the JSON text first shows the differing field when the test fails; the next line
    // compares the records themselves.
    EXPECT_EQ(exported.toJson().dump(2), expected.toJson().dump(2));
    EXPECT_TRUE(exported == expected);

    // Exporting must leave the timeline as it was, so a second export differs only in its id.
    const Sequence again = timeline->exportToSequence();
    EXPECT_NE(again.id, exported.id);
    EXPECT_TRUE(again.tracks == exported.tracks);
}

TEST_F(SequenceConversion, ExportThenLoadGivesTheSameTimeline) {
    timeline->load(sequenceFrom(goldenRecord));
    timeline->takeClip(id(CUE_CLIP));  // not on a video or audio track, so not exported
    timeline->clip(id(NO_SPEED))->setSpeed(1.0);
    // One quarter is 250000 millionths, so it comes back exactly; a third would return as 0.333333
    // and the states would differ.
    timeline->clip(id(TWICE))->setSpeed(0.25);  // a third is finer than the record keeps
    // The captured state has to carry a duration that matches the clips left after these changes,
    // since the reloaded timeline derives its own from the exported clips.
    timeline->recalculateDuration();
    const auto before = captureState(*timeline);
    const auto reloaded = TimelineModel::create();
    reloaded->load(timeline->exportToSequence());
    EXPECT_TRUE(sameState(before, captureState(*reloaded)));
}

// A load files its clips without announcing each one: the store is announced once they are all in.
TEST_F(SequenceConversion, LoadAnnouncesTheClipStoreWhenItsClipsAreIn) {
    // Holds the number of clips in the store at each announcement, which shows both how often it
    // was announced and how full it was at the time.
    std::vector<std::size_t> storeSizes;
    const auto connection = timeline->changed().connect([&](TimelineModel::Property property) {
        if (property == TimelineModel::Property::allClips) storeSizes.push_back(timeline->allClips().size());
    });
    const Sequence record = sequenceFrom(goldenRecord);
    timeline->load(record);
    std::size_t clipRecords = 0;
    for (const auto& track : record.tracks) clipRecords += track.clips.size();
    // Reading the last element of an empty vector is undefined, so the test stops here if no
    // announcement came.
    ASSERT_FALSE(storeSizes.empty());
    // Only the last announcement is required to see the full store of five clips.
    EXPECT_EQ(storeSizes.back(), timeline->allClips().size());
    // With one announcement per clip there would be at least six, one for each clip record, so the
    // count has to stay below that.
    EXPECT_LT(storeSizes.size(), clipRecords);
}

TEST_F(SequenceConversion, SpeedsAreWrittenToTheNearestMillionth) {
    // The speed is multiplied by a million and rounded, and the fraction is compared in lowest
    // terms. Two thirds gives 666666.67 and so 666667; 0.0000004 gives 0.4 and becomes zero, while
    // 0.0000006 gives 0.6 and becomes one millionth. 1e13 would need the numerator 1e19, above the
    // 64-bit limit of about 9.2e18, and is written as invalid, as are NaN and infinity.
    const struct {
        double speed;
        Rational record;
    } cases[] = {
        {1.0, Rational(1, 1)},
        {1.5, Rational(3, 2)},
        {0.25, Rational(1, 4)},
        {1.0 / 3.0, Rational(333333, 1000000)},
        {2.0 / 3.0, Rational(666667, 1000000)},
        {1.001, Rational(1001, 1000)},
        {0.0000004, Rational(0, 1)},
        {0.0000006, Rational(1, 1000000)},
        {-2.0, Rational(-2, 1)},
        {0.0, Rational(0, 1)},
        {std::numeric_limits<double>::quiet_NaN(), Rational::invalid()},
        {std::numeric_limits<double>::infinity(), Rational::invalid()},
        {1e13, Rational::invalid()},  // a millionfold beyond the 64-bit range
    };
    const Uuid v1 = addVideoTrack(*timeline);
    const auto clip = placeClip(*timeline, v1, sec(0), sec(0), sec(1));
    for (const auto& c : cases) {
        clip->setSpeed(c.speed);
        // The timeline has one track with one clip, which is what makes the two zero indexes
        // right. The same clip is reused for each row.
        const auto record = timeline->exportToSequence().tracks[0].clips[0].speed;
        EXPECT_EQ(record, c.record) << c.speed;
        // A written speed loads back as itself, and exports again unchanged.
        const auto reloaded = TimelineModel::create();
        reloaded->load(timeline->exportToSequence());
        // An invalid speed is the exception to the round trip: it loads as 0.0, so the second
        // export writes 0/1.
        EXPECT_EQ(reloaded->exportToSequence().tracks[0].clips[0].speed, c.record.isValid() ? c.record : Rational(0, 1))
            << c.speed;
    }
}

TEST_F(SequenceConversion, LoadResetsEverythingOfThePreviousProject) {
    const Uuid v1 = addVideoTrack(*timeline);
    ASSERT_TRUE(timeline->requestAddClip(Uuid::random(), v1, sec(0), sec(0), sec(4)));
    ASSERT_TRUE(timeline->requestAddClip(Uuid::random(), v1, sec(5), sec(0), sec(4)));
    // Undoing the second of two additions leaves one step to undo and one to redo. Without it, the
    // check on canRedo after the load would pass even if nothing were reset.
    ASSERT_TRUE(timeline->undoManager().undo());
    // One clip is left after the undo, so the first entry of the store is that clip.
    const auto clipID = timeline->allClips().begin()->first;
    // From here on each part of the timeline gets some content. A part left empty would pass its
    // check below without showing that the load cleared it.
    timeline->setSelection({{clipID}, {v1}, std::nullopt});
    timeline->markerManager().addMarker(TimelineMarker(Uuid::random(), "M", sec(1), std::nullopt, MarkerType::standard,
                                                       TimelineMarker::Color::red, ""));
    timeline->setSubtitleTracks({SubtitleTrackModel::create(Uuid::random(), "S1")});
    // The models only need to be present for this test, so the clip's own id serves as key and
    // model id for both the compound and the multicam.
    timeline->setCompoundClips({{clipID, CompoundClipModel::create(clipID, "C", TimelineModel::create())}});
    timeline->setMulticamClips({{clipID, MulticamClipModel::create(clipID, "M", {}, 0)}});
    timeline->groupsModel().group({clipID, Uuid::random()});
    timeline->snapModel().addPoint(sec(3));

    // The new record has no tracks and no markers, so whatever is found afterwards must come from
    // the previous project.
    timeline->load(sequenceFrom(R"({"id": "00000000-0000-4000-8000-0000000000FF", "name": "Empty", "tracks": [],
                                    "markers": []})"));
    EXPECT_TRUE(timeline->videoTracks().empty());
    EXPECT_TRUE(timeline->allClips().empty());
    EXPECT_EQ(timeline->duration(), sec(0));
    EXPECT_FALSE(timeline->undoManager().canUndo());
    EXPECT_FALSE(timeline->undoManager().canRedo());
    EXPECT_TRUE(timeline->selection().isEmpty());
    EXPECT_TRUE(timeline->markerManager().markers().empty());
    EXPECT_TRUE(timeline->subtitleTracks().empty());
    EXPECT_TRUE(timeline->compoundClips().empty());
    EXPECT_TRUE(timeline->multicamClips().empty());
    EXPECT_TRUE(timeline->groupsModel().groupIDs().empty());
    EXPECT_TRUE(timeline->snapModel().points().empty());
    // Looking up the clip must fail too, and not just the list of groups be empty.
    EXPECT_FALSE(timeline->groupsModel().isGrouped(clipID));
}

/// The clip that shows the multicam or compound model with that id.
Uuid placeholderOf(const TimelineModel& timeline, const Uuid& modelID) {
    // A placeholder is an ordinary clip whose source asset id is the id of the model it shows.
    // Only the clips of the given timeline are searched, not those of nested ones, and a default
    // Uuid is returned if none matches.
    for (const auto& [clipID, clip] : timeline.allClips())
        if (clip->sourceAssetID() == modelID) return clipID;
    return {};
}

/// The record as JSON without the sequence's own id, which every export makes anew.
Json::Value contentOf(const Sequence& sequence) {
    // Works on a copy as JSON, so the sequence passed in keeps its id.
    Json::Value json = sequence.toJson();
    json.erase("id");
    return json;
}

// A compound clip packed inside another and a multicam with a switch come back, through the record's JSON,
// with the nested timelines, angles and switches their placeholders show.
TEST_F(SequenceConversion, CompoundAndMulticamClipsComeBackWithWhatTheyShow) {
    const Uuid v1 = addVideoTrack(*timeline);
    const Uuid media = Uuid::random();
    // The three clips lie end to end: a covers 0 to 2 s, b covers 2 to 3 s with source from 5 s,
    // and c covers 3 to 5 s. The results are dereferenced at once, so each request here has to
    // succeed.
    const Uuid a = *timeline->requestAddClip(media, v1, sec(0), sec(0), sec(2));
    const Uuid b = *timeline->requestAddClip(media, v1, sec(2), sec(5), sec(6));
    const Uuid c = *timeline->requestAddClip(media, v1, sec(3), sec(1), sec(3));
    // The inner placeholder must be looked up now, while it is still on the main timeline. The
    // next request packs it into the outer compound, where placeholderOf would not find it.
    const Uuid inner = placeholderOf(*timeline, *timeline->requestCreateCompoundClip({a, b}));
    const Uuid outer = placeholderOf(*timeline, *timeline->requestCreateCompoundClip({inner, c}));
    const std::vector<MulticamAngle> angles{{Uuid::random(), "Wide", media, sec(0), sec(4)},
                                            {Uuid::random(), "Close", Uuid::random(), sec(1), sec(5)}};
    // The multicam starts at 10 s, clear of the compounds, which end at 5 s.
    const Uuid angleTable = *timeline->requestCreateMulticamClip(angles, v1, sec(10), sec(4));
    const Uuid multicam = placeholderOf(*timeline, angleTable);
    // Switches to the second angle one second into the clip; the time is given on the timeline,
    // not from the clip's start.
    ASSERT_TRUE(timeline->requestSwitchAngle(multicam, 1, sec(11)));
    // Both compound models are listed on the main timeline, even though the inner one is now shown
    // only inside the outer one.
    ASSERT_EQ(timeline->compoundClips().size(), 2u);

    const Sequence exported = timeline->exportToSequence();
    const auto reloaded = TimelineModel::create();
    // Going through written and parsed text, not just the Sequence object, shows that the JSON
    // form carries everything needed.
    reloaded->load(Sequence::fromJson(Json::parse(Json::writeCompact(exported.toJson()))));

    // The ids taken before the export still work here, because the placeholders on the main
    // timeline keep theirs.
    ASSERT_TRUE(reloaded->isCompoundClip(outer));
    ASSERT_TRUE(reloaded->isMulticamClip(multicam));
    const auto& outerModel = reloaded->compoundClips().at(reloaded->clip(outer)->sourceAssetID());
    EXPECT_EQ(outerModel->parentClipID(), outer);
    const auto& outerNested = *outerModel->nestedTimeline();
    ASSERT_EQ(outerNested.allClips().size(), 2u) << "the inner compound's placeholder and c";
    std::shared_ptr<ClipModel> innerCopy;
    // Finds the inner placeholder by what it shows: its asset id is a key in the compound table of
    // the main timeline, while that of c is plain media.
    for (const auto& [clipID, clip] : outerNested.allClips())
        if (reloaded->compoundClips().contains(clip->sourceAssetID())) innerCopy = clip;
    ASSERT_TRUE(innerCopy) << "the inner placeholder still names its compound";
    const auto& innerModel = reloaded->compoundClips().at(innerCopy->sourceAssetID());
    // The parent of the inner compound is the placeholder within the outer one's nested timeline,
    // not a clip on the main timeline.
    EXPECT_EQ(innerModel->parentClipID(), innerCopy->id());
    std::vector<std::pair<Rational, Rational>> innerClips;
    for (const auto& clip :
         innerModel->nestedTimeline()->clipsOnTrack(innerModel->nestedTimeline()->videoTracks()[0]->id()))
        innerClips.emplace_back(clip->startTime(), clip->sourceIn());
    // The pairs are start and source start of a and b. The compound began at 0 s, so their nested
    // starts equal the original ones, and b still reads its source from 5 s.
    EXPECT_EQ(innerClips, (std::vector<std::pair<Rational, Rational>>{{sec(0), sec(0)}, {sec(2), sec(5)}}));

    const auto& multicamModel = *reloaded->multicamClips().at(reloaded->clip(multicam)->sourceAssetID());
    ASSERT_EQ(multicamModel.angles().size(), 2u);
    EXPECT_EQ(multicamModel.angles()[1].name, "Close");
    EXPECT_EQ(multicamModel.angles()[1].sourceIn, sec(1));
    // With the switch at 11 s, the first angle shows at 10 s and the second at 12 s, so both sides
    // of the switch are checked.
    EXPECT_EQ(multicamModel.angleIndex(sec(10)), 0);
    EXPECT_EQ(multicamModel.angleIndex(sec(12)), 1);

    // Compares the saved content once more after the load, which covers the fields not checked one
    // by one above.
    EXPECT_EQ(contentOf(reloaded->exportToSequence()), contentOf(exported)) << "a second save writes the same";
}

TEST_F(SequenceConversion, EmptyTimelineExportsNoTracks) {
    const Sequence exported = timeline->exportToSequence();
    // The export's name is fixed and does not come from a loaded record: the one named "Golden" is
    // exported under this name as well.
    EXPECT_EQ(exported.name, "Exported");
    // No default tracks are made up for an empty timeline, not even a subtitle track.
    EXPECT_TRUE(exported.tracks.empty());
    EXPECT_TRUE(exported.markers.empty());
}

}  // namespace
