// Exporting compositions: what each preset writes as ffprobe and a decoder see it, the pictures and
// sound that reach the file, progress, and the output file left alone unless the export succeeds.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>

#include "MediaTestSupport.h"
#include "Platform/Media/ExportSession.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/MediaFixtures.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using namespace MediaTestSupport;
using Platform::Core::MediaTime;
using TestSupport::TempDir;

// Exports short timelines cut from generated videos and checks the written movies from outside
// with ffprobe, ffmpeg and the project's own decoder. The fixture encodes two source files once
// per suite, and the tests only read them. makeTimeline turns segments of one source into a
// composition, a video composition and an audio mix, which an ExportSession then runs through a
// compositor. The compositors here sit in the middle of that path, so a hook can read progress,
// cancel or throw while frames are being made. A hook that needs the session gets it through a
// pointer that must be set before run().
MediaTimeRange span(MediaTime start, MediaTime duration) { return {start, duration}; }

// Cuts each line at its first '=', so a value may itself hold '=' or trailing blanks. Lines
// without '=' are skipped, and a repeated key keeps its last value. Callers index the result with
// [], which gives an empty string for a key ffprobe did not print.
std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    return values;
}

// -count_frames makes ffprobe decode the stream, so nb_read_frames is what could really be read
// and not a number copied from the header. noprint_wrappers leaves bare key=value lines for
// keyValues.
std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const char* stream) {
    return keyValues(ffprobe({"-count_frames", "-select_streams", stream, "-show_entries",
                              "stream=codec_name,profile,width,height,pix_fmt,nb_read_frames,duration,r_frame_rate,"
                              "color_space,color_primaries,color_transfer",
                              "-of", "default=noprint_wrappers=1"},
                             file));
}

// Container tags are printed with a prefix, so the brand is found under "TAG:major_brand", while
// the duration keeps its plain name.
std::map<std::string, std::string> probeFormat(const std::filesystem::path& file) {
    return keyValues(ffprobe(
        {"-show_entries", "format=format_name,duration:format_tags=major_brand", "-of", "default=noprint_wrappers=1"},
        file));
}

// The loudest sample of the whole file in dBFS as ffmpeg's astats measures it; -inf for silence.
double peakLevel(const std::filesystem::path& file) {
    // The null muxer throws the decoded sound away; the run is made just for the figures astats
    // prints at its end.
    const auto result = TestSupport::runProcess(
        {"ffmpeg", "-nostdin", "-hide_banner", "-i", file.string(), "-map", "0:a", "-af", "astats", "-f", "null", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const std::string key = "Peak level dB: ";
    const auto at = result.output.rfind(key);  // the Overall section comes last
    // NAN compares false with everything, so a missing figure fails both the "is silent" and the
    // "is loud" expectation.
    if (at == std::string::npos) return NAN;
    // The value runs from behind the key to the end of the line. With the 15-character key at 100
    // and the newline at 121, 121 - 100 - 15 leaves 6 characters, such as "-18.06".
    const std::string value = result.output.substr(at + key.size(), result.output.find('\n', at) - at - key.size());
    return value.starts_with("-inf") ? -INFINITY : std::stod(value);
}

// Passes the first source frame through, and lets a test watch or interrupt the export from inside.
class PassThroughCompositor final : public VideoCompositor {
public:
    // May stay empty. It runs before the frame is picked, so an exception thrown here leaves
    // compose without a frame.
    std::function<void(const VideoCompositionRequest&)> onCompose;

    VideoFrame compose(const VideoCompositionRequest& request) override {
        if (onCompose) onCompose(request);
        // front() on an empty list is undefined behaviour, so a request without a source frame
        // must end in an exception first.
        if (request.sourceFrames.empty()) throw std::runtime_error("no source frame");
        return request.sourceFrames.front().second;
    }
};

// Fills every frame with one half-float value, tagged as BT.2020 PQ (what an HDR compositor hands out).
class HalfFloatCompositor final : public VideoCompositor {
public:
    // Takes the raw bits of a half float, not a number to convert: 0x3800 has exponent field 14
    // and an empty mantissa, which is 2^(14 - 15) = 0.5.
    explicit HalfFloatCompositor(std::uint16_t value) : value_(value) {}
    VideoFrame compose(const VideoCompositionRequest& request) override {
        VideoFrame frame = VideoFrame::allocate(PixelFormat::rgbaHalf, request.renderWidth, request.renderHeight);
        for (int y = 0; y < frame.height(); ++y) {
            // Rows are found through the stride, since a row in memory may be longer than its
            // pixels. The cast widens the product before it is added to the pointer.
            auto* row = frame.mutableData(0) + static_cast<std::ptrdiff_t>(y) * frame.plane(0).stride;
            // Four channels of two bytes each, alpha included: at width 640 this writes 2560
            // values, or 5120 bytes, per row.
            for (int i = 0; i < frame.width() * 4; ++i) std::memcpy(row + 2 * i, &value_, 2);
        }
        // The pixels are RGB, so there is no YCbCr matrix to name. The primaries and the transfer
        // function are what the HDR test expects to find again in the file.
        frame.color = {YCbCrMatrix::unspecified, ColorRange::full, ColorPrimaries::bt2020, TransferFunction::pq};
        return frame;
    }

private:
    std::uint16_t value_;
};

// What an ExportSession is built from, with the track IDs kept so that a test can still address a
// track, for example to set its volume in the mix. The IDs mean nothing until makeTimeline has
// added the tracks.
struct Timeline {
    std::shared_ptr<Composition> composition = std::make_shared<Composition>();
    std::shared_ptr<VideoComposition> video = std::make_shared<VideoComposition>();
    std::shared_ptr<AudioMix> mix = std::make_shared<AudioMix>();
    CompositionTrackID videoTrack = 0;
    std::vector<CompositionTrackID> audioTracks;
};

// Segments (source start, composition start, duration) of one asset on a video and an audio track, a
// video composition at `rate` covering them, with `compositor`.
Timeline makeTimeline(const std::filesystem::path& source, const std::vector<std::array<MediaTime, 3>>& segments,
                      int width, int height, int rate, std::function<std::shared_ptr<VideoCompositor>()> compositor) {
    Timeline timeline;
    auto asset = std::make_shared<MediaAsset>(source);
    timeline.videoTrack = timeline.composition->addTrack(MediaKind::video);
    timeline.audioTracks.push_back(timeline.composition->addTrack(MediaKind::audio));
    // Each segment goes to both tracks with the same source range and position, which keeps sound
    // and picture in step.
    for (const auto& [sourceStart, at, duration] : segments) {
        timeline.composition->insertSegment(timeline.videoTrack, asset, span(sourceStart, duration), at);
        timeline.composition->insertSegment(timeline.audioTracks.front(), asset, span(sourceStart, duration), at);
    }
    timeline.video->renderWidth = width;
    timeline.video->renderHeight = height;
    timeline.video->frameDuration = MediaTime(1, rate);
    // One instruction covers the whole timeline. It must be built after the segments are inserted,
    // because it reads the composition's duration at this point.
    timeline.video->instructions = {std::make_shared<VideoCompositionInstruction>(
        span(MediaTime(0, 1), timeline.composition->duration()), std::vector<CompositionTrackID>{timeline.videoTrack})};
    timeline.video->makeCompositor = std::move(compositor);
    return timeline;
}

class ExportSessionTest : public ::testing::Test {
protected:
    // GoogleTest calls this once before the suite's first test, so the encoding of the sources is
    // paid for once. As the files are shared, a test that changed one would affect those after it.
    static void SetUpTestSuite() {
        folder = new TempDir("orvanta-export");
        TestSupport::VideoFixtureOptions hd;
        hd.width = 1920;
        hd.height = 1080;
        hd.frameRate = "24";
        hd.seconds = 3;
        hd.withAudio = true;
        hd.colorfulBackground = true;
        // Tagged, so that ffmpeg's reference decode and ours read the same matrix.
        hd.extraOutputArguments = {"-colorspace", "bt709", "-color_primaries", "bt709",
                                   "-color_trc",  "bt709", "-color_range",     "tv"};
        hdSource = TestSupport::makeIndexedVideo(*folder / "hd-source.mp4", hd);
        TestSupport::VideoFixtureOptions small;
        small.frameRate = "24";
        small.seconds = 1;
        small.withAudio = true;
        smallSource = TestSupport::makeIndexedVideo(*folder / "small-source.mp4", small);
    }
    // The folder is held by a raw static pointer, so nothing else would delete it when the suite
    // ends.
    static void TearDownTestSuite() {
        delete folder;
        folder = nullptr;
    }

    // Half a second of the small source through the pass-through compositor.
    static Timeline shortTimeline(std::shared_ptr<PassThroughCompositor> compositor = nullptr) {
        if (!compositor) compositor = std::make_shared<PassThroughCompositor>();
        // Half a second at 24 frames a second makes 12 frames. The factory hands out the same
        // compositor on each call, so a hook set by the test stays attached.
        return makeTimeline(smallSource, {{MediaTime(0, 1), MediaTime(0, 1), MediaTime(1, 2)}}, 320, 240, 24,
                            [compositor] { return compositor; });
    }

    static inline TempDir* folder = nullptr;
    static inline std::filesystem::path hdSource;
    static inline std::filesystem::path smallSource;
    // GoogleTest builds a new fixture object for each test, so every test gets its own output
    // folder and file names cannot clash between tests.
    TempDir dir;
};

TEST(ExportPreset, RawValuesAreExactAndRoundTrip) {
    for (const ExportPreset preset : allExportPresets) EXPECT_EQ(exportPresetFromRawValue(rawValue(preset)), preset);
    // The round trip alone would still pass if a name changed in both directions at once; the
    // spelled-out strings pin the names themselves.
    EXPECT_EQ(rawValue(ExportPreset::proresProxy), "proresProxy");
    EXPECT_EQ(rawValue(ExportPreset::h265_4k), "h265_4k");
    // Wrong case, a missing underscore, an empty string and a trailing blank: only an exact match
    // may give a preset.
    for (const char* wrong : {"H264_1080p", "h2641080p", "proresproxy", "", "h264_1080p "})
        EXPECT_FALSE(exportPresetFromRawValue(wrong).has_value()) << wrong;
}

TEST_F(ExportSessionTest, ThreeSegmentsInH264MatchTheCompositionAndReportProgress) {
    // 0–1 s shows source 0–1 s, 1–1.5 s shows source 2–2.5 s, 1.5–2.5 s shows source 0.5–1.5 s.
    std::vector<double> progressSeen;
    // Guards the list because the hook runs wherever the session calls the compositor, which need
    // not be the test's thread.
    std::mutex progressMutex;
    auto compositor = std::make_shared<PassThroughCompositor>();
    // The hook needs the session, but the session needs the timeline that carries the hook. The
    // pointer breaks that circle and is filled in between construction and run().
    ExportSession* running = nullptr;
    compositor->onCompose = [&](const VideoCompositionRequest&) {
        std::lock_guard lock(progressMutex);
        progressSeen.push_back(running->progress());
    };
    Timeline timeline = makeTimeline(hdSource,
                                     {{MediaTime(0, 1), MediaTime(0, 1), MediaTime(1, 1)},
                                      {MediaTime(2, 1), MediaTime(1, 1), MediaTime(1, 2)},
                                      {MediaTime(1, 2), MediaTime(3, 2), MediaTime(1, 1)}},
                                     1920, 1080, 24, [compositor] { return compositor; });
    const auto output = dir / "three.mp4";
    ExportSession session(timeline.composition, timeline.video, timeline.mix, ExportPreset::h264_1080p, output,
                          {.speedPreset = "veryfast"});
    running = &session;
    EXPECT_EQ(session.progress(), 0.0);
    session.run();
    EXPECT_EQ(session.status(), ExportSession::Status::completed);
    EXPECT_EQ(session.progress(), 1.0);
    // Has to stop the test on failure: back() below is undefined on an empty list, and a handful
    // of values would say little about the order.
    ASSERT_GT(progressSeen.size(), 10u);
    // Equal neighbours are allowed; progress may stand still between two frames but must not go
    // back.
    for (std::size_t i = 1; i < progressSeen.size(); ++i) EXPECT_LE(progressSeen[i - 1], progressSeen[i]);
    // Even at the last composed frame the export is not finished, so 1.0 is kept for a completed
    // run.
    EXPECT_LT(progressSeen.back(), 1.0);

    auto video = probeStream(output, "v:0");
    EXPECT_EQ(video["codec_name"], "h264");
    EXPECT_EQ(video["width"], "1920");
    EXPECT_EQ(video["height"], "1080");
    EXPECT_EQ(video["r_frame_rate"], "24/1");
    // 1 + 0.5 + 1 seconds at 24 frames a second are 60 frames.
    EXPECT_EQ(video["nb_read_frames"], "60");
    EXPECT_NEAR(std::stod(video["duration"]), 2.5, 1e-6);
    // The container's duration also covers the sound, and AAC comes in packets of fixed length
    // that need not end with the last picture, hence the tolerance of one frame.
    EXPECT_NEAR(std::stod(probeFormat(output)["duration"]), 2.5, 1.0 / 24);
    auto audio = probeStream(output, "a:0");
    EXPECT_EQ(audio["codec_name"], "aac");
    EXPECT_GT(peakLevel(output), -30.0);

    // Frame 24 (1 s) is source frame 48 (2 s), as ffmpeg itself decodes it.
    VideoDecoder decoder(output);
    EXPECT_EQ(frameIndexOf(decoder.frameAt(MediaTime(1, 1))), 48);
    // 2 s lies 0.5 s into the third segment, which starts at source 0.5 s, so it shows source 1 s,
    // frame 24.
    EXPECT_EQ(frameIndexOf(decoder.frameAt(MediaTime(2, 1))), 24);
    const std::string exported = ffmpegRgbaFrame({"-ss", "1"}, output);
    const std::string reference = ffmpegRgbaFrame({"-ss", "2"}, hdSource);
    // psnr gets bare pointers and a pixel count, so both buffers must be known to hold 1920 × 1080
    // × 4 bytes before it reads them.
    ASSERT_EQ(exported.size(), 1920u * 1080u * 4u);
    ASSERT_EQ(reference.size(), exported.size());
    // H.264 is lossy, so the pictures are compared by their signal-to-noise ratio and not byte by
    // byte.
    EXPECT_GT(psnr(reinterpret_cast<const std::uint8_t*>(exported.data()),
                   reinterpret_cast<const std::uint8_t*>(reference.data()), 1920u * 1080u),
              35.0);
}

TEST_F(ExportSessionTest, EachPresetWritesItsCodecProfileSizeAndContainer) {
    const struct Case {
        ExportPreset preset;
        const char* codec;
        const char* profile;
        const char* width;
        const char* height;
        const char* brand;
        const char* audioCodec;
    } cases[] = {
        {ExportPreset::h265_4k, "hevc", "Main", "3840", "2160", "isom", "aac"},
        {ExportPreset::prores422, "prores", "Standard", "1920", "1080", "qt  ", "pcm_s16le"},
        {ExportPreset::prores4444, "prores", "4444", "1920", "1080", "qt  ", "pcm_s16le"},
        {ExportPreset::proresProxy, "prores", "Proxy", "1920", "1080", "qt  ", "pcm_s16le"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.preset)));
        Timeline timeline = shortTimeline();
        // All presets write to the same meaningless extension, so the differing containers checked
        // below must follow from the preset and not from the file name.
        const auto output = dir / (std::string(rawValue(c.preset)) + ".movie");
        ExportSession(timeline.composition, timeline.video, timeline.mix, c.preset, output,
                      {.speedPreset = "ultrafast"})
            .run();
        auto video = probeStream(output, "v:0");
        EXPECT_EQ(video["codec_name"], c.codec);
        EXPECT_EQ(video["profile"], c.profile);
        // The timeline renders at 320 × 240, so the size in the file is the preset's and not the
        // composition's.
        EXPECT_EQ(video["width"], c.width);
        EXPECT_EQ(video["height"], c.height);
        EXPECT_EQ(video["nb_read_frames"], "12");
        // A brand is always four characters, so "qt" is padded with two blanks, which keyValues
        // keeps.
        EXPECT_EQ(probeFormat(output)["TAG:major_brand"], c.brand);
        EXPECT_EQ(probeStream(output, "a:0")["codec_name"], c.audioCodec);
    }
}

// The shortest movies: the encoders' look-ahead and the muxer's timing must hold for a single frame too.
TEST_F(ExportSessionTest, OneAndTwoFrameExportsKeepEveryFrameInEachCodec) {
    for (const ExportPreset preset : {ExportPreset::h264_1080p, ExportPreset::h265_1080p, ExportPreset::prores422}) {
        for (const int frames : {1, 2}) {
            SCOPED_TRACE(std::string(rawValue(preset)) + ", " + std::to_string(frames) + " frame(s)");
            const Timeline timeline =
                makeTimeline(smallSource, {{MediaTime(0, 1), MediaTime(0, 1), MediaTime(frames, 24)}}, 320, 240, 24,
                             [] { return std::make_shared<PassThroughCompositor>(); });
            const auto output = dir / (std::string(rawValue(preset)) + "-" + std::to_string(frames) + ".movie");
            ASSERT_NO_THROW(ExportSession(timeline.composition, timeline.video, timeline.mix, preset, output,
                                          {.speedPreset = "ultrafast"})
                                .run());
            EXPECT_EQ(probeStream(output, "v:0")["nb_read_frames"], std::to_string(frames));
            // Counts the frames a second time through the project's own decoder, so a last frame
            // that only ffprobe can reach is noticed too.
            VideoDecoder decoder(output);
            int decoded = 0;
            while (decoder.nextFrame()) ++decoded;
            EXPECT_EQ(decoded, frames);
        }
    }
}

TEST_F(ExportSessionTest, ATrackAtVolumeZeroIsSilent) {
    // Full volume goes first as a control: it shows that the source is audible, so the silence of
    // the second pass comes from the mix. The second pass also writes over the first one's file.
    for (const float volume : {1.0f, 0.0f}) {
        SCOPED_TRACE(volume);
        Timeline timeline = shortTimeline();
        timeline.mix->trackVolumes[timeline.audioTracks.front()].setVolume(volume, MediaTime(0, 1));
        const auto output = dir / "volume.mov";
        // This preset stores the sound as PCM, so zero samples stay exactly zero and the peak can
        // be compared with -INFINITY without a tolerance.
        ExportSession(timeline.composition, timeline.video, timeline.mix, ExportPreset::proresProxy, output).run();
        if (volume == 0) EXPECT_EQ(peakLevel(output), -INFINITY);
        else EXPECT_GT(peakLevel(output), -30.0);
    }
}

TEST_F(ExportSessionTest, HalfFloatFramesGiveTenBitBt2020PqHevc) {
    Timeline timeline = makeTimeline(smallSource, {{MediaTime(0, 1), MediaTime(0, 1), MediaTime(1, 4)}}, 640, 360, 24,
                                     [] { return std::make_shared<HalfFloatCompositor>(0x3800); });  // 0.5
    const auto output = dir / "hdr.mp4";
    ExportSession(timeline.composition, timeline.video, timeline.mix, ExportPreset::h265_1080p, output,
                  {.speedPreset = "ultrafast"})
        .run();
    auto video = probeStream(output, "v:0");
    EXPECT_EQ(video["profile"], "Main 10");
    EXPECT_EQ(video["pix_fmt"], "yuv420p10le");
    EXPECT_EQ(video["color_primaries"], "bt2020");
    EXPECT_EQ(video["color_transfer"], "smpte2084");
    EXPECT_EQ(video["color_space"], "bt2020nc");
    // Grey 0.5 is luma code 64 + 0.5 × 876 = 502 in limited-range 10 bits.
    const VideoFrame frame = VideoDecoder(output).frameAt(MediaTime(0, 1));
    // The read below takes two bytes per sample, which is only right for the 10-bit format.
    ASSERT_EQ(frame.format(), PixelFormat::yuv420p10);
    std::uint16_t luma;
    // The sample in the middle of the 1920 × 1080 picture: row 540, column 960, two bytes per
    // column. The frame is one flat grey, so scaling up from 640 × 360 does not change its value.
    std::memcpy(&luma, frame.plane(0).data + frame.plane(0).stride * 540 + 2 * 960, 2);
    EXPECT_NEAR(luma, 502, 3);
}

TEST_F(ExportSessionTest, CancelledOrFailedExportsLeaveTheTargetAsItWas) {
    enum class Ending { cancelledBeforeRun, cancelledWhileComposing, compositorFails };
    const struct Case {
        const char* name;
        Ending ending;
        MediaError::Kind kind;
        ExportSession::Status status;
    } cases[] = {
        {"cancelled before", Ending::cancelledBeforeRun, MediaError::Kind::cancelled, ExportSession::Status::cancelled},
        {"cancelled midway", Ending::cancelledWhileComposing, MediaError::Kind::cancelled,
         ExportSession::Status::cancelled},
        {"compositor fails", Ending::compositorFails, MediaError::Kind::encodingFailed, ExportSession::Status::failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir target;
        const auto output = target / "movie.mp4";
        // An earlier file at the target shows whether an unsuccessful export touches it.
        TestSupport::writeFile(output, "the previous export");
        auto compositor = std::make_shared<PassThroughCompositor>();
        ExportSession* running = nullptr;
        std::atomic<int> composed = 0;
        compositor->onCompose = [&](const VideoCompositionRequest&) {
            // Acts once, at the sixth of 12 frames, when some pictures are already composed and
            // others are still to come. The counter is atomic so that it holds on whatever thread
            // compose is called.
            if (++composed != 6) return;
            if (c.ending == Ending::cancelledWhileComposing) running->cancel();
            // The compositor throws a plain runtime_error, yet run() must report it as a
            // MediaError of kind encodingFailed.
            if (c.ending == Ending::compositorFails) throw std::runtime_error("out of paint");
        };
        Timeline timeline = shortTimeline(compositor);
        ExportSession session(timeline.composition, timeline.video, timeline.mix, ExportPreset::h264_1080p, output,
                              {.speedPreset = "ultrafast"});
        running = &session;
        if (c.ending == Ending::cancelledBeforeRun) session.cancel();
        try {
            session.run();
            // Records the failure without leaving the loop, so the status and the target are still
            // checked for this case.
            ADD_FAILURE() << "the export succeeded";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), c.kind) << error.what();
        }
        EXPECT_EQ(session.status(), c.status);
        EXPECT_LT(session.progress(), 1.0);
        EXPECT_EQ(TestSupport::readFile(output), "the previous export");
        // Counts the folder's entries: a result of 1 means that movie.mp4 is alone and no partial
        // file was left beside it.
        EXPECT_EQ(
            std::distance(std::filesystem::directory_iterator(target.path()), std::filesystem::directory_iterator()),
            1);
    }
}

TEST_F(ExportSessionTest, RefusesFoldersMissingFoldersAndEmptyCompositions) {
    std::filesystem::create_directory(dir / "a folder");
    Timeline timeline = shortTimeline();
    // The first two cases use a valid composition so that only the path can be refused; the third
    // has a usable path and nothing to export.
    const struct Case {
        const char* name;
        std::filesystem::path output;
        std::shared_ptr<const Composition> composition;
        const char* message;
    } cases[] = {
        {"folder", dir / "a folder", timeline.composition, "it is a folder"},
        {"missing folder", dir / "nowhere" / "movie.mp4", timeline.composition, "does not exist"},
        {"empty", dir / "empty.mp4", std::make_shared<Composition>(), "the composition is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stands outside the try block: building a session with a bad target must not throw, the
        // refusal comes from run().
        ExportSession session(c.composition, timeline.video, timeline.mix, ExportPreset::h264_1080p, c.output);
        try {
            session.run();
            ADD_FAILURE() << "the export succeeded";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaError::Kind::invalidArgument);
            // Looks for a fragment, so the message may also name the path or add other words
            // around it.
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
        EXPECT_EQ(session.status(), ExportSession::Status::failed);
    }
    // A refusal must have no side effects: the folder is not replaced, the missing one is not
    // created, and no empty movie appears.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a folder"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    EXPECT_FALSE(std::filesystem::exists(dir / "empty.mp4"));
}

}  // namespace
