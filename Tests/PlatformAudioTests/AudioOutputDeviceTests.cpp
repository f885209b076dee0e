// Choosing the sound output: ALSA's default output unless JACK is asked for, looked for off the caller's path,
// and silence with a reason in the log when there is none.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Audio/Internal/AudioSink.h"
#include "Platform/Core/Log.h"

namespace {

using Platform::Audio::AudioOutput;
using Platform::Audio::AudioOutputOptions;
using Platform::Audio::AudioSinkKind;

// Starting PortAudio probes every host API it was built with; JACK's probe starts threads in libjack even when
// no JACK server runs, and one of them crashed editors at start-up. The default output never starts it.
TEST(AudioOutputDevice, TheDefaultOutputNeverStartsPortAudio) {
    const Platform::Core::Log::Capture log;
    AudioOutput output;
    output.waitForDevice();
    EXPECT_FALSE(Platform::Audio::Internal::portAudioStarted());
    const auto lines = log.lines();
    const auto silent = std::ranges::count_if(
        lines, [](const std::string& line) { return line.starts_with("[Audio] No sound output ("); });
    if (output.sinkKind() == AudioSinkKind::null) {
        // A machine without a sound card or sound server (CI): silence, said once, with ALSA's reason.
        EXPECT_EQ(silent, 1) << "log lines: " << lines.size();
        EXPECT_TRUE(output.silenceReason().starts_with("No sound output (ALSA's default output"))
            << output.silenceReason();
        EXPECT_TRUE(output.silenceReason().ends_with("): playing silently.")) << output.silenceReason();
    } else {
        EXPECT_EQ(silent, 0);
        EXPECT_EQ(output.silenceReason(), "");
    }
}

// The output keeps time on its null sink while the device is looked for, and its clock runs on when playback
// moves onto the device.
TEST(AudioOutputDevice, PlaysFromTheStartWhileTheDeviceIsLookedFor) {
    AudioOutput output;
    output.start();
    while (output.clock().framesRendered() < output.format().sampleRate / 10) std::this_thread::yield();
    const auto before = output.clock().framesRendered();
    output.waitForDevice();
    while (output.clock().framesRendered() <= before) std::this_thread::yield();
    output.stop();
    EXPECT_FALSE(Platform::Audio::Internal::portAudioStarted());
}

TEST(AudioOutputDevice, TheNullSinkLooksForNoDevice) {
    AudioOutputOptions options;
    options.device = AudioOutputOptions::Device::nullSink;
    AudioOutput output(options);
    output.waitForDevice();
    EXPECT_EQ(output.sinkKind(), AudioSinkKind::null);
    EXPECT_EQ(output.silenceReason(), "");
}

}  // namespace
