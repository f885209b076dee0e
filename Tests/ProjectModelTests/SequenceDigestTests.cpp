// The digest that stands for a sequence's content once the editor no longer keeps it: equal contents give equal
// digests, and a change of any stored field, of an order, or of where an element sits gives another.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ProjectFixtures.h"
#include "ProjectModel/SequenceDigest.h"

namespace {

using namespace ProjectModel;
using CoreMediaPlus::Rational;
using ProjectModelTests::uuid;

// A sequence with every optional part present: two tracks (the second with mixer settings, an audio effect and a
// cue), a ramped and graded clip, two markers and a transition.
Sequence richSequence() {
    // The 3 asks for enough clips to ramp one, grade another and move the last. front() refers
    // into a temporary project, so the sequence is copied out before that project is destroyed.
    Sequence sequence = ProjectModelTests::sampleProject("Rich", 3).sequences.front();
    sequence.markers.emplace_back(uuid("3A000000-0000-4000-8000-000000000002"), "End", Rational(5, 1),
                                  Marker::MarkerColor::red, "notes");
    // This reference is used only before the second track is appended, because push_back may move
    // the tracks and leave it dangling. Later lines index the tracks again for that reason.
    TrackData& video = sequence.tracks.front();
    video.clips[1].speedRamp = CoreMediaPlus::TimeRemapCurve({{0.0, 0.0, {}, {}}, {2.0, 3.0, {}, {}}});
    // The grade sits on a different clip from the ramp, so the changes below can add a grade to
    // clip 1 and alter the one on clip 2 independently.
    video.clips[2].colorGrade = R"({"enabled":true})";
    AudioEffectData reverb;
    reverb.id = uuid("AE000000-0000-4000-8000-000000000001");
    reverb.name = "Room";
    reverb.kind = AudioEffectData::Kind::reverb;
    reverb.parameters = {{"wetDryMix", 30.0}};
    SubtitleCueData cue;
    cue.id = uuid("CE000000-0000-4000-8000-000000000001");
    cue.text = "Hello";
    cue.startTime = Rational(1, 1);
    cue.endTime = Rational(2, 1);
    TrackData audio(uuid("7A000000-0000-4000-8000-000000000002"), "A1", CoreMediaPlus::TrackType::audio,
                    {ProjectModelTests::plainClip(Rational(0, 1), Rational(0, 1), Rational(4, 1), Rational(1, 1))},
                    false, false, false, 0.5, -0.25, std::vector<AudioEffectData>{reverb},
                    std::vector<SubtitleCueData>{cue});
    // Present and false, which is a different stored state from absent. The same holds for the
    // solo flag passed above.
    audio.isSoundMuted = false;
    sequence.tracks.push_back(std::move(audio));
    // Kind and direction keep their defaults. The changes to wipe and up rely on those defaults
    // being something else, which the inequality check in the test confirms.
    TransitionData dissolve;
    dissolve.id = uuid("70000000-0000-4000-8000-000000000001");
    dissolve.duration = Rational(1, 2);
    // The transition joins the first two clips of the first track by their ids, so it refers to
    // clips that are really in the sequence.
    dissolve.clipAID = sequence.tracks[0].clips[0].id;
    dissolve.clipBID = sequence.tracks[0].clips[1].id;
    sequence.transitions = std::vector<TransitionData>{dissolve};
    return sequence;
}

// Two sequences that differ only in their own id and name share a digest. The ids and names of
// tracks, clips and markers do count, as the next test shows.
TEST(SequenceDigest, EqualContentsGiveEqualDigestsWhateverTheIdAndName) {
    const Sequence sequence = richSequence();
    Sequence renamed = sequence;
    renamed.id = uuid("5E000000-0000-4000-8000-000000000009");
    renamed.name = "Other";
    EXPECT_EQ(sequenceContentDigest(renamed), sequenceContentDigest(sequence));

    // Zero compares equal to minus zero, and so do the digests.
    Sequence negativeZero = sequence;
    // The sign of zero is stored in the bits, so a digest fed with the raw bytes of the number
    // would differ here although the sequences compare equal.
    negativeZero.tracks[0].clips[0].rotation = -0.0;
    // Holds only while the sample clip's rotation is zero. With any other starting value the
    // sequences would differ and the digest comparison would prove nothing.
    ASSERT_EQ(negativeZero, sequence);
    EXPECT_EQ(sequenceContentDigest(negativeZero), sequenceContentDigest(sequence));
}

// Every change is applied alone to a copy of the rich sequence, whose optional parts are all
// filled so that each of them can be altered, emptied or removed.
TEST(SequenceDigest, AnyStoredChangeGivesAnotherDigest) {
    const Sequence original = richSequence();
    const SequenceDigest digest = sequenceContentDigest(original);
    // The helpers take the sequence as a parameter so that they reach into the altered copy, not
    // the original. The explicit reference return type matters: a plain auto return would hand
    // back a copy of the clip and the change would be lost.
    const auto clip = [](Sequence& s) -> ClipData& { return s.tracks[0].clips[1]; };
    const auto audio = [](Sequence& s) -> TrackData& { return s.tracks[1]; };
    // Optional lists have three states to tell apart: filled, empty and absent. Audio effects and
    // transitions therefore have both an emptying and a removing entry. A newly stored field needs
    // an entry here, and a value in richSequence that the entry really changes.
    const std::vector<std::pair<std::string, std::function<void(Sequence&)>>> changes = {
        {"clip id", [&](Sequence& s) { clip(s).id = Platform::Core::Uuid::random(); }},
        {"clip asset", [&](Sequence& s) { clip(s).sourceAssetID = Platform::Core::Uuid::random(); }},
        {"clip start", [&](Sequence& s) { clip(s).startTime = Rational(3, 1); }},
        {"clip source in", [&](Sequence& s) { clip(s).sourceIn = Rational(1, 3); }},
        {"clip source out", [&](Sequence& s) { clip(s).sourceOut = Rational(7, 3); }},
        {"clip speed", [&](Sequence& s) { clip(s).speed = Rational(2, 1); }},
        {"clip enabled", [&](Sequence& s) { clip(s).isEnabled = false; }},
        {"clip effect parameter",
         [&](Sequence& s) {
             // Replaces the value under an existing key or adds the key. Either way the parameters
             // differ, as long as the sample's radius is not already 3.
             clip(s).effects[0].parameters.insert_or_assign("radius", CoreMediaPlus::ParameterValue::ofFloat(3));
         }},
        {"clip effect removed", [&](Sequence& s) { clip(s).effects.clear(); }},
        {"clip volume", [&](Sequence& s) { clip(s).volume = 0.5; }},
        {"clip opacity", [&](Sequence& s) { clip(s).opacity = 1.0; }},
        {"clip position x", [&](Sequence& s) { clip(s).position.x = 11.0; }},
        {"clip position y", [&](Sequence& s) { clip(s).position.y = 11.0; }},
        {"clip scale x", [&](Sequence& s) { clip(s).scale.x = 2.0; }},
        {"clip scale y", [&](Sequence& s) { clip(s).scale.y = 2.0; }},
        {"clip rotation", [&](Sequence& s) { clip(s).rotation = 90.0; }},
        {"clip ramp removed", [&](Sequence& s) { clip(s).speedRamp.reset(); }},
        {"clip ramp changed",
         [&](Sequence& s) {
             // Differs from the ramp in richSequence in one number, 4.0 in place of 3.0, so the
             // digest has to cover the keyframe values and not just their count.
             clip(s).speedRamp = CoreMediaPlus::TimeRemapCurve({{0.0, 0.0, {}, {}}, {2.0, 4.0, {}, {}}});
         }},
        {"clip graded", [&](Sequence& s) { clip(s).colorGrade = "{}"; }},
        {"grade changed", [&](Sequence& s) { s.tracks[0].clips[2].colorGrade = R"({"enabled":false})"; }},
        {"clip removed", [&](Sequence& s) { s.tracks[0].clips.pop_back(); }},
        {"clips swapped", [&](Sequence& s) { std::swap(s.tracks[0].clips[0], s.tracks[0].clips[1]); }},
        {"clip moved to the next track",
         [&](Sequence& s) {
             // The last clip of the first track becomes the first of the second, so the clips read
             // one after another in the same order as before. Only the track boundary moves, and a
             // digest that ran through the clips without marking where each track ends would miss
             // it.
             audio(s).clips.insert(audio(s).clips.begin(), s.tracks[0].clips.back());
             // Removed only after the copy above, because back() refers to the element that this
             // destroys.
             s.tracks[0].clips.pop_back();
         }},
        {"track id", [&](Sequence& s) { audio(s).id = Platform::Core::Uuid::random(); }},
        {"track name", [&](Sequence& s) { audio(s).name = "A2"; }},
        {"track type", [&](Sequence& s) { audio(s).trackType = CoreMediaPlus::TrackType::video; }},
        {"track muted", [&](Sequence& s) { audio(s).isMuted = true; }},
        {"track locked", [&](Sequence& s) { audio(s).isLocked = true; }},
        {"track solo", [&](Sequence& s) { audio(s).isSolo = true; }},
        {"track solo absent", [&](Sequence& s) { audio(s).isSolo.reset(); }},
        {"track volume", [&](Sequence& s) { audio(s).volume = 0.75; }},
        {"track pan", [&](Sequence& s) { audio(s).pan = 0.0; }},
        {"track audio effect", [&](Sequence& s) { (*audio(s).audioEffects)[0].parameters["wetDryMix"] = 31.0; }},
        {"track audio effects empty", [&](Sequence& s) { audio(s).audioEffects->clear(); }},
        {"track audio effects absent", [&](Sequence& s) { audio(s).audioEffects.reset(); }},
        {"track cue text", [&](Sequence& s) { (*audio(s).cues)[0].text = "Bye"; }},
        {"track cues absent", [&](Sequence& s) { audio(s).cues.reset(); }},
        {"track sound muted", [&](Sequence& s) { audio(s).isSoundMuted = true; }},
        {"tracks swapped", [&](Sequence& s) { std::swap(s.tracks[0], s.tracks[1]); }},
        {"marker name", [&](Sequence& s) { s.markers[1].name = "Finish"; }},
        {"marker time", [&](Sequence& s) { s.markers[1].time = Rational(6, 1); }},
        {"marker colour", [&](Sequence& s) { s.markers[1].color = Marker::MarkerColor::blue; }},
        {"marker notes", [&](Sequence& s) { s.markers[1].notes = ""; }},
        {"markers swapped", [&](Sequence& s) { std::swap(s.markers[0], s.markers[1]); }},
        {"transition kind", [&](Sequence& s) { (*s.transitions)[0].kind = TransitionData::Kind::wipe; }},
        {"transition direction", [&](Sequence& s) { (*s.transitions)[0].direction = TransitionData::Direction::up; }},
        {"transition duration", [&](Sequence& s) { (*s.transitions)[0].duration = Rational(1, 3); }},
        {"transition clip A", [&](Sequence& s) { (*s.transitions)[0].clipAID = Platform::Core::Uuid::random(); }},
        {"transition clip B", [&](Sequence& s) { (*s.transitions)[0].clipBID = Platform::Core::Uuid::random(); }},
        {"transition id", [&](Sequence& s) { (*s.transitions)[0].id = Platform::Core::Uuid::random(); }},
        {"transitions empty", [&](Sequence& s) { s.transitions->clear(); }},
        {"transitions absent", [&](Sequence& s) { s.transitions.reset(); }},
    };
    for (const auto& [name, change] : changes) {
        // A new copy for each entry keeps the changes from adding up, so a failure points to the
        // one named field.
        Sequence changed = original;
        change(changed);
        // Guards the check after it: if an entry set a value the sequence already had, equal
        // digests would be correct. It stops the test, since such an entry has to be mended before
        // its result means anything.
        ASSERT_NE(changed, original) << name;
        // Each digest is compared with the original's, not with those of the other changes.
        EXPECT_NE(sequenceContentDigest(changed), digest) << name;
    }
}

}  // namespace
