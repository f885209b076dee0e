// The waveform facade on real files: a second request answers from the cache, requests that arrive
// during a generation wait for it instead of decoding again, failures are not kept, and generating the
// overview of a one-hour stereo file keeps the process's memory bounded by the overview's size; a cancelled
// request stops its decode without failing the requests that waited on it.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <string>
#include <thread>

#include "OrvantaAPI/Facades/WaveformAPI.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using OrvantaAPI::WaveformAPI;
using Platform::Core::syncWait;

// A field of /proc/self/status in kibibytes ("VmRSS", "VmHWM"); -1 when absent.
long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Resets the peak resident size to the current one; false where the kernel does not allow it.
bool resetPeakResidentSize() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer freed blocks stay resident in its quarantine, so the resident size says nothing
// of what the decoder holds: the sanitizer's allocation hooks count the live heap instead, and its peak.
// The sanitizer runtime's allocator interface (g++ ships the runtime without its header).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onAllocation)(const volatile void*, std::size_t),
                                              void (*onRelease)(const volatile void*));
std::size_t __sanitizer_get_allocated_size(const volatile void* block);
}

namespace LiveHeap {
std::atomic<long long> bytes{0};
std::atomic<long long> peak{0};
void onAllocation(const volatile void*, std::size_t size) {
    const long long now = bytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long seen = peak.load();
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
}
void onRelease(const volatile void* block) {
    bytes.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(block)));
}
// Starts counting from zero (the hooks stay installed: the sanitizer cannot remove them).
void start() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onAllocation, onRelease) != 0;
    EXPECT_TRUE(installed);
    bytes = 0;
    peak = 0;
}
}  // namespace LiveHeap
#endif

TEST(WaveformAPITest, ASecondRequestIsAnsweredFromTheCacheAndFailuresAreNotKept) {
    TestSupport::TempDir folder("orvanta-waveform-api");
    const auto tone = TestSupport::makeToneAudio(folder / "tone.wav", {.seconds = 1.0});
    WaveformAPI waveforms;
    const auto first = syncWait(waveforms.generateWaveform(tone, 100));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->samples.at(0).size(), 100u);
    EXPECT_EQ(syncWait(waveforms.generateWaveform(tone, 100)), first);
    EXPECT_EQ(waveforms.generationCount(), 1);
    syncWait(waveforms.generateWaveform(tone, 50));
    EXPECT_EQ(waveforms.generationCount(), 2) << "another resolution is another overview";
    waveforms.invalidateWaveform(tone);
    syncWait(waveforms.generateWaveform(tone, 100));
    EXPECT_EQ(waveforms.generationCount(), 3);

    const auto mute = TestSupport::makeIndexedVideo(folder / "mute.mp4", {.seconds = 0.2});
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_THROW(syncWait(waveforms.generateWaveform(mute, 100)), AudioEngine::WaveformError);
    EXPECT_EQ(waveforms.generationCount(), 5);
    EXPECT_EQ(waveforms.cachedWaveform(mute, 100), nullptr);
    EXPECT_EQ(waveforms.peakLevel(*waveforms.createMeter()), -std::numeric_limits<float>::infinity());
}

TEST(WaveformAPITest, AnHourOfStereoDecodesOnceForTwoRequestsInBoundedMemory) {
    TestSupport::TempDir folder("orvanta-waveform-hour");
    const auto hour = folder / "hour.flac";
    const auto made = TestSupport::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                               "sine=f=440:r=48000:d=3600", "-ac", "2", "-c:a", "flac", hour.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    WaveformAPI waveforms;
    const long before = statusKiB("VmRSS");
    const bool peakReset = resetPeakResidentSize();
#if defined(__SANITIZE_ADDRESS__)
    LiveHeap::start();
#endif
    WaveformAPI::DataPtr first, second;
    std::thread leader([&] { first = syncWait(waveforms.generateWaveform(hour, 200)); });
    // The second request arrives while the first decodes (or, on a very fast machine, after it: then the
    // cache answers); either way the file is decoded once.
    while (waveforms.generationCount() == 0) std::this_thread::yield();
    std::thread follower([&] { second = syncWait(waveforms.generateWaveform(hour, 200)); });
    leader.join();
    follower.join();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(waveforms.generationCount(), 1);
    ASSERT_EQ(first->samples.size(), 2u);
    EXPECT_EQ(first->samples[0].size(), 3600u * 200u);
    // ffmpeg's sine source is at 1/8 full scale; made stereo, it lies on both channels at −3 dB.
    EXPECT_NEAR(first->samples[1][360000].maxValue, 0.125f / std::sqrt(2.0f), 0.005f);

    // The overview itself is 2 × 720,000 × 12 bytes (16.5 MiB); a decoded hour would be 1.3 GiB.
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(LiveHeap::peak.load(), 64ll << 20) << "peak live heap " << (LiveHeap::peak.load() >> 10) << " KiB";
    return;
#endif
    if (!peakReset) GTEST_SKIP() << "the peak resident size cannot be reset here";
#if defined(__SANITIZE_THREAD__)
    // The thread sanitizer's shadow memory grows with every byte the decode touches, so the same holds.
    GTEST_SKIP() << "the thread sanitizer's shadow memory counts in the resident size";
#endif
    const long grownKiB = statusKiB("VmHWM") - before;
    EXPECT_LT(grownKiB, 64 * 1024) << "peak growth " << grownKiB << " KiB";
}

TEST(WaveformAPITest, ACancelledRequestStopsItsDecodeWhileAWaiterStillGetsTheOverview) {
    TestSupport::TempDir folder("orvanta-waveform-cancel");
    const auto twentyMinutes = folder / "twenty-minutes.flac";
    const auto made =
        TestSupport::runProcess({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=f=440:r=48000:d=1200", "-ac",
                                 "2", "-c:a", "flac", twentyMinutes.string()});
    ASSERT_EQ(made.exitCode, 0) << made.output;

    WaveformAPI waveforms;
    const auto closing = std::make_shared<std::atomic<bool>>(false);
    std::string leaderOutcome;
    std::atomic<bool> leaderDone{false};
    std::thread leader([&] {
        try {
            syncWait(waveforms.generateWaveform(twentyMinutes, 200, closing));
            leaderOutcome = "finished";
        } catch (const AudioEngine::WaveformError& error) {
            leaderOutcome = error.what();
        }
        leaderDone = true;
    });
    while (waveforms.generationCount() == 0) std::this_thread::yield();
    WaveformAPI::DataPtr waiter;
    std::thread follower([&] { waiter = syncWait(waveforms.generateWaveform(twentyMinutes, 200)); });
    while (waveforms.waitingRequestCount() == 0 && !leaderDone) std::this_thread::yield();
    closing->store(true);
    leader.join();
    follower.join();

    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(waiter->samples.at(0).size(), 1200u * 200u);
    if (leaderOutcome == "Cancelled")
        EXPECT_EQ(waveforms.generationCount(), 2) << "the waiter decodes on its own after the leader stopped";
    else EXPECT_EQ(leaderOutcome, "finished") << "only a decode that ended before the flag may finish";

    // A request cancelled before it starts decodes nothing and leaves nothing in the cache.
    const int generations = waveforms.generationCount();
    EXPECT_THROW(syncWait(waveforms.generateWaveform(twentyMinutes, 100, closing)), AudioEngine::WaveformError);
    EXPECT_EQ(waveforms.generationCount(), generations);
    EXPECT_EQ(waveforms.cachedWaveform(twentyMinutes, 100), nullptr);
}

}  // namespace
