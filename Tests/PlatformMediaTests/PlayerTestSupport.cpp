/*
 * Supplies the player tests with encoded clips and with ways to wait for the player without
 * blocking its main loop. A clip is encoded when a test first asks for it and kept under its
 * enumerator, so later tests in the same process reuse the file. The waiting helpers run the
 * caller's loop on the calling thread, since callbacks posted to the main executor are served
 * there, and they give up after a time limit instead of hanging. What a test sees is judged by the
 * index read back from the picture itself.
 */
#include "PlayerTestSupport.h"

#include <cstdint>
#include <map>
#include <mutex>

#include "MediaTestSupport.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace MediaTestSupport {

using Platform::Core::MediaTime;
using TestSupport::VideoFixtureOptions;

namespace {

std::pair<const char*, VideoFixtureOptions> recipeFor(PlayerClip clip) {
    const std::vector<std::string> fast = {"-preset", "ultrafast"};
    switch (clip) {
    case PlayerClip::shortGroups:
        return {"short-groups.mp4",
                {.width = 160,
                 .height = 120,
                 .frameRate = "25",
                 .seconds = 4.0,
                 .extraOutputArguments = {"-preset", "veryfast", "-g", "25", "-bf", "2"}}};
    // 6 s at 30 fps is 180 frames, fewer than the 250 of -g, so the interval never forces a second
    // key frame.
    case PlayerClip::longGroup:
        return {"long-group.mp4",
                {.width = 160,
                 .height = 120,
                 .frameRate = "30",
                 .seconds = 6.0,
                 .extraOutputArguments = {"-preset", "veryfast", "-g", "250", "-keyint_min", "250", "-bf", "3"}}};
    case PlayerClip::shuttle:
        return {"shuttle.mp4",
                {.width = 160,
                 .height = 120,
                 .frameRate = "25",
                 .seconds = 24.0,
                 .extraOutputArguments = {"-preset", "ultrafast", "-g", "25"}}};
    case PlayerClip::withTone:
        return {"with-tone.mp4",
                {.width = 160,
                 .height = 120,
                 .frameRate = "25",
                 .seconds = 2.0,
                 .withAudio = true,
                 .extraOutputArguments = {"-preset", "ultrafast", "-g", "25"}}};
    }
    return {};
}

}  // namespace

const std::filesystem::path& playerClip(PlayerClip clip) {
    static TestSupport::TempDir folder("orvanta-player-clips");
    static std::mutex mutex;
    static std::map<PlayerClip, std::filesystem::path> made;
    // Held during the encoding too: a second thread asking for the same clip waits for the
    // finished file. If encoding throws, nothing is stored and the next call tries again.
    std::lock_guard lock(mutex);
    auto found = made.find(clip);
    if (found == made.end()) {
        const auto [name, options] = recipeFor(clip);
        found = made.emplace(clip, TestSupport::makeIndexedVideo(folder / name, options)).first;
    }
    // Map nodes don't move, so this reference stays valid when other clips are added.
    return found->second;
}

std::optional<bool> seekAndWait(MainLoop& main, Platform::Media::Player& player, const MediaTime& time) {
    // Shared with the completion, which may still run after the wait below has timed out and this
    // function has returned.
    auto result = std::make_shared<std::optional<bool>>();
    player.seek(time, MediaTime(0, 1), MediaTime(0, 1), [result](bool finished) { *result = finished; });
    main.loop.runUntil([&] { return result->has_value(); }, std::chrono::seconds(20));
    return *result;
}

bool waitForFrame(MainLoop& main, const Platform::Media::VideoOutput& output, std::uint64_t deliveredBefore) {
    return main.loop.runUntil([&] { return output.deliveredFrameCount() > deliveredBefore; }, std::chrono::seconds(20));
}

int latestIndex(const Platform::Media::VideoOutput& output) {
    const auto frame = output.latestFrame();
    return frame ? frameIndexOf(*frame) : -1;
}

namespace {

std::vector<SeenFrame> watch(MainLoop& main, Platform::Media::VideoOutput& output, std::chrono::milliseconds duration,
                             std::size_t count) {
    std::vector<SeenFrame> seen;
    const auto end = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < end && seen.size() < count) {
        main.loop.runFor(std::chrono::milliseconds(1));
        // One time serves both the question and the copy, as the clock may move between them.
        // Copying marks the frame as seen, so a later pass doesn't record it again.
        const MediaTime now = output.itemTimeNow();
        if (output.hasNewFrame(now)) {
            MediaTime shown;
            const auto frame = output.copyFrame(now, &shown);
            seen.push_back({frameIndexOf(*frame), shown, std::chrono::steady_clock::now()});
        }
    }
    return seen;
}

}  // namespace

std::vector<SeenFrame> watchOutput(MainLoop& main, Platform::Media::VideoOutput& output,
                                   std::chrono::milliseconds duration) {
    return watch(main, output, duration, SIZE_MAX);
}

std::vector<SeenFrame> watchOutputFor(MainLoop& main, Platform::Media::VideoOutput& output, std::size_t count) {
    // May return fewer than `count` frames after the time limit, so callers check the size first.
    return watch(main, output, std::chrono::seconds(20), count);
}

// At this timescale a frame lasts a whole number of units: 24000 at 25 fps, 20000 at 30 fps.
MediaTime secondsTime(double seconds) { return MediaTime::fromSeconds(seconds, 600000); }

}  // namespace MediaTestSupport

// FFmpeg's decoders run their own worker threads, synchronised inside libraries that ThreadSanitizer
// does not instrument, so it reports their buffer hand-overs as races. Our code's races stay visible.
extern "C" const char* __tsan_default_suppressions() {
    // ThreadSanitizer's runtime calls this by name at startup; patterns match as substrings, so
    // library names with a version suffix match too.
    return "race:libavcodec.so\n"
           "race:libavutil.so\n"
           "race:libswscale.so\n"
           "race:libswresample.so\n";
}
