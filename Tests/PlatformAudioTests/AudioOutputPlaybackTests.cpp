#include "Platform/Audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "TestSources.h"

using namespace Platform::Audio;
using AudioTestSupport::CountingSource;
using AudioTestSupport::nullOutput;
using namespace std::chrono_literals;

namespace {

using SteadyClock = std::chrono::steady_clock;

// Spins (with short sleeps) until `done` holds; false after `timeout`.
template <class Predicate>
bool waitFor(Predicate done, SteadyClock::duration timeout = 10s) {
    const auto deadline = SteadyClock::now() + timeout;
    while (!done()) {
        if (SteadyClock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

}  // namespace

TEST(AudioOutputPlayback, HeadlessPlaybackKeepsRealTime) {
    // The null sink (what a machine without a sound card or sound server plays on) must pace itself instead of
    // pulling as fast as it can. Half a second of audio takes about half a second. The sink is the test's own: a
    // desktop's sound server, starved of time on a busy machine, keeps no such pace.
    AudioOutput output(nullOutput(512));
    EXPECT_EQ(output.deviceName(), "Null output");

    auto source = std::make_shared<CountingSource>();
    output.addSource(source);
    const std::int64_t halfSecond = output.format().sampleRate / 2;
    const auto started = SteadyClock::now();
    output.start();
    ASSERT_TRUE(waitFor([&] { return source->frames.load() >= halfSecond; }));
    const auto elapsed = SteadyClock::now() - started;
    output.stop();

    EXPECT_GE(elapsed, 400ms) << "the output pulled faster than real time";
    EXPECT_LE(elapsed, 5s);
    EXPECT_GE(output.clock().framesRendered(), halfSecond);
    EXPECT_EQ(source->gaps.load(), 0) << "each block starts where the previous one ended on the clock";
}

TEST(AudioOutputPlayback, TheClockNeverGoesBackAndHoldsWhenStopped) {
    AudioOutput output(nullOutput(480));
    output.start();
    std::int64_t previous = output.clock().currentFrame();
    const auto until = SteadyClock::now() + 150ms;
    while (SteadyClock::now() < until) {
        const auto frame = output.clock().currentFrame();
        ASSERT_GE(frame, previous);
        ASSERT_LE(frame, output.clock().framesRendered());
        previous = frame;
    }
    EXPECT_GT(previous, 0);
    output.stop();

    const auto held = output.clock().currentFrame();
    EXPECT_EQ(held, output.clock().framesRendered());
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(output.clock().currentFrame(), held);

    // A restart continues from where the clock stood.
    output.start();
    ASSERT_TRUE(waitFor([&] { return output.clock().currentFrame() > held; }));
    output.stop();
}

TEST(AudioOutputPlayback, SourcesAddedAndRemovedWhileRenderingAreSafe) {
    // Each source writes into state it does not own; the test frees that state right after removing the
    // source, so a render call after removal (or a racing one) shows up under the sanitizers, and the
    // call count is checked to stand still once `removeSource` has returned.
    struct BorrowingSource final : AudioSource {
        explicit BorrowingSource(std::vector<float>* sink) : state(sink) {}
        void render(std::span<float> destination, const AudioFormat&, std::int64_t) noexcept override {
            (*state)[0] += 1.0f;
            destination[0] = (*state)[0];
            calls.fetch_add(1);
        }
        std::vector<float>* state;
        std::atomic<int> calls{0};
    };

    AudioOutput output(nullOutput(32));
    auto background = std::make_shared<CountingSource>();
    output.addSource(background);
    output.start();
    for (int round = 0; round < 40; ++round) {
        auto state = std::make_unique<std::vector<float>>(8, 0.0f);
        auto source = std::make_shared<BorrowingSource>(state.get());
        const auto id = output.addSource(source);
        ASSERT_TRUE(waitFor([&] { return source->calls.load() > 0; })) << "round " << round;
        ASSERT_TRUE(output.removeSource(id));
        const int callsAtRemoval = source->calls.load();
        state.reset();
        const auto backgroundCalls = background->calls.load();
        ASSERT_TRUE(waitFor([&] { return background->calls.load() > backgroundCalls + 1; }));
        ASSERT_EQ(source->calls.load(), callsAtRemoval) << "round " << round;
    }
    output.stop();
    EXPECT_EQ(output.sourceCount(), 1u);
}
