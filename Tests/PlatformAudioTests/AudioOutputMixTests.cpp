/*
 * Checks how an AudioOutput mixes its sources, keeps its clock and refuses misuse. The render pass
 * runs through pullOffline on the test's own thread, so results are exact and need no sound
 * device. Adding a source returns the id that later removes it, and pulls advance the clock by the
 * frames they render. Offline pulling and playback exclude each other: between start and stop,
 * pullOffline throws.
 */
#include "Platform/Audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "TestSources.h"

using namespace Platform::Audio;
using AudioTestSupport::CountingSource;
using AudioTestSupport::nullOutput;
using AudioTestSupport::toneSample;
using AudioTestSupport::ToneSource;

TEST(AudioOutputMix, AnOutputWithoutSourcesRendersSilence) {
    AudioOutput output(nullOutput());
    // Filled with 0.7 so that zeros prove the output writes silence even when it has nothing to
    // mix.
    std::vector<float> buffer(1024, 0.7f);
    output.pullOffline(buffer);
    for (float sample : buffer) ASSERT_EQ(sample, 0.0f);
}

TEST(AudioOutputMix, TheMixIsTheSumOfTheSourcesOnEveryChannel) {
    // 2000 frames pulled at once with 256-frame buffers: the sources are called in pieces and their
    // tones must still line up sample for sample.
    const AudioFormat format{44100, 2};
    AudioOutput output(nullOutput(256, format));
    output.addSource(std::make_shared<ToneSource>(440.0, 0.25f));
    output.addSource(std::make_shared<ToneSource>(660.0, 0.5f));
    EXPECT_EQ(output.sourceCount(), 2u);

    // 2000 frames of stereo need 4000 floats. 2000 is not a multiple of 256 (7 · 256 = 1792,
    // leaving 208), so uneven pieces are covered too.
    std::vector<float> buffer(format.sampleCount(2000));
    output.pullOffline(buffer);
    for (std::int64_t frame = 0; frame < 2000; ++frame) {
        // The amplitudes add up to at most 0.75, so the plain sum stays within full scale.
        const float expected = toneSample(440.0, 0.25f, frame, 44100) + toneSample(660.0, 0.5f, frame, 44100);
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_FLOAT_EQ(buffer[static_cast<std::size_t>(frame * 2 + channel)], expected) << "frame " << frame;
    }
}

TEST(AudioOutputMix, ARemovedSourceLeavesTheMix) {
    AudioOutput output(nullOutput(128, {48000, 1}));
    const auto kept = output.addSource(std::make_shared<ToneSource>(1000.0, 0.5f));
    const auto removed = output.addSource(std::make_shared<ToneSource>(250.0, 0.5f));
    EXPECT_TRUE(output.removeSource(removed));
    // An id works once; a used or unknown id returns false and does not throw.
    EXPECT_FALSE(output.removeSource(removed));
    EXPECT_FALSE(output.removeSource(kept + removed + 100));

    std::vector<float> buffer(480);
    output.pullOffline(buffer);
    for (std::size_t frame = 0; frame < buffer.size(); ++frame)
        ASSERT_FLOAT_EQ(buffer[frame], toneSample(1000.0, 0.5f, static_cast<std::int64_t>(frame), 48000));
}

TEST(AudioOutputMix, OfflinePullsAdvanceAndHoldTheClock) {
    AudioOutput output(nullOutput(256, {48000, 2}));
    std::vector<float> buffer(AudioFormat{48000, 2}.sampleCount(4800));
    output.pullOffline(buffer);
    output.pullOffline(buffer);
    // Each pull holds 4800 frames in 9600 floats, and the clock counts frames: two pulls make
    // 9600, or 0.2 seconds at 48000.
    EXPECT_EQ(output.clock().framesRendered(), 9600);
    EXPECT_EQ(output.clock().time(), Platform::Core::MediaTime(9600, 48000));
}

TEST(AudioOutputMix, RefusesMisuse) {
    AudioOutput output(nullOutput());
    EXPECT_THROW(output.addSource(nullptr), std::invalid_argument);
    EXPECT_THROW(AudioOutput(nullOutput(0)), std::invalid_argument);
    EXPECT_THROW(AudioOutput(nullOutput(256, {0, 2})), std::invalid_argument);

    output.start();
    std::vector<float> buffer(512);
    EXPECT_THROW(output.pullOffline(buffer), std::logic_error);
    output.stop();
    // The refusal lasts only while the output runs; after stop the same buffer can be pulled.
    EXPECT_NO_THROW(output.pullOffline(buffer));
}

TEST(AudioOutputMix, ASourceCannotRemoveItselfFromInsideTheRenderPass) {
    // Removing waits for the render pass to end, so from inside the pass it must refuse, not hang.
    struct SelfRemovingSource final : AudioSource {
        AudioOutput* output = nullptr;
        AudioOutput::SourceId id = 0;
        bool refused = false;
        void render(std::span<float>, const AudioFormat&, std::int64_t) noexcept override {
            // The exception has to be caught here: render is noexcept, so letting it escape would
            // end the program.
            try {
                output->removeSource(id);
            } catch (const std::logic_error&) {
                refused = true;
            }
        }
    };
    AudioOutput output(nullOutput());
    auto source = std::make_shared<SelfRemovingSource>();
    source->output = &output;
    // The id exists only after addSource returns, so it is filled in afterwards. That works
    // because nothing renders before pullOffline; on a running output the source could be called
    // with the id still unset.
    source->id = output.addSource(source);
    std::vector<float> buffer(512);
    output.pullOffline(buffer);
    EXPECT_TRUE(source->refused);
    // A refused removal changes nothing: the source is still in the mix.
    EXPECT_EQ(output.sourceCount(), 1u);
}
