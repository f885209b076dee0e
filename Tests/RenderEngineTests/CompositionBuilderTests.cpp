/*
 * Checks how CompositionBuilder turns tracks of clips into a composition, a list of video
 * instructions and an audio mix. The helpers make clips and tracks, run the asynchronous builder
 * to its end and flatten the instructions into spans, so that one comparison covers times, layers
 * and their order. Clip ids are random, so expected spans take their ids from the same clip
 * objects that went into the build. The audio tests read volumes and pans back from the mix at
 * chosen times.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "RenderEngine/CompositionBuilder.h"
#include "RenderEngine/CompositorInstruction.h"

namespace RenderEngine {
namespace {

using Builder = CompositionBuilder;
using CoreMediaPlus::Rational;
using Platform::Core::MediaTime;
using Platform::Core::Uuid;
using Platform::Media::toSeconds;

// The clip reads its source from zero, so `length` is both its source out point and its time on
// the track: timedClip(2, 4) covers 2 to 6 s. No media is set, which makes these clips offline
// unless a test changes that.
Builder::ClipBuildData timedClip(double start, double length, float volume = 1.0f) {
    Builder::ClipBuildData data;
    data.clipID = Uuid::random();
    data.startTime = Rational::fromSeconds(start, 600);
    data.sourceIn = Rational::zero();
    data.sourceOut = Rational::fromSeconds(length, 600);
    data.volume = volume;
    return data;
}

Builder::TrackBuildData track(std::vector<Builder::ClipBuildData> clips) {
    Builder::TrackBuildData data;
    data.trackID = Uuid::random();
    data.clips = std::move(clips);
    return data;
}

// Blocks until the build is done. The builder is a local, so the returned result has to stand
// without it.
Builder::CompositionResult build(std::vector<Builder::TrackBuildData> video,
                                 std::vector<Builder::TrackBuildData> audio = {}) {
    Builder builder;
    return Platform::Core::syncWait(
        builder.buildComposition(std::move(video), std::move(audio), {1280, 720}, Rational(1, 25)));
}

// Each instruction as (start, end, [clip ids of its layers]).
struct Span {
    // Seconds are compared exactly, which works because the tests place clips on whole seconds,
    // and those have exact doubles.
    double start;
    double end;
    std::vector<Uuid> clips;
    friend bool operator==(const Span&, const Span&) = default;
};
// Lets gtest print a span when a comparison fails. Only the number of layers is shown, as random
// ids would tell the reader nothing.
std::ostream& operator<<(std::ostream& out, const Span& span) {
    out << "[" << span.start << ", " << span.end << ") ×" << span.clips.size();
    return out;
}

std::vector<Span> spansOf(const Builder::CompositionResult& result) {
    std::vector<Span> spans;
    for (const auto& instruction : result.videoComposition->instructions) {
        // The cast to a reference throws std::bad_cast for an instruction of another type, so a
        // wrong type fails the test instead of being skipped.
        const auto& ours = dynamic_cast<const CompositorInstruction&>(*instruction);
        Span span{toSeconds(ours.timeRange().start), toSeconds(ours.timeRange().end()), {}};
        // Ids are kept in layer order, so comparing two spans also checks the stacking, lower
        // track first.
        for (const LayerInstruction& layer : ours.layerInstructions()) span.clips.push_back(layer.clipID);
        spans.push_back(span);
    }
    return spans;
}

TEST(CompositionBuilder, SpansBetweenClipBoundaries) {
    {
        SCOPED_TRACE("no clip: no instructions, but the video composition is set up");
        const auto result = build({track({})});
        EXPECT_TRUE(result.videoComposition->instructions.empty());
        EXPECT_EQ(result.videoComposition->renderWidth, 1280);
        EXPECT_EQ(result.videoComposition->renderHeight, 720);
        EXPECT_EQ(toSeconds(result.videoComposition->frameDuration), 0.04);
        EXPECT_TRUE(result.videoComposition->makeCompositor);
        // Without audio tracks there is no mix object at all, so code using the result has to
        // allow for null.
        EXPECT_EQ(result.audioMix, nullptr);
    }
    // a covers 0 to 4 s and b covers 2 to 6 s. Their boundaries 0, 2, 4 and 6 cut the time into
    // three spans, with both layers in the middle one.
    const auto a = timedClip(0, 4), b = timedClip(2, 4);
    {
        SCOPED_TRACE("overlapping clips on two tracks");
        EXPECT_EQ(spansOf(build({track({a}), track({b})})),
                  (std::vector<Span>{{0, 2, {a.clipID}}, {2, 4, {a.clipID, b.clipID}}, {4, 6, {b.clipID}}}));
    }
    {
        SCOPED_TRACE("a gap is left without instruction");
        const auto c = timedClip(0, 2), d = timedClip(3, 2);
        EXPECT_EQ(spansOf(build({track({c, d})})), (std::vector<Span>{{0, 2, {c.clipID}}, {3, 5, {d.clipID}}}));
    }
    {
        SCOPED_TRACE("clips that meet share their boundary");
        const auto c = timedClip(0, 2), d = timedClip(2, 2);
        EXPECT_EQ(spansOf(build({track({c, d})})), (std::vector<Span>{{0, 2, {c.clipID}}, {2, 4, {d.clipID}}}));
    }
    {
        SCOPED_TRACE("a clip without media still has its layer; a disabled clip has nothing");
        // This clip lies at 1 to 2 s, inside a. If its boundaries counted, the first span would be
        // cut at 1 s.
        auto off = timedClip(1, 1);
        off.isEnabled = false;
        const auto result = build({track({a, off}), track({b})});
        EXPECT_EQ(spansOf(result),
                  (std::vector<Span>{{0, 2, {a.clipID}}, {2, 4, {a.clipID, b.clipID}}, {4, 6, {b.clipID}}}));
        // Instruction 1 is the span from 2 to 4 s, the one that has both layers.
        const auto& layered = dynamic_cast<const CompositorInstruction&>(*result.videoComposition->instructions[1]);
        EXPECT_EQ(layered.requiredSourceTrackIDs(), (std::vector<Platform::Media::CompositionTrackID>{1, 2}));
        EXPECT_EQ(layered.layerInstructions()[1].clipStart, Rational(2, 1)) << "layers carry their clip's start";
        // Offline: the clip keeps its time with a segment without media, and its layer says so.
        const auto& segments = result.composition->tracks().at(0).segments;
        // A single segment also shows that the disabled clip left none of its own on the track.
        ASSERT_EQ(segments.size(), 1u);
        EXPECT_EQ(segments[0].asset, nullptr);
        EXPECT_EQ(toSeconds(segments[0].compositionRange.end()), 4.0);
        EXPECT_TRUE(layered.layerInstructions()[0].offlineName.has_value());
        // Both a and b are offline under the same name, yet it is listed once.
        EXPECT_EQ(result.offlineMedia, std::vector<std::string>{"Untitled"});
    }
    {
        SCOPED_TRACE("a muted video track shows nothing");
        auto hidden = track({a});
        // With a hidden, its end at 4 s is no boundary any more, so b is one span from 2 to 6 s.
        hidden.isMuted = true;
        EXPECT_EQ(spansOf(build({hidden, track({b})})), (std::vector<Span>{{2, 6, {b.clipID}}}));
    }
}

TEST(CompositionBuilder, OverlapsOnOneTrackShowTheLaterClipFromItsStart) {
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> clips;                // (start, length), in track order
        std::vector<std::tuple<double, double, std::size_t>> spans;  // (start, end, index of the clip shown)
    };
    // In the case of three clips, they cover 0 to 4, 1 to 5 and 2 to 3 s. When the last one ends
    // at 3, the second shows again up to 5; the first stays covered from 1 on, because it ends
    // before the second does.
    const std::vector<Case> table = {
        {"the later clip covers the earlier one's end", {{0, 4}, {2, 4}}, {{0, 2, 0}, {2, 6, 1}}},
        {"order on the track does not matter", {{2, 4}, {0, 4}}, {{0, 2, 1}, {2, 6, 0}}},
        {"a clip inside another one splits it", {{0, 6}, {2, 2}}, {{0, 2, 0}, {2, 4, 1}, {4, 6, 0}}},
        {"three clips stack by start", {{0, 4}, {1, 4}, {2, 1}}, {{0, 1, 0}, {1, 2, 1}, {2, 3, 2}, {3, 5, 1}}},
        {"clips that meet are untouched", {{0, 2}, {2, 2}}, {{0, 2, 0}, {2, 4, 1}}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.what);
        std::vector<Builder::ClipBuildData> clips;
        for (const auto& [start, length] : c.clips) clips.push_back(timedClip(start, length));
        std::vector<Span> expected;
        // The table names clips by index, as their ids exist only once the clips have been made.
        for (const auto& [start, end, index] : c.spans) expected.push_back({start, end, {clips[index].clipID}});
        EXPECT_EQ(spansOf(build({track(clips)})), expected);
    }
    // Two clips starting together: the one with the greater id is on top, whatever their order.
    auto first = timedClip(0, 2), second = timedClip(0, 2);
    // The ids are random, so the winner is worked out here. Building both orders rules out a
    // choice made by position in the list.
    const Uuid top = std::max(first.clipID, second.clipID);
    EXPECT_EQ(spansOf(build({track({first, second})})), (std::vector<Span>{{0, 2, {top}}}));
    EXPECT_EQ(spansOf(build({track({second, first})})), (std::vector<Span>{{0, 2, {top}}}));
    // Overlapping sound: the later clip's volume from its start, the earlier one's again after it.
    auto quiet = timedClip(0, 6, 0.25f), loud = timedClip(2, 2, 1.0f);
    const auto mix = build({}, {track({quiet, loud})}).audioMix;
    // One audio track went in, so the first entry is its volume curve. The times read below fall
    // in the middle of its three parts: 0 to 2, 2 to 4 and 4 to 6 s.
    const auto& volumes = mix->trackVolumes.begin()->second;
    EXPECT_EQ(volumes.volumeAt(MediaTime(1, 1)), 0.25f);
    EXPECT_EQ(volumes.volumeAt(MediaTime(3, 1)), 1.0f);
    EXPECT_EQ(volumes.volumeAt(MediaTime(5, 1)), 0.25f);
}

TEST(CompositionBuilder, LayersCarryTheClipsLook) {
    auto top = timedClip(0, 1);
    top.opacity = 0.25;
    top.blendMode = CoreMediaPlus::BlendMode::difference;
    // An empty stack is enough, since the check below compares the pointers and not the effects.
    top.effectStack = std::make_shared<EffectsEngine::EffectStack>();
    const auto result = build({track({timedClip(0, 1)}), track({top})});
    const auto& instruction = dynamic_cast<const CompositorInstruction&>(*result.videoComposition->instructions.at(0));
    // Layer 1 comes from the second track, which lies above the plain clip of the first.
    const LayerInstruction& layer = instruction.layerInstructions().at(1);
    EXPECT_EQ(layer.opacity, 0.25);
    EXPECT_EQ(layer.blendMode, CoreMediaPlus::BlendMode::difference);
    EXPECT_EQ(layer.effectStack, top.effectStack) << "the live stack, not a copy";
    EXPECT_TRUE(CompositorInstruction::enablePostProcessing);
    EXPECT_TRUE(CompositorInstruction::containsTweening);
    EXPECT_EQ(CompositorInstruction::passthroughTrackID, 0);
    EXPECT_TRUE(instruction.transitions().empty());
}

TEST(CompositionBuilder, AudioMixFollowsClipAndTrackSettings) {
    auto plain = track({timedClip(0, 1, 0.5f), timedClip(1, 1, 1.0f)});
    plain.volume = 0.5f;
    plain.pan = -0.5f;
    // A muted audio track keeps its place in the composition and gets volume 0, while a muted
    // video track loses its layers. That is why two ids are expected below.
    auto muted = track({timedClip(0, 2)});
    muted.isMuted = true;
    const auto result = build({}, {plain, muted});
    ASSERT_NE(result.audioMix, nullptr);
    const auto& mix = *result.audioMix;
    const auto ids = result.composition->tracks(Platform::Media::MediaKind::audio);
    ASSERT_EQ(ids.size(), 2u);
    // 0.5 s falls in the first clip and 1.5 s in the second, so the two reads show the clip volume
    // changing under a constant track volume.
    EXPECT_FLOAT_EQ(mix.volumeAt(ids[0]->id, MediaTime(1, 2)), 0.25f) << "clip 0.5 × track 0.5";
    EXPECT_FLOAT_EQ(mix.volumeAt(ids[0]->id, MediaTime(3, 2)), 0.5f) << "clip 1.0 × track 0.5";
    EXPECT_FLOAT_EQ(mix.panOf(ids[0]->id), -0.5f);
    EXPECT_FLOAT_EQ(mix.volumeAt(ids[1]->id, MediaTime(1, 2)), 0.0f) << "muted";

    // One soloed track silences the others even though they are not muted themselves.
    auto soloed = track({timedClip(0, 1)});
    soloed.isSolo = true;
    const auto soloResult = build({}, {track({timedClip(0, 1)}), soloed});
    const auto soloIDs = soloResult.composition->tracks(Platform::Media::MediaKind::audio);
    EXPECT_FLOAT_EQ(soloResult.audioMix->volumeAt(soloIDs[0]->id, MediaTime(1, 2)), 0.0f) << "not soloed";
    EXPECT_FLOAT_EQ(soloResult.audioMix->volumeAt(soloIDs[1]->id, MediaTime(1, 2)), 1.0f) << "soloed";
}

TEST(CompositionBuilder, TransitionWithoutMediaInTheOverlapIsACut) {
    // The clips meet at 2 s and have no media, so neither has frames beyond the cut for an
    // overlap. The spans must stay as they would be without the transition.
    const auto a = timedClip(0, 2), b = timedClip(2, 2);
    auto withTransition = track({a, b});
    withTransition.transitions.emplace_back(Uuid::random(), EffectsEngine::TransitionType::crossDissolve(),
                                            Rational(1, 1), a.clipID, b.clipID);
    const auto result = build({withTransition});
    EXPECT_EQ(spansOf(result), (std::vector<Span>{{0, 2, {a.clipID}}, {2, 4, {b.clipID}}}));
    EXPECT_EQ(result.composition->tracks(Platform::Media::MediaKind::video).size(), 1u) << "no handle track";
}

}  // namespace
}  // namespace RenderEngine
