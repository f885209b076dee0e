/*
 * Drives the audio and effects facades on a live engine and checks what reaches the mixer. Most
 * mixer tests insert a track through the live timeline, let the loop settle, and put a constant
 * signal on that track's player node. The result is then read either from an offline render with
 * the device stopped or from meter handlers that run while the test pumps the loop. Because the
 * signal is constant, each expected peak is a plain product of source level and gain. Effect
 * chains are edited through their own facade and matter to the mixer only once handed over, and
 * the relay test needs no engine at all.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "AudioEngine/AudioMixer.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Facades/TrackMeterRelay.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Audio/AudioSource.h"
#include "TimelineKit/TimelineModel.h"

namespace {

using namespace OrvantaAPI;
using namespace std::chrono_literals;
using AudioEngine::AudioEffectPreset;
using AudioEngine::AudioEffectType;
using Platform::Core::Uuid;

/// The same value on every sample of every channel.
class ConstantSource final : public Platform::Audio::AudioSource {
public:
    explicit ConstantSource(float value) : value_(value) {}
    void render(std::span<float> destination, const Platform::Audio::AudioFormat&, std::int64_t) noexcept override {
        // Ignores format and position, so the source never runs out and the level does not depend
        // on where playback starts.
        std::ranges::fill(destination, value_);
    }

private:
    float value_;
};

// Steps by two from `channel`, so the samples must be interleaved stereo and `channel` 0 or 1. For
// {0.1, -0.5, 0.3, 0.2}, channel 0 gives 0.3 and channel 1 gives 0.5, since the sign is dropped.
// An empty span gives 0.
float peak(std::span<const float> interleaved, int channel) {
    float result = 0;
    for (std::size_t i = static_cast<std::size_t>(channel); i < interleaved.size(); i += 2)
        result = std::max(result, std::fabs(interleaved[i]));
    return result;
}

class AudioAPITests : public OrvantaAPITesting::FacadeTest {
protected:
    AudioAPI& audio() { return engine->audio(); }
    AudioEffectsAPI& audioEffects() { return engine->audioEffects(); }

    // Inserts at index 0 each time, so with several tracks the position says nothing lasting:
    // tests keep the returned id.
    Uuid addAudioTrack() {
        const auto id = OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, CoreMediaPlus::TrackType::audio);
        EXPECT_TRUE(id);
        // The mixer follows the timeline through work on the loop. Without this run, a test could
        // ask for the track's player node before it is there.
        loop.runUntilIdle();
        return *id;
    }
    // Null when the timeline has no audio track with this id.
    std::shared_ptr<TimelineKit::AudioTrackModel> audioTrack(const Uuid& id) {
        for (const auto& track : OrvantaAPI::liveTimeline(*engine).audioTracks())
            if (track->id() == id) return track;
        return nullptr;
    }
    /// Stops the device and renders the mix offline with a 0.5 constant on `trackID`: left and right peaks
    /// once any gain ramp has settled.
    std::pair<float, float> renderWithConstantOn(const Uuid& trackID) {
        audio().stopEngine();
        const auto player = engine->audioMixer().playerNode(trackID);
        EXPECT_TRUE(player);
        player->setSource(std::make_shared<ConstantSource>(0.5f));
        player->play();
        const auto mix = engine->audioMixer().graph().renderOffline(8192);
        // The offset counts samples, not frames: 4096 frames of two channels are 8192 floats. The
        // first half of the render, where gains may still be moving, is left out of the peaks.
        const auto settled = std::span<const float>(mix).subspan(2 * 4096);
        return {peak(settled, 0), peak(settled, 1)};
    }
};

TEST_F(AudioAPITests, TrackVolumeAndPanReachTheMixer) {
    const Uuid track = addAudioTrack();
    ASSERT_TRUE(engine->mixerTrackIDs().contains(track));
    audio().setVolume(0.5f, track);
    audio().setPan(-1.0f, track);
    // The setting is the track's own, so the mixer sync keeps it.
    EXPECT_EQ(audioTrack(track)->volume(), 0.5);
    EXPECT_EQ(audioTrack(track)->pan(), -1.0);

    const auto [left, right] = renderWithConstantOn(track);
    // 0.5 from the source times volume 0.5 is 0.25. Panned hard left, that side keeps its full
    // level and the right side gets nothing.
    EXPECT_NEAR(left, 0.25f, 1e-4);
    EXPECT_LT(right, 1e-4);
}

TEST_F(AudioAPITests, AMutedTrackStaysSilentWhateverTheVolume) {
    const Uuid track = addAudioTrack();
    audioTrack(track)->setMuted(true);
    // Set after the mute, so that a later volume change is shown not to bring the track back:
    // unmuted, 0.5 times 2.0 would be far above the 1e-4 bound.
    audio().setVolume(2.0f, track);
    const auto [left, right] = renderWithConstantOn(track);
    EXPECT_LT(left, 1e-4);
    EXPECT_LT(right, 1e-4);
}

// Each track's meter reads that track after its fader, delivered by track on the main executor; a track
// with nothing to play reads silence whatever its fader says.
TEST_F(AudioAPITests, TrackMetersArriveByTrackOnTheMainExecutor) {
    const Uuid loud = addAudioTrack();
    const Uuid quiet = addAudioTrack();
    const Uuid silent = addAudioTrack();
    // `silent` gets no source on purpose; its volume of 2.0 below then has only zeros to multiply.
    for (const auto& id : {loud, quiet}) {
        const auto player = engine->audioMixer().playerNode(id);
        player->setSource(std::make_shared<ConstantSource>(0.5f));
        player->play();
    }
    audio().setVolume(0.5f, quiet);
    audio().setVolume(2.0f, silent);

    std::map<Uuid, float> lastLeft;
    bool onMain = true;
    const auto subscription = audio().installTrackMeteringTaps(1024, [&](const Uuid& id, float left, float) {
        // Once false it stays false, so a single delivery on another thread fails the test however
        // many good ones follow.
        onMain = onMain && loop.isCurrent();
        lastLeft[id] = left;
    });
    EXPECT_EQ(audio().trackMeteringSubscriberCount(), 1u);
    // The thresholds sit just under the settled levels of 0.5 and 0.25, so the wait outlasts the
    // start of playback and the fader's ramp. The 20 s only bound a failing run.
    ASSERT_TRUE(loop.runUntil([&] { return lastLeft[loud] > 0.49f && lastLeft[quiet] > 0.24f; }, 20s));
    EXPECT_TRUE(onMain);
    EXPECT_NEAR(lastLeft[quiet], 0.25f, 1e-4);
    EXPECT_EQ(lastLeft[silent], 0.0f);

    audio().removeTrackMeteringTaps(subscription);
    EXPECT_EQ(engine->audioMixer().trackMeteringTapCount(), 0u) << "the last subscription takes the taps";
    loop.runUntilIdle();
    // The run before this drains deliveries posted before the removal. Clearing also drops entries
    // that the `[]` lookups above may have made, so anything found after the second run would come
    // from a handler call.
    lastLeft.clear();
    loop.runUntilIdle();
    EXPECT_TRUE(lastLeft.empty());
}

// Blocks measured while the main executor is busy: each track's delivery carries the loudest of them, like the main
// meter's, not the newest; a track not measured since reads its last peak again.
TEST(TrackMeterRelayTest, EachTrackDeliversItsLoudestPeakSinceTheLastDelivery) {
    // Stands for a busy main executor: posted jobs wait until the test calls `runAll`, which lets
    // several measurements pile up before one delivery.
    struct HeldJobs final : Platform::Core::Executor {
        void post(Job job) override { jobs.push_back(std::move(job)); }
        bool isCurrent() const override { return true; }
        void runAll() {
            // The list is moved out first, so a job that posts another appends to `jobs` without
            // disturbing the loop; the new job waits for the next `runAll`.
            auto now = std::move(jobs);
            jobs.clear();
            for (auto& job : now) job();
        }
        std::vector<Job> jobs;
    } main;
    const auto relay = std::make_shared<OrvantaAPI::TrackMeterRelay>(main);
    const Uuid a = Uuid::random(), b = Uuid::random();
    const auto meterA = relay->meterOf(a);
    const auto meterB = relay->meterOf(b);
    std::map<Uuid, std::pair<float, float>> delivered;
    relay->subscribe(1, [&](const Uuid& id, float left, float right) { delivered[id] = {left, right}; });
    // Peaks are kept per channel, not per block: A's left 0.9 comes from its first block and its
    // right 0.7 from the second, giving a pair that no single block had.
    meterA(0.9f, 0.2f);
    meterA(0.1f, 0.7f);
    meterB(0.3f, 0.3f);
    meterA(0.05f, 0.05f);
    // Four measurements on two tracks post one job; later ones only raise the peaks it will read.
    EXPECT_EQ(main.jobs.size(), 1u) << "one delivery on its way";
    main.runAll();
    EXPECT_EQ(delivered[a], std::make_pair(0.9f, 0.7f));
    EXPECT_EQ(delivered[b], std::make_pair(0.3f, 0.3f));
    // Quieter than the 0.9 and 0.7 already delivered, so it shows up only if delivery ended the
    // earlier maximum.
    meterA(0.2f, 0.1f);
    main.runAll();
    EXPECT_EQ(delivered[a], std::make_pair(0.2f, 0.1f)) << "the next delivery starts again";
    EXPECT_EQ(delivered[b], std::make_pair(0.3f, 0.3f)) << "not measured since: its last peak";
}

TEST_F(AudioAPITests, MeterLevelsArriveOnTheMainExecutor) {
    const Uuid track = addAudioTrack();
    const auto player = engine->audioMixer().playerNode(track);
    player->setSource(std::make_shared<ConstantSource>(0.5f));
    player->play();
    // The meter is fed by the running device here, not by an offline render, so a stopped engine
    // would leave the wait below to time out.
    ASSERT_TRUE(audio().isEngineRunning());

    int deliveries = 0;
    bool onMain = true;
    float lastLeft = 0;
    audio().installMeteringTap(1024, [&](float left, float) {
        ++deliveries;
        onMain = onMain && loop.isCurrent();
        lastLeft = left;
    });
    ASSERT_TRUE(loop.runUntil([&] { return deliveries >= 3 && lastLeft > 0.2f; }, 20s));
    EXPECT_TRUE(onMain);

    audio().removeMeteringTap();
    // Counted right after the removal and before the loop runs again, so a delivery that was
    // already posted must be dropped too, not just later ones.
    const int after = deliveries;
    loop.runUntilIdle();
    EXPECT_EQ(deliveries, after);
}

TEST_F(AudioAPITests, EverySubscriberMetersAndTheLastToLeaveRemovesTheTap) {
    const Uuid track = addAudioTrack();
    const auto player = engine->audioMixer().playerNode(track);
    player->setSource(std::make_shared<ConstantSource>(0.5f));
    player->play();

    int first = 0, second = 0;
    // The two subscriptions ask for different buffer sizes, and both must still be served.
    const auto one = audio().installMeteringTap(1024, [&](float, float) { ++first; });
    const auto two = audio().installMeteringTap(512, [&](float, float) { ++second; });
    EXPECT_NE(one, two);
    EXPECT_EQ(audio().meteringSubscriberCount(), 2u);
    ASSERT_TRUE(loop.runUntil([&] { return first >= 2 && second >= 2; }, 20s));

    // The first leaving keeps the tap for the second.
    audio().removeMeteringTap(one);
    // Waiting for two more calls of `second` shows that metering went on, which gives the
    // unchanged `first` its meaning.
    const int firstAfter = first, secondAfter = second;
    ASSERT_TRUE(loop.runUntil([&] { return second >= secondAfter + 2; }, 20s));
    EXPECT_EQ(first, firstAfter);

    // A handler that ends its own subscription is not called again.
    audio().removeMeteringTap(two);
    EXPECT_EQ(audio().meteringSubscriberCount(), 0u);
    int self = 0;
    // Declared before the install because the handler captures it by reference. Handlers run only
    // while the test pumps the loop, so the id is assigned by the time the handler passes it on.
    AudioAPI::MeteringSubscription own = 0;
    own = audio().installMeteringTap(1024, [&](float, float) {
        ++self;
        audio().removeMeteringTap(own);
    });
    ASSERT_TRUE(loop.runUntil([&] { return self == 1; }, 20s));
    // The device keeps rendering meanwhile, so a subscription that survived its own removal would
    // have time to be called again.
    loop.runFor(100ms);
    EXPECT_EQ(self, 1);
    // The tap is gone from the mixer: it takes a new one.
    EXPECT_NO_THROW(engine->audioMixer().installMeteringTap(1024, [](float, float) {}));
    // This tap was installed on the mixer directly, not through the facade, so it is removed there
    // as well.
    engine->audioMixer().removeMeteringTap();
}

TEST_F(AudioAPITests, APresetGivesItsValuesAndReachesTheMixerWhenHandedOver) {
    const Uuid track = addAudioTrack();
    const Uuid reverb = audioEffects().applyPreset(track, AudioEffectPreset::roomReverb());
    const auto effects = audioEffects().effects(track);
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects.front()->id(), reverb);
    EXPECT_EQ(effects.front()->name(), "Room Reverb");
    EXPECT_TRUE(effects.front()->isEnabled());
    EXPECT_EQ(effects.front()->effectType().kind(), AudioEffectType::Kind::reverb);
    EXPECT_EQ(audioEffects().effectParameters(track, reverb),
              (AudioEngine::AudioEffectParameters{{"wetDryMix", 20.0f}}));

    // The facade's chains are its own until handed to the mixer.
    EXPECT_FALSE(audio().effectChain(track));
    audio().setEffectChain(audioEffects().chain(track), track);
    EXPECT_EQ(audio().effectChain(track), audioEffects().chain(track));
    EXPECT_EQ(engine->audioMixer().attachedEffectNodes(track).size(), 1u);

    // Every preset gives its own values over its kind's defaults.
    for (const auto& preset : audioEffects().availablePresets()) {
        SCOPED_TRACE(preset.name);
        // Each preset is added to the same chain, so its values are looked up by the returned id,
        // not by position.
        const Uuid id = audioEffects().applyPreset(track, preset);
        const auto values = audioEffects().effectParameters(track, id);
        ASSERT_TRUE(values);
        // Compares just the values the preset names; parameters left at the kind's defaults are
        // not checked.
        for (const auto& [name, value] : preset.parameters) EXPECT_EQ(values->at(name), value) << name;
    }
}

TEST_F(AudioAPITests, ChainsAreMadeOnFirstUse) {
    // No timeline track has this id: the effects facade keys its chains by id alone.
    const Uuid track = Uuid::random();
    // Even this read makes the chain, as the next check shows.
    EXPECT_TRUE(audioEffects().effects(track).empty());
    EXPECT_TRUE(audioEffects().hasChain(track));
    audioEffects().removeChain(track);
    EXPECT_FALSE(audioEffects().hasChain(track));

    EXPECT_FALSE(audioEffects().addBuiltInEffect(track, "no.such.effect"));
    // A refused name must not leave an empty chain behind, unlike the read above.
    EXPECT_FALSE(audioEffects().hasChain(track));

    const Uuid eq = audioEffects().addEffect(track, "EQ", AudioEffectType::eq());
    const Uuid reverb = audioEffects().addEffect(track, "Reverb", AudioEffectType::reverb());
    EXPECT_NE(eq, reverb);
    // The parameters are there without any being set: adding an effect fills in its kind's
    // defaults.
    EXPECT_EQ(audioEffects().effectParameters(track, eq)->size(), 7u);
    EXPECT_EQ(audioEffects().effectParameters(track, reverb)->size(), 1u);

    // The result is a refusal text, so false means that nothing was refused. An unknown effect id
    // therefore looks the same as a value that was taken.
    EXPECT_FALSE(audioEffects().setEffectParameter(track, Uuid::random(), "wetDryMix", 99));  // no such effect
    EXPECT_FALSE(audioEffects().setEffectParameter(track, reverb, "wetDryMix", 55));
    EXPECT_EQ(audioEffects().effectParameters(track, reverb)->at("wetDryMix"), 55.0f);

    // 2 is one past the last index and puts the effect at the end: [eq, reverb] becomes [reverb,
    // eq].
    audioEffects().moveEffect(track, 0, 2);
    EXPECT_EQ(audioEffects().effects(track).front()->id(), reverb);
    audioEffects().toggleEffect(track, eq);
    EXPECT_FALSE(audioEffects().effects(track).back()->isEnabled());
    audioEffects().removeEffect(track, eq);
    EXPECT_EQ(audioEffects().effects(track).size(), 1u);
    EXPECT_FALSE(audioEffects().builtInAudioEffects().empty());
}

// A value beyond the catalogue's range is refused with the parameter and its range named, and changes nothing;
// the bounds themselves and names the kind does not declare are taken.
TEST_F(AudioAPITests, AudioEffectValuesOutsideTheirRangeAreRefused) {
    const Uuid track = Uuid::random();
    const Uuid delay = audioEffects().addEffect(track, "Delay", AudioEffectType::delay());
    const Uuid eq = audioEffects().addEffect(track, "EQ", AudioEffectType::eq());

    struct Case {
        Uuid effect;
        const char* parameter;
        float value;
        const char* refusal;  ///< the expected text, or null when the value is taken
    };
    // Refusals are given as opening text and may stop early. NaN has a row of its own because
    // every ordered comparison with it is false, so a test for "below minimum or above maximum"
    // would let it through.
    const Case cases[] = {
        {delay, "delayTime", 1e9f, "Parameter \"delayTime\" of Delay must lie within 0...2, got 1e+09"},
        {delay, "delayTime", -0.5f, "Parameter \"delayTime\" of Delay must lie within 0...2, got -0.5"},
        {delay, "feedback", std::numeric_limits<float>::quiet_NaN(), "Parameter \"feedback\" of Delay must lie"},
        {eq, "highFrequency", 30000, "Parameter \"highFrequency\" of Parametric EQ must lie within 2000...20000"},
        {eq, "lowGain", std::numeric_limits<float>::infinity(), "Parameter \"lowGain\" of Parametric EQ"},
        {delay, "delayTime", 2, nullptr},
        {delay, "feedback", -100, nullptr},
        {eq, "highFrequency", 2000, nullptr},
        {eq, "unknownKnob", 1e9f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.parameter) + " = " + std::to_string(c.value));
        // Taken anew for each case, since the accepted rows change the stored values.
        const auto before = audioEffects().effectParameters(track, c.effect);
        const auto refusal = audioEffects().setEffectParameter(track, c.effect, c.parameter, c.value);
        if (!c.refusal) {
            EXPECT_FALSE(refusal);
            EXPECT_EQ(audioEffects().effectParameters(track, c.effect)->at(c.parameter), c.value);
            continue;
        }
        ASSERT_TRUE(refusal);
        // `rfind` with position 0 can match only at the start, which makes this a starts-with
        // check.
        EXPECT_EQ(refusal->rfind(c.refusal, 0), 0u) << *refusal;
        // The whole map is compared, so a refusal may not touch other parameters either.
        EXPECT_EQ(audioEffects().effectParameters(track, c.effect), before);
    }

    // A kind of its own declares no ranges.
    const Uuid custom =
        audioEffects().addEffect(track, "Custom", AudioEffectType::custom(AudioEngine::AudioComponentDescription{}));
    // The same name and value that the delay refuses above.
    EXPECT_FALSE(audioEffects().setEffectParameter(track, custom, "delayTime", 1e9f));
}

}  // namespace
