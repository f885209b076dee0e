#pragma once
// Helpers of the player tests: indexed clips shared by the tests of one run, a RunLoop installed as the
// main executor, and waiting for seeks and frames while the loop serves callbacks.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/MediaTime.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"

namespace MediaTestSupport {

/// How much slower than an optimised build this build runs: bounds on waiting and pacing scale with it.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
inline constexpr int slowBuildFactor = 10;
#else
inline constexpr int slowBuildFactor = 1;
#endif

enum class PlayerClip {
    shortGroups,  ///< 160×120, 25 fps, 4 s, a key frame every second, B-frames
    longGroup,    ///< 160×120, 30 fps, 6 s, one group of 180 frames, B-frames
    shuttle,      ///< 160×120, 25 fps, 24 s, a key frame every second
    withTone,     ///< 160×120, 25 fps, 2 s, with a 48 kHz stereo tone
};

/// Made on first use, shared by the run's tests.
const std::filesystem::path& playerClip(PlayerClip clip);

/// A RunLoop serving as the main executor for the test's life.
struct MainLoop {
    Platform::Core::RunLoop loop;
    Platform::Core::MainExecutorScope scope{loop};
};

/// Seeks exactly and serves the loop until the completion arrives; its `finished` (nothing on timeout).
std::optional<bool> seekAndWait(MainLoop& main, Platform::Media::Player& player, const Platform::Core::MediaTime& time);

/// Serves the loop until the output holds a frame newer than `deliveredBefore`.
bool waitForFrame(MainLoop& main, const Platform::Media::VideoOutput& output, std::uint64_t deliveredBefore);

/// The index drawn in the output's latest frame; -1 without one.
int latestIndex(const Platform::Media::VideoOutput& output);

/// What a viewer polling an output every millisecond saw: each new frame with the moment it noticed it.
struct SeenFrame {
    int index;
    Platform::Core::MediaTime time;
    std::chrono::steady_clock::time_point seenAt;
};
std::vector<SeenFrame> watchOutput(MainLoop& main, Platform::Media::VideoOutput& output,
                                   std::chrono::milliseconds duration);
/// The same until `count` frames were seen (or 20 s passed).
std::vector<SeenFrame> watchOutputFor(MainLoop& main, Platform::Media::VideoOutput& output, std::size_t count);

Platform::Core::MediaTime secondsTime(double seconds);

}  // namespace MediaTestSupport
