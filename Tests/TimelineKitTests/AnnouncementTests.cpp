// Which writes to the live models announce a change, and of which property: an equal write is silent,
// a NaN always announces, lists announce on every write.

#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/ClipModel.h"
#include "TimelineKit/CompoundClipModel.h"
#include "TimelineKit/MulticamClipModel.h"
#include "TimelineKit/SnapModel.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using namespace TimelineKit;

namespace {

// NaN compares unequal even to itself, so a setter that compares the old value with the new one
// sees a change on every such write.
const double notANumber = std::numeric_limits<double>::quiet_NaN();

// The property ids a write announced, in order.
template <class Model>
std::vector<int> announced(Model& model, const std::function<void(Model&)>& write) {
    // The slot is connected only after the model has been built, so what happens during
    // construction is not recorded. It takes any property type and stores its number, which lets
    // one helper serve models with different Property enums.
    std::vector<int> seen;
    auto connection = model.changed().connect([&seen](auto property) { seen.push_back(static_cast<int>(property)); });
    write(model);
    return seen;
}

// Turns the expected properties into the same plain numbers that announced() records, so rows
// about different models fit in one table. An empty expectation is written as {} because there
// would be no element to deduce the enum from.
template <class Property>
std::vector<int> ids(std::initializer_list<Property> properties) {
    std::vector<int> result;
    for (auto p : properties) result.push_back(static_cast<int>(p));
    return result;
}

// The writes run while a table of rows is being initialised. By the time the loop compares, seen
// already holds the result, and name is what ties a failure to its row.
struct Row {
    const char* name;
    std::vector<int> seen;
    std::vector<int> expected;
};

// Start 1, source 0 to 5. The clip rows depend on these numbers: 2/2 equals the start and zero
// equals the source in, while 3/2 and 6 differ from what is stored.
std::shared_ptr<ClipModel> newClip() {
    return ClipModel::create(Uuid::random(), Uuid::random(), Uuid::random(), Rational(1, 1), Rational(0, 1),
                             Rational(5, 1));
}
// Builds a new curve on each call, so two calls give separate objects with equal contents. That is
// how the ramp rows show that curves are compared by value.
CoreMediaPlus::TimeRemapCurve curve() { return CoreMediaPlus::TimeRemapCurve::constantSpeed(2.0, 4.0); }

std::vector<int> onClip(const std::function<void(ClipModel&)>& write) { return announced(*newClip(), write); }
std::vector<int> onVideo(const std::function<void(VideoTrackModel&)>& write) {
    return announced(*VideoTrackModel::create(Uuid::random(), "V1"), write);
}
std::vector<int> onAudio(const std::function<void(AudioTrackModel&)>& write) {
    return announced(*AudioTrackModel::create(Uuid::random(), "A1"), write);
}
std::vector<int> onSubtitle(const std::function<void(SubtitleTrackModel&)>& write) {
    return announced(*SubtitleTrackModel::create(Uuid::random(), "S1"), write);
}

using C = ClipModel::Property;
using V = VideoTrackModel::Property;
using A = AudioTrackModel::Property;
using S = SubtitleTrackModel::Property;

}  // namespace

TEST(Announcements, ClipAndTrackProperties) {
    const Uuid someTrack = Uuid::random();
    // Rows with two writes tell the cases apart by how many ids they expect. NaN written twice
    // gives two, an equal curve written twice gives one (only absent to present counts), and a
    // curve set and then cleared gives two. The volume of 3.5 and the pan of 7.0 show only that
    // such writes announce, not what value is then stored.
    const Row rows[] = {
        {"clip startTime equal (2/2 is 1/1)", onClip([](auto& c) { c.setStartTime(Rational(2, 2)); }), {}},
        {"clip startTime different", onClip([](auto& c) { c.setStartTime(Rational(3, 2)); }), ids({C::startTime})},
        {"clip sourceIn equal", onClip([](auto& c) { c.setSourceIn(Rational::zero()); }), {}},
        {"clip sourceOut different", onClip([](auto& c) { c.setSourceOut(Rational(6, 1)); }), ids({C::sourceOut})},
        {"clip trackID equal", onClip([](auto& c) { c.setTrackID(c.trackID()); }), {}},
        {"clip trackID different", onClip([&](auto& c) { c.setTrackID(someTrack); }), ids({C::trackID})},
        {"clip speed equal", onClip([](auto& c) { c.setSpeed(1.0); }), {}},
        {"clip speed NaN twice", onClip([](auto& c) { c.setSpeed(notANumber), c.setSpeed(notANumber); }),
         ids({C::speed, C::speed})},
        {"clip isEnabled equal", onClip([](auto& c) { c.setEnabled(true); }), {}},
        {"clip isEnabled different", onClip([](auto& c) { c.setEnabled(false); }), ids({C::isEnabled})},
        {"clip ramp absent to absent", onClip([](auto& c) { c.setSpeedRamp(std::nullopt); }), {}},
        {"clip ramp absent to present", onClip([](auto& c) { c.setSpeedRamp(curve()); }), ids({C::speedRamp})},
        {"clip ramp to an equal curve", onClip([](auto& c) { c.setSpeedRamp(curve()), c.setSpeedRamp(curve()); }),
         ids({C::speedRamp})},
        {"clip ramp present to absent", onClip([](auto& c) { c.setSpeedRamp(curve()), c.setSpeedRamp(std::nullopt); }),
         ids({C::speedRamp, C::speedRamp})},
        {"video name equal", onVideo([](auto& t) { t.setName("V1"); }), {}},
        {"video name different", onVideo([](auto& t) { t.setName("Main"); }), ids({V::name})},
        {"video isMuted equal", onVideo([](auto& t) { t.setMuted(false); }), {}},
        {"video isLocked different", onVideo([](auto& t) { t.setLocked(true); }), ids({V::isLocked})},
        {"audio isSolo different", onAudio([](auto& t) { t.setSolo(true); }), ids({A::isSolo})},
        {"audio volume equal", onAudio([](auto& t) { t.setVolume(1.0); }), {}},
        {"audio volume 3.5", onAudio([](auto& t) { t.setVolume(3.5); }), ids({A::volume})},
        {"audio volume NaN twice", onAudio([](auto& t) { t.setVolume(notANumber), t.setVolume(notANumber); }),
         ids({A::volume, A::volume})},
        {"audio pan -0.0 equals 0.0", onAudio([](auto& t) { t.setPan(-0.0); }), {}},
        {"audio pan 7.0", onAudio([](auto& t) { t.setPan(7.0); }), ids({A::pan})},
        {"audio isMuted different", onAudio([](auto& t) { t.setMuted(true); }), ids({A::isMuted})},
        {"subtitle isMuted equal", onSubtitle([](auto& t) { t.setMuted(false); }), {}},
        {"subtitle name different", onSubtitle([](auto& t) { t.setName("Subs"); }), ids({S::name})},
        {"subtitle cue added", onSubtitle([](auto& t) {
             // Adding a cue announces the whole cue list. Removing a cue that is not there, in the
             // row after this one, announces nothing.
             t.addCue({Uuid::random(), "hi", Rational(0, 1), Rational(1, 1), SubtitleStyle::defaultStyle()});
         }),
         ids({S::cues})},
        {"subtitle removing an unknown cue", onSubtitle([](auto& t) { t.removeCue(Uuid::random()); }), {}},
    };
    for (const auto& row : rows) {
        // Adds the row's name to any failure below, which would otherwise show nothing but two
        // lists of numbers.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.seen, row.expected);
    }
}

TEST(Announcements, StoredValueOfASilentWriteIsTheWrittenOne) {
    // The pan starts at 0.0, and -0.0 == 0.0 holds, so this write is silent. The value must be
    // stored all the same: a setter that returned early on equality would lose the sign.
    auto track = AudioTrackModel::create(Uuid::random(), "A1");
    track->setPan(-0.0);
    // An equality check could not tell the two zeros apart; the sign bit can.
    EXPECT_TRUE(std::signbit(track->pan()));
}

TEST(Announcements, SubModelsAndTablesOfTheTimeline) {
    using T = TimelineModel::Property;
    using M = MulticamClipModel::Property;
    using K = CompoundClipModel::Property;
    using P = SnapModel::Property;
    // The names and the index given here are the ones the "equal" rows write again, so they must
    // be changed together with those rows.
    auto compound = [] { return CompoundClipModel::create(Uuid::random(), "Compound Clip", TimelineModel::create()); };
    auto multicam = [] { return MulticamClipModel::create(Uuid::random(), "Multicam", {}, 0); };
    // The model type is spelled out in each call because it cannot be deduced from a lambda passed
    // where a std::function is expected. The rows also show that removing something absent is not
    // treated alike everywhere: an absent multicam switch still announces angleSwitches, while an
    // absent snap point or an absent clip announces nothing. The selection and the track lists
    // announce even when an empty list replaces an empty one.
    const Row rows[] = {
        {"compound name equal",
         announced<CompoundClipModel>(*compound(), [](auto& m) { m.setName("Compound Clip"); }),
         {}},
        {"compound parent absent to absent",
         announced<CompoundClipModel>(*compound(), [](auto& m) { m.setParentClipID(std::nullopt); }),
         {}},
        {"compound parent set",
         announced<CompoundClipModel>(*compound(), [](auto& m) { m.setParentClipID(Uuid::random()); }),
         ids({K::parentClipID})},
        {"multicam name equal", announced<MulticamClipModel>(*multicam(), [](auto& m) { m.setName("Multicam"); }), {}},
        {"multicam active index equal",
         announced<MulticamClipModel>(*multicam(), [](auto& m) { m.setActiveAngleIndex(0); }),
         {}},
        {"multicam angles, same empty list",
         announced<MulticamClipModel>(*multicam(), [](auto& m) { m.setAngles({}); }), ids({M::angles})},
        {"multicam removing an absent switch",
         announced<MulticamClipModel>(*multicam(), [](auto& m) { m.removeSwitch(Rational(1, 1)); }),
         ids({M::angleSwitches})},
        {"snap threshold 1/10 on a new model",
         announced<SnapModel>(*std::make_unique<SnapModel>(), [](auto& s) { s.setSnapThreshold(Rational(1, 10)); }),
         {}},
        {"snap enabled on a new model",
         announced<SnapModel>(*std::make_unique<SnapModel>(), [](auto& s) { s.setEnabled(true); }),
         {}},
        {"snap removing a time that is no point",
         announced<SnapModel>(*std::make_unique<SnapModel>(), [](auto& s) { s.removePoint(Rational(1, 1)); }),
         {}},
        {"snap add point",
         announced<SnapModel>(*std::make_unique<SnapModel>(), [](auto& s) { s.addPoint(Rational(1, 1)); }),
         ids({P::points})},
        {"timeline duration recomputed on an empty timeline",
         announced<TimelineModel>(*TimelineModel::create(), [](auto& t) { t.recalculateDuration(); }),
         {}},
        {"timeline selection, always",
         announced<TimelineModel>(*TimelineModel::create(), [](auto& t) { t.setSelection({}); }), ids({T::selection})},
        {"timeline empty track list, always",
         announced<TimelineModel>(*TimelineModel::create(), [](auto& t) { t.setVideoTracks({}); }),
         ids({T::videoTracks})},
        {"timeline taking an absent clip",
         announced<TimelineModel>(*TimelineModel::create(), [](auto& t) { t.takeClip(Uuid::random()); }),
         {}},
        {"timeline storing a clip",
         announced<TimelineModel>(*TimelineModel::create(), [](auto& t) { t.storeClip(newClip()); }),
         ids({T::allClips})},
    };
    for (const auto& row : rows) {
        // As in the first table, the name is the only thing that identifies the row in a failure.
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.seen, row.expected);
    }
}
