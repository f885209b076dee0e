// Proxy generation: the proxy's codec, size, sound and rotation, progress reports, and the guarantee that
// a generation that fails, is cancelled or is refused leaves the earlier proxy byte for byte and no
// temporary file behind.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <set>

#include "MediaManager/ProxyGenerator.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/DamagedMedia.h"
#include "Support/MediaFixtures.h"
#include "Support/ShotMedia.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace MediaManager;
using namespace TestSupport;
using CoreMediaPlus::ProxyPreset;
using Platform::Core::syncWait;
namespace fs = std::filesystem;

// Generates real proxies from small fixture movies and reads them back to check their format,
// timing and pictures. Many fixtures carry an index drawn on each frame, which shows after
// decoding which source frame a proxy frame came from. This helper blocks until the generation
// ends and returns the proxy's path, so a failure surfaces as an exception, which a second helper
// turns into a comparable kind. The failure tests share a fixture that places an earlier proxy at
// the output path, and afterwards compare its bytes and the folder's file names.
fs::path generate(ProxyGenerator& generator, const fs::path& source, ProxyPreset preset, const fs::path& folder,
                  std::stop_token cancellation = {}, ProxyGenerator::ProgressHandler onProgress = {}) {
    return syncWait(generator.generateProxy(source, preset, folder, std::move(cancellation), std::move(onProgress)));
}

// Runs the work and returns the kind of the generator error it throws. Other exception types pass
// through, so a MediaError is not counted as a generator failure. When nothing is thrown, the
// recorded failure is what fails the test; the value returned after it only satisfies the
// signature.
ProxyGenerator::Error::Kind failureKind(const std::function<void()>& work) {
    try {
        work();
    } catch (const ProxyGenerator::Error& error) {
        return error.kind();
    }
    ADD_FAILURE() << "the generation did not fail";
    return ProxyGenerator::Error::Kind::writerSetupFailed;
}

// Lists the direct entries only, not the contents of sub-folders. A set is used because
// directory_iterator has no defined order, and a leftover temporary file shows up in it as an
// extra name.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The index drawn on a frame, read from its green channel.
int drawnIndex(const Platform::Media::VideoFrame& frame) {
    // The green samples are copied into a tightly packed buffer, because the rows of the frame are
    // `stride` bytes apart, which may be more than 4 * width. A pixel has four bytes with green at
    // offset 1, so the frame must be RGBA.
    std::vector<std::uint8_t> green(static_cast<std::size_t>(frame.width()) * static_cast<std::size_t>(frame.height()));
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            green[static_cast<std::size_t>(y * frame.width() + x)] =
                frame.plane(0).data[y * frame.plane(0).stride + 4 * x + 1];
    return frameIndexFromLuma(green.data(), frame.width(), frame.width(), frame.height());
}

// Asking for rgba8 gives the single four-byte plane that drawnIndex reads.
Platform::Media::VideoDecoder rgbaDecoder(const fs::path& movie) {
    return Platform::Media::VideoDecoder(movie, {.outputFormat = Platform::Media::PixelFormat::rgba8});
}

// The index drawn on the proxy's frame at `index`.
int drawnIndex(const fs::path& movie, int index) {
    // Decodes from the start and keeps the last frame read, so no seeking is involved. A movie
    // that ends before `index` gives -1, which equals no drawn index.
    auto decoder = rgbaDecoder(movie);
    std::optional<Platform::Media::VideoFrame> frame;
    for (int i = 0; i <= index; ++i) frame = decoder.nextFrame();
    return frame ? drawnIndex(*frame) : -1;
}

TEST(ProxyGenerator, SizesAreScaledTruncatedEvenAndAtLeastTwo) {
    struct Case {
        int width, height;
        ProxyPreset preset;
        ProxyGenerator::Size expected;
    };
    // The scaled size is truncated, rounded down to even and then raised to at least 2. For
    // example, 724 / 4 = 181 becomes 180, and 3 / 2 = 1 becomes 2. The proresProxy preset halves
    // the size just as halfResolution does.
    const Case cases[] = {
        {1920, 1080, ProxyPreset::halfResolution, {960, 540}},
        {1920, 1080, ProxyPreset::proresProxy, {960, 540}},
        {1920, 1080, ProxyPreset::quarterResolution, {480, 270}},
        {1921, 1081, ProxyPreset::halfResolution, {960, 540}},    // 960.5 truncated
        {1284, 724, ProxyPreset::quarterResolution, {320, 180}},  // 321 rounded down to even
        {3, 3, ProxyPreset::halfResolution, {2, 2}},
        {0, 7, ProxyPreset::quarterResolution, {2, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProxyGenerator::proxySize(c.width, c.height, c.preset), c.expected) << c.width << "x" << c.height;
}

TEST(ProxyGenerator, NamesAndDescriptions) {
    // The name is built from the base name alone, so two sources that differ only in extension
    // share one proxy path in the same folder.
    EXPECT_EQ(ProxyGenerator::proxyURL("/media/clip.mp4", "/proxies"), fs::path("/proxies/clip_proxy.mov"));
    EXPECT_EQ(ProxyGenerator::proxyURL("/media/take.final.mov", "/proxies"), fs::path("/proxies/take.final_proxy.mov"));
    EXPECT_EQ(ProxyGenerator::proxyURL("/media/clip", "/p"), fs::path("/p/clip_proxy.mov"));
    EXPECT_EQ(ProxyStatus::generating(0.0f).description(), "generating(0%)");
    EXPECT_EQ(ProxyStatus::generating(0.5f).description(), "generating(50%)");
    // The percentage is truncated, not rounded, so 100% is not shown before the work is complete.
    EXPECT_EQ(ProxyStatus::generating(0.999f).description(), "generating(99%)");
    EXPECT_EQ(ProxyStatus::ready("/a/b/clip_proxy.mov").description(), "ready(clip_proxy.mov)");
    EXPECT_EQ(ProxyStatus::failed("no disk").description(), "failed(no disk)");
    EXPECT_EQ(ProxyStatus::notStarted().description(), "notStarted");
}

TEST(ProxyGenerator, TenBitHevcBecomesHalfSizeProResProxyWithStereoAac) {
    TempDir dir;
    // The sound is mono at 44100 Hz, so the stereo 48000 Hz expected below can only come from
    // conversion.
    const auto source = makeIndexedVideo(dir / "hevc10.mp4", {.width = 1920,
                                                              .height = 1080,
                                                              .frameRate = "25",
                                                              .seconds = 0.4,
                                                              .codec = "libx265",
                                                              .pixelFormat = "yuv420p10le",
                                                              .withAudio = true,
                                                              .audioSampleRate = 44100,
                                                              .audioChannels = 1});
    ProxyGenerator generator;
    const fs::path proxy = generate(generator, source, ProxyPreset::halfResolution, dir.path());
    EXPECT_EQ(proxy, dir / "hevc10_proxy.mov");
    const auto info = Platform::Media::MediaAsset(proxy).info();
    ASSERT_EQ(info->videoTracks.size(), 1u);
    const auto& video = info->videoTracks.front();
    EXPECT_EQ(video.codec, "prores");
    EXPECT_EQ(video.profile, "Proxy");
    EXPECT_EQ(video.width, 960);
    EXPECT_EQ(video.height, 540);
    // 0.4 s at 25 fps is 10 frames, drawn with the indices 0 to 9.
    EXPECT_EQ(video.frameCount, 10);
    EXPECT_EQ(video.rotation, 0);
    ASSERT_EQ(info->audioTracks.size(), 1u);
    EXPECT_EQ(info->audioTracks.front().codec, "aac");
    EXPECT_EQ(info->audioTracks.front().sampleRate, 48000);
    EXPECT_EQ(info->audioTracks.front().channelCount, 2);
    // Every frame arrives, in order.
    EXPECT_EQ(drawnIndex(proxy, 0), 0);
    // The last frame would be the first to go missing if frames still held in the decoder or
    // encoder were not drained at the end.
    EXPECT_EQ(drawnIndex(proxy, 9), 9);
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"hevc10.mp4", "hevc10_proxy.mov"}));
}

// A source that changed its rate (60 frames at 30 fps, then 30 at 15 fps) gets a proxy at 30 fps that lasts as long
// and shows each frame at its time: the slower frames held twice.
TEST(ProxyGenerator, AVariableRateSourceKeepsItsTimes) {
    TempDir dir;
    const auto source = makeRateChangingVideo(dir / "joined.mp4");
    ProxyGenerator generator;
    const fs::path proxy = generate(generator, source, ProxyPreset::halfResolution, dir.path());
    const auto info = Platform::Media::MediaAsset(proxy).info();
    ASSERT_EQ(info->videoTracks.size(), 1u);
    EXPECT_EQ(info->videoTracks.front().frameRate, (Platform::Media::FrameRate{30, 1}));
    EXPECT_FALSE(info->videoTracks.front().isVariableFrameRate);
    // 60 frames at 30 fps last 2 s and 30 frames at 15 fps another 2 s, so the proxy needs 4 * 30
    // = 120 frames.
    EXPECT_EQ(info->videoTracks.front().frameCount, 120);
    auto decoder = rgbaDecoder(proxy);
    std::vector<int> shown, expected;
    while (const auto frame = decoder.nextFrame()) {
        const int slot = static_cast<int>(shown.size());
        shown.push_back(drawnIndex(*frame));
        // From slot 60 on, each source frame fills two slots: slots 60 and 61 show frame 60, and
        // slot 119 shows 60 + 59 / 2 = 89, the last one.
        expected.push_back(slot < 60 ? slot : 60 + (slot - 60) / 2);
    }
    EXPECT_EQ(shown, expected);
}

// A camera's sound that starts after its picture (0.3 s, an empty edit in a MOV) starts as late in its proxy.
TEST(ProxyGenerator, SoundStartingAfterThePictureKeepsItsPlace) {
    TempDir dir;
    const auto source = makeLateSoundMovie(dir / "late.mov", "pcm_s16le");
    ProxyGenerator generator;
    const fs::path proxy = generate(generator, source, ProxyPreset::quarterResolution, dir.path());
    // With one channel, an index into the samples is also a count of sample times, so dividing it
    // by 48000 gives seconds.
    const auto sound = Platform::Media::AudioReader(proxy, {.sampleRate = 48000, .channelCount = 1}).readAll();
    // The sound has to begin at zero, otherwise the position of the first loud sample would not be
    // its time in the movie.
    ASSERT_EQ(sound.time, Platform::Core::MediaTime(0, 48000));
    // The threshold passes over the faint noise that lossy coding can leave in silence. The onset
    // is expected near sample 14400, and the tolerance of 0.005 s is 240 samples.
    const auto loud =
        std::find_if(sound.samples.begin(), sound.samples.end(), [](float v) { return std::abs(v) > 0.05f; });
    ASSERT_NE(loud, sound.samples.end());
    EXPECT_NEAR(static_cast<double>(loud - sound.samples.begin()) / 48000, 0.3, 0.005) << "the onset, in seconds";
}

TEST(ProxyGenerator, RotatedClipKeepsItsRotationAndSilentClipGivesSilentProxy) {
    TempDir dir;
    const auto rotated =
        makeIndexedVideo(dir / "portrait.mp4", {.width = 320, .height = 240, .seconds = 0.4, .rotation = 90});
    // The rotation is read from the source instead of being assumed to be 90, because the reported
    // angle may follow another sign convention than the option. If it were 0, the comparison below
    // would prove nothing.
    const int sourceRotation = Platform::Media::MediaAsset(rotated).info()->videoTracks.front().rotation;
    ASSERT_NE(sourceRotation, 0);
    ProxyGenerator generator;
    const auto info =
        Platform::Media::MediaAsset(generate(generator, rotated, ProxyPreset::quarterResolution, dir.path())).info();
    const auto& video = info->videoTracks.front();
    EXPECT_EQ(video.rotation, sourceRotation);
    // A quarter of 320 by 240 is 80 by 60. The rotation is only recorded in the track, so the
    // display width is the stored height.
    EXPECT_EQ(video.width, 80);  // stored unturned, as the source
    EXPECT_EQ(video.height, 60);
    EXPECT_EQ(video.displayWidth(), 60);
    EXPECT_TRUE(info->audioTracks.empty());
}

TEST(ProxyGenerator, ProxiesShowTheSourceAsShotWithSquarePixelsAndWithoutCombs) {
    TempDir dir;
    using Fields = ShotOptions::Fields;
    // The expected size is for square pixels: 720 * 10/11 is about 654.5, half of that is 327, and
    // rounding down to even gives 326. The height is simply halved, 480 to 240.
    struct Case {
        const char* name;
        ShotOptions shot;
        int width, height, rotation;
    } cases[] = {
        {"720x480 at 10:11", {.width = 720, .height = 480, .frames = 3, .sampleAspect = "10/11"}, 326, 240, 0},
        {"576i bottom first",
         {.width = 720, .height = 576, .frames = 3, .fields = Fields::bottomFirst, .markerSpeed = 400},
         360,
         288,
         0},
        // Turned by the pictures' own display matrix: stored unturned, turned by the proxy's matrix.
        {"picture matrix", {.frames = 3, .turn = ShotOptions::Turn::pictureMatrix, .degrees = 90}, 320, 180, 270},
    };
    ProxyGenerator generator;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case writes the same source name, so its proxy replaces the one from the case
        // before.
        const auto source = makeShot(dir / "shot.mp4", c.shot);
        const fs::path proxy = generate(generator, source, ProxyPreset::halfResolution, dir.path());
        const auto& video = Platform::Media::MediaAsset(proxy).info()->videoTracks.at(0);
        EXPECT_EQ(video.width, c.width);
        EXPECT_EQ(video.height, c.height);
        // Equal terms mean square pixels, whatever the two numbers are.
        EXPECT_EQ(video.pixelAspectNumerator, video.pixelAspectDenominator);
        EXPECT_EQ(video.rotation, c.rotation);
        // The output options strip the section wrapper and the key, leaving just the value and a
        // newline. This needs ffprobe on the machine that runs the test.
        const auto fieldOrder = runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=field_order", "-of", "default=nw=1:nk=1", proxy.string()});
        EXPECT_EQ(fieldOrder.output, "progressive\n");

        // Both pictures are taken at the same frame index, and the reference is made at the
        // proxy's size so that positions can be compared directly.
        const GreyPicture stored = ffmpegStoredFrame(proxy, 1, dir / "proxy.raw");
        const GreyPicture shown =
            ffmpegShownFrame(source, 1, video.width, video.height, c.shot.fields, dir / "shown.raw");
        // This check stands before the skip below, so it covers the rotated case too.
        EXPECT_LT(combCount(stored), 20);
        if (c.rotation != 0) continue;  // the reference is upright; the proxy's frames are not
        const auto ours = findMarker(stored), theirs = findMarker(shown);
        // Both markers must be found before they are dereferenced on the next line.
        ASSERT_TRUE(ours && theirs);
        EXPECT_LE(edgeDistance(*ours, *theirs), 1);
    }
}

TEST(ProxyGenerator, GeneratingAgainReplacesTheProxy) {
    TempDir dir;
    ProxyGenerator generator;
    const auto first = makeIndexedVideo(dir / "clip.mp4", {.width = 160, .height = 120, .seconds = 0.2});
    const fs::path proxy = generate(generator, first, ProxyPreset::halfResolution, dir.path());
    // The second source takes over the same path, so both generations aim at the same proxy file.
    fs::remove(first);
    const auto second = makeIndexedVideo(dir / "clip.mp4", {.width = 320, .height = 240, .seconds = 0.2});
    generate(generator, second, ProxyPreset::halfResolution, dir.path());
    // Half of the second source's 320 is 160; a proxy left from the first source would be 80 wide.
    EXPECT_EQ(Platform::Media::MediaAsset(proxy).info()->videoTracks.front().width, 160);
}

// A failure of any kind keeps the earlier proxy as it was and leaves no temporary file.
class ProxyFailureTest : public ::testing::Test {
protected:
    // The copy sits exactly where a proxy of clip.mp4 would go, while the original stays beside
    // it. The names are recorded last, so they include both sources and the copied proxy.
    void SetUp() override {
        source_ = makeIndexedVideo(dir_ / "clip.mp4",
                                   {.width = 320, .height = 240, .frameRate = "25", .seconds = 2.0, .withAudio = true});
        earlier_ = makeIndexedVideo(dir_ / "earlier.mov", {.width = 64, .height = 48, .seconds = 0.2});
        fs::copy_file(earlier_, ProxyGenerator::proxyURL(source_, dir_.path()));
        earlierBytes_ = readFile(earlier_);
        namesBefore_ = namesIn(dir_.path());
    }
    // Checks the proxy's bytes and the folder's names together. A test that adds files to the
    // folder has to record namesBefore_ again first. The bytes are compared inside EXPECT_TRUE so
    // that a failure does not print two whole movies.
    void expectEarlierProxyKept() {
        EXPECT_TRUE(readFile(ProxyGenerator::proxyURL(source_, dir_.path())) == earlierBytes_)
            << "the earlier proxy changed";
        EXPECT_EQ(namesIn(dir_.path()), namesBefore_);
    }

    // Declared before the generator, so the folder is destroyed after it.
    TempDir dir_;
    ProxyGenerator generator_;
    fs::path source_, earlier_;
    std::string earlierBytes_;
    std::set<std::string> namesBefore_;
};

TEST_F(ProxyFailureTest, CancelledMidway) {
    std::stop_source stop;
    std::vector<float> progress;
    const auto kind = failureKind([&] {
        generate(generator_, source_, ProxyPreset::halfResolution, dir_.path(), stop.get_token(),
                 [&](const ProxyStatus& status) {
                     progress.push_back(status.progress);
                     // Stopping from inside the progress callback guarantees that the generation
                     // is under way, without relying on timing.
                     if (status.progress >= 0.3f) stop.request_stop();
                 });
    });
    EXPECT_EQ(kind, ProxyGenerator::Error::Kind::cancelled);
    ASSERT_FALSE(progress.empty());
    // A cancelled run must not have reported completion.
    EXPECT_LT(progress.back(), 1.0f);
    expectEarlierProxyKept();
}

TEST_F(ProxyFailureTest, WriteFailureMidway) {
    // The file-size limit makes every write past 16 KiB fail, as a full disk would.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write fails with an error that the generator can report.
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    limited.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto kind = failureKind([&] { generate(generator_, source_, ProxyPreset::halfResolution, dir_.path()); });
    // The limit holds for the whole process, so it is lifted before anything else is checked or
    // written.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    EXPECT_EQ(kind, ProxyGenerator::Error::Kind::writingFailed);
    expectEarlierProxyKept();
}

TEST_F(ProxyFailureTest, SourceWithoutPictureOrMissingOutputFolder) {
    const auto tone = makeToneAudio(dir_ / "clip.wav", {.seconds = 0.3});  // its proxy would be clip_proxy.mov too
    // The tone was added after SetUp, so the names are recorded again.
    namesBefore_ = namesIn(dir_.path());
    EXPECT_EQ(failureKind([&] { generate(generator_, tone, ProxyPreset::halfResolution, dir_.path()); }),
              ProxyGenerator::Error::Kind::noVideoTrack);
    // The output folder is not created on demand, and the check of the names below would notice if
    // it were.
    EXPECT_EQ(failureKind([&] { generate(generator_, source_, ProxyPreset::halfResolution, dir_ / "missing"); }),
              ProxyGenerator::Error::Kind::writerSetupFailed);
    // A missing source is reported as a MediaError, not as a generator error, so failureKind would
    // let it through.
    EXPECT_THROW(generate(generator_, dir_ / "gone.mp4", ProxyPreset::halfResolution, dir_.path()),
                 Platform::Media::MediaError);
    expectEarlierProxyKept();
}

// A source cut between two packets reads without an error to where it stops; only its index tells it from a
// shorter movie. Its proxy would be part of the movie reported ready, in place of the good one.
TEST_F(ProxyFailureTest, SourceCutShortAtAPacketBoundary) {
    struct Case {
        const char* name;
        VideoFixtureOptions source;
        double cutAt;
        std::set<int> streamsCut;  // 0 the picture, 1 the sound
        std::string container = ".mp4";
    };
    const Case cases[] = {
        {"picture and sound", {.width = 160, .height = 120, .seconds = 1.0, .withAudio = true}, 0.5, {0, 1}},
        {"picture only", {.width = 160, .height = 120, .seconds = 1.0}, 0.5, {0}},
        // The sound outlasts the picture, so the file ends with sound alone and the cut takes only sound.
        {"sound only", {.width = 160, .height = 120, .seconds = 0.4, .withAudio = true, .audioSeconds = 3.0}, 0.8, {1}},
        // A MOV lists PCM sound sample by sample, and it is read a chunk to a packet.
        {"PCM sound in a MOV",
         {.width = 160, .height = 120, .seconds = 0.4, .withAudio = true, .audioSeconds = 3.0},
         0.8,
         {1},
         ".mov"},
    };
    // namesIn does not look into sub-folders, so the cut movie can be called "clip" here and still
    // share its proxy path with the source in the main folder.
    fs::create_directory(dir_ / "damaged");
    for (const Case& c : cases) {
        const auto whole = makeIndexedVideo(dir_ / ("whole" + c.container), c.source);
        // Named as the source whose proxy is there already, so a generation that passed would replace it.
        const auto cut = cutAtPacketBoundary(whole, dir_ / ("damaged/clip" + c.container), c.cutAt);
        // The whole movie is only raw material for the cut, and the next case may use the same
        // name.
        fs::remove(whole);
        std::set<int> streamsCut;
        for (const auto& [stream, lost] : cut.packetsLost) streamsCut.insert(stream);
        // Makes sure the cut removed packets from just the streams this case is about; otherwise
        // the case would pass for the wrong reason.
        ASSERT_EQ(streamsCut, c.streamsCut) << c.name;
        namesBefore_ = namesIn(dir_.path());

        std::vector<ProxyStatus> statuses;
        // This call reports failure as its last status and does not throw, so the outcome is read
        // from the collected statuses.
        syncWait(generator_.generateProxyWithProgress(cut.movie, ProxyPreset::halfResolution, dir_.path(),
                                                      [&](const ProxyStatus& status) { statuses.push_back(status); }));
        ASSERT_FALSE(statuses.empty()) << c.name;
        EXPECT_EQ(statuses.back().kind, ProxyStatus::Kind::failed) << c.name << ": " << statuses.back().description();
        // The test depends on this wording, so changing the message means changing it here as
        // well.
        EXPECT_NE(statuses.back().failureMessage.find("packets its index lists"), std::string::npos)
            << statuses.back().failureMessage;
        try {
            // The same source goes through the throwing call to check the error's kind. Expecting
            // readingFailed also shows that the first failed run gave up its claim on the output
            // path, or this one would be refused as alreadyGenerating.
            generate(generator_, cut.movie, ProxyPreset::halfResolution, dir_.path());
            ADD_FAILURE() << c.name << ": a proxy was made of a source cut short";
        } catch (const ProxyGenerator::Error& error) {
            EXPECT_EQ(error.kind(), ProxyGenerator::Error::Kind::readingFailed) << c.name;
            EXPECT_NE(std::string(error.what()).find("clip" + c.container), std::string::npos) << error.what();
        }
        expectEarlierProxyKept();
    }
}

TEST_F(ProxyFailureTest, SecondGenerationOfTheSameOutputIsRefusedWhileTheFirstRuns) {
    std::optional<ProxyGenerator::Error::Kind> secondOutcome;
    // The second starts from inside the first, so the two certainly overlap.
    const fs::path proxy =
        generate(generator_, source_, ProxyPreset::halfResolution, dir_.path(), {}, [&](const ProxyStatus&) {
            // The callback runs repeatedly, but only its first call starts the second generation.
            // That one is given no progress handler, so it cannot nest any further.
            if (secondOutcome) return;
            // The folder is spelled with a trailing "." and the preset differs, so the refusal has
            // to recognise the same output file behind another spelling and other settings.
            secondOutcome =
                failureKind([&] { generate(generator_, source_, ProxyPreset::quarterResolution, dir_ / "."); });
        });
    EXPECT_EQ(secondOutcome, ProxyGenerator::Error::Kind::alreadyGenerating);
    // Half of 320 is 160, so the proxy is the first generation's; the refused one would have made
    // it 80 wide.
    EXPECT_EQ(Platform::Media::MediaAsset(proxy).info()->videoTracks.front().width, 160);
}

TEST_F(ProxyFailureTest, ProgressStreamEndsWithExactlyOneOutcome) {
    struct Case {
        fs::path source;
        ProxyStatus::Kind outcome;
    };
    // The second source does not exist, so the stream has to end properly even when nothing could
    // be opened.
    const Case cases[] = {{source_, ProxyStatus::Kind::ready}, {dir_ / "gone.mp4", ProxyStatus::Kind::failed}};
    fs::create_directory(dir_ / "out");
    for (const Case& c : cases) {
        std::vector<ProxyStatus> statuses;
        syncWait(generator_.generateProxyWithProgress(c.source, ProxyPreset::quarterResolution, dir_ / "out",
                                                      [&](const ProxyStatus& status) { statuses.push_back(status); }));
        // At least two statuses are needed for the opening one and the outcome to be separate
        // entries.
        ASSERT_GE(statuses.size(), 2u) << c.source;
        EXPECT_EQ(statuses.front(), ProxyStatus::generating(0.0f));
        EXPECT_EQ(statuses.back().kind, c.outcome);
        // The loop covers what lies between the opening status and the outcome. Progress has to
        // rise strictly, so repeating a value fails, and the first comparison is against the
        // opening 0.
        for (std::size_t i = 1; i + 1 < statuses.size(); ++i) {
            EXPECT_EQ(statuses[i].kind, ProxyStatus::Kind::generating);
            EXPECT_GT(statuses[i].progress, statuses[i - 1].progress);
        }
    }
}

}  // namespace
