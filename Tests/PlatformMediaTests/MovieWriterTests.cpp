// Writing movies: each encoder's output as ffprobe sees it, frames coming back in order, and the target
// file replaced only when a write succeeds.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <stop_token>
#include <sys/wait.h>
#include <unistd.h>

#include "MediaTestSupport.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/VideoDecoder.h"
#include "Support/TempDir.h"

namespace {

using namespace Platform::Media;
using Platform::Core::MediaTime;
using namespace MediaTestSupport;
using TestSupport::TempDir;

// ffprobe's key=value lines for the first stream of a kind, as a map.
std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const char* stream) {
    // Counting frames makes ffprobe decode the whole stream, so nb_read_frames is what can really
    // be read and not a number taken from the container's header.
    std::istringstream text(
        ffprobe({"-count_frames", "-select_streams", stream, "-show_entries",
                 "stream=codec_name,profile,width,height,pix_fmt,nb_read_frames,duration,sample_rate,channels", "-of",
                 "default=noprint_wrappers=1"},
                file));
    std::map<std::string, std::string> values;
    std::string line;
    while (std::getline(text, line))
        if (auto equals = line.find('='); equals != std::string::npos)
            values[line.substr(0, equals)] = line.substr(equals + 1);
    // A key that ffprobe did not print reads as an empty string through the map's operator[],
    // which then fails the comparison in the caller.
    return values;
}

// Makes a 440 Hz sine with the same value in each channel, stored frame by frame: 0.6 s at 44100
// Hz in stereo is 26460 frames and 52920 samples. Each call starts again at phase zero.
AudioBuffer tone(int sampleRate, int channels, double seconds, double amplitude = 0.5) {
    AudioBuffer buffer;
    buffer.sampleRate = sampleRate;
    buffer.channelCount = channels;
    const auto frames = static_cast<std::size_t>(std::lround(seconds * sampleRate));
    for (std::size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            buffer.samples.push_back(
                static_cast<float>(amplitude * std::sin(2 * M_PI * 440.0 * static_cast<double>(i) / sampleRate)));
    return buffer;
}

// The frames are given no times here; their place in the sequence decides when they are shown.
void writeIndexedFrames(MovieWriter& writer, int count, int width, int height) {
    for (int i = 0; i < count; ++i) writer.appendVideo(indexedFrame(i, width, height));
}

std::vector<std::filesystem::path> folderContents(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // Directory iteration has no fixed order, so the names are sorted to make lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(MovieWriter, EachEncoderWritesWhatWasAskedFor) {
    // The first columns are the request and the last three are what ffprobe must report. An empty
    // profile leaves the choice to the writer, which is expected to give High for H.264. The
    // frames fed in are always 8-bit 4:2:0, so the 10-bit and 4:2:2 rows also prove that the
    // writer converts them.
    struct Case {
        const char* name;
        ContainerFormat container;
        VideoCodec codec;
        const char* profile;
        const char* codecName;
        const char* profileName;
        const char* pixelFormat;
    } cases[] = {
        {"H.264", ContainerFormat::mp4, VideoCodec::h264, "", "h264", "High", "yuv420p"},
        {"H.264 main", ContainerFormat::quickTime, VideoCodec::h264, "main", "h264", "Main", "yuv420p"},
        {"HEVC", ContainerFormat::mp4, VideoCodec::hevc, "main", "hevc", "Main", "yuv420p"},
        {"HEVC 10-bit", ContainerFormat::mp4, VideoCodec::hevc, "main10", "hevc", "Main 10", "yuv420p10le"},
        {"ProRes Proxy", ContainerFormat::quickTime, VideoCodec::prores, "proxy", "prores", "Proxy", "yuv422p10le"},
        {"ProRes LT", ContainerFormat::quickTime, VideoCodec::prores, "lt", "prores", "LT", "yuv422p10le"},
        {"ProRes 422", ContainerFormat::quickTime, VideoCodec::prores, "standard", "prores", "Standard", "yuv422p10le"},
        {"ProRes HQ", ContainerFormat::quickTime, VideoCodec::prores, "hq", "prores", "HQ", "yuv422p10le"},
        {"ProRes 4444", ContainerFormat::quickTime, VideoCodec::prores, "4444", "prores", "4444",
         "yuva444p12le"},  // with alpha, as decoded
    };
    TempDir dir;
    for (const Case& c : cases) {
        for (const int frames : {60, 2, 1}) {  // the shortest movies too: encoder look-ahead and muxer timing
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(frames) + " frames");
            const auto target = dir / (std::string(c.name) + "-" + std::to_string(frames) +
                                       (c.container == ContainerFormat::mp4 ? ".mp4" : ".mov"));
            {
                // The inner block destroys the writer before ffprobe opens the file, so the probe
                // sees the finished result only.
                MovieWriter writer(target, {.container = c.container,
                                            .video = VideoEncoding{.codec = c.codec,
                                                                   .width = 192,
                                                                   .height = 108,
                                                                   .profile = c.profile,
                                                                   .speedPreset = "veryfast"}});
                writeIndexedFrames(writer, frames, 192, 108);
                // Without this call the target would not be written at all; destroying the writer
                // gives the movie up.
                writer.finish();
            }
            auto stream = probeStream(target, "v:0");
            EXPECT_EQ(stream["codec_name"], c.codecName);
            EXPECT_EQ(stream["profile"], c.profileName);
            EXPECT_EQ(stream["pix_fmt"], c.pixelFormat);
            EXPECT_EQ(stream["width"], "192");
            EXPECT_EQ(stream["height"], "108");
            EXPECT_EQ(stream["nb_read_frames"], std::to_string(frames));
            // ffprobe prints six decimals, so one frame reads as 0.033333 against 1/30, well
            // within the tolerance. A last frame without its own duration would be off by 0.033.
            EXPECT_NEAR(std::stod(stream["duration"]), frames / 30.0, 1e-5);  // at 30 fps, the last frame included
        }
    }
}

TEST(MovieWriter, FramesComeBackInOrderScaledAndConverted) {
    TempDir dir;
    const auto target = dir / "scaled.mp4";
    {
        // Frames of 160x90 go into a 320x180 movie, so each index column grows from 10 to 20
        // pixels and stays readable. The low quality value asks for light compression, which helps
        // to keep the columns distinct.
        MovieWriter writer(target,
                           {.video = VideoEncoding{.width = 320, .height = 180, .frameRate = {25, 1}, .quality = 12}});
        for (int i = 0; i < 30; ++i) writer.appendVideo(indexedFrame(i, 160, 90));  // scaled up on the way
        writer.finish();
        EXPECT_EQ(writer.videoFrameCount(), 30);
    }
    VideoDecoder decoder(target);
    EXPECT_EQ(decoder.track().width, 320);
    for (int i = 0; i < 30; ++i) {
        std::optional<VideoFrame> frame = decoder.nextFrame();
        // Stops the test here, since the lines below dereference the frame.
        ASSERT_TRUE(frame);
        EXPECT_EQ(frameIndexOf(*frame), i);
        // The container may use another timescale than 25, so the instants are compared and not
        // the raw numbers.
        EXPECT_TRUE(sameInstant(frame->time, MediaTime(i, 25)));
    }
    // After the last frame the decoder answers with an empty optional rather than an error, which
    // also proves that no frame was added.
    EXPECT_FALSE(decoder.nextFrame());
}

TEST(MovieWriter, WritesAudioInEachCodec) {
    struct Case {
        const char* name;
        ContainerFormat container;
        AudioCodec codec;
        const char* codecName;
    } cases[] = {
        {"AAC", ContainerFormat::mp4, AudioCodec::aac, "aac"},
        {"PCM 16", ContainerFormat::quickTime, AudioCodec::pcm16, "pcm_s16le"},
        {"PCM 24", ContainerFormat::quickTime, AudioCodec::pcm24, "pcm_s24le"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = dir / (std::string(c.name) + (c.container == ContainerFormat::mp4 ? ".mp4" : ".mov"));
        MovieWriter writer(target, {.container = c.container,
                                    .video = VideoEncoding{.width = 64, .height = 36, .speedPreset = "ultrafast"},
                                    .audio = AudioEncoding{.codec = c.codec, .sampleRate = 48000, .channelCount = 2}});
        writeIndexedFrames(writer, 30, 64, 36);
        // Two buffers test that the resampler carries on across calls. 0.6 s holds 264 whole
        // cycles of the tone, so the second buffer continues the wave without a jump, and together
        // they last 1.0 s.
        writer.appendAudio(tone(44100, 2, 0.6));  // resampled to 48 kHz
        writer.appendAudio(tone(44100, 2, 0.4));
        writer.finish();
        auto stream = probeStream(target, "a:0");
        EXPECT_EQ(stream["codec_name"], c.codecName);
        EXPECT_EQ(stream["sample_rate"], "48000");
        EXPECT_EQ(stream["channels"], "2");
        // AAC works in blocks of 1024 samples, about 21 ms at 48 kHz, so the length may differ by
        // a block.
        EXPECT_NEAR(std::stod(stream["duration"]), 1.0, 0.03);
    }
}

TEST(MovieWriter, MonoSoundKeepsItsLevelOnBothSides) {
    TempDir dir;
    const auto target = dir / "mono.mov";
    const AudioBuffer mono = tone(48000, 1, 0.25, 0.5);
    {
        // No video is set, so this also covers a movie with sound alone.
        MovieWriter writer(
            target, {.container = ContainerFormat::quickTime,
                     .audio = AudioEncoding{.codec = AudioCodec::pcm24, .sampleRate = 48000, .channelCount = 2}});
        writer.appendAudio(mono);
        writer.finish();
    }
    AudioReader reader(target);
    const AudioBuffer back = reader.readAll();
    ASSERT_EQ(back.channelCount, 2);
    // Input and output rates are equal, so not a single frame may be gained or lost. The check
    // also keeps the loop below inside the mono buffer.
    ASSERT_EQ(back.frameCount(), mono.frameCount());
    // Looks at 124 of the 12000 frames. Frame i of the stereo result sits at samples 2i and 2i +
    // 1, and both must equal mono sample i. Spreading mono over two sides at equal power would
    // turn 0.5 into about 0.354 and fail, while 24-bit rounding stays far below the tolerance.
    for (std::int64_t i = 0; i < back.frameCount(); i += 97)
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(back.samples[static_cast<std::size_t>(2 * i + c)], mono.samples[static_cast<std::size_t>(i)],
                        1e-5);
}

// An export killed with the editor leaves its temporary in the movie's folder; the next write into that folder
// removes it, and only it: a temporary whose writer still runs (another editor's export) and files that are not
// ours stay.
TEST(MovieWriter, TheNextWriteIntoAFolderRemovesTheTemporariesOfKilledWrites) {
    TempDir dir;
    // The child ends at once and is then waited for, which leaves the id of a process that no
    // longer exists. It uses _exit so that it runs none of the test program's exit handlers and
    // does not flush output buffered by the parent.
    const pid_t killed = ::fork();
    if (killed == 0) ::_exit(0);
    ::waitpid(killed, nullptr, 0);
    // The process id in the name is what tells the writer whose temporary this is, and here that
    // process is gone.
    const std::string stale = ".orvanta-" + std::to_string(killed) + "-0123456789ab.tmp";
    // The parent of the test process serves as another running program: its id is valid but is not
    // the writer's own.
    const std::string running = ".orvanta-" + std::to_string(::getppid()) + "-0123456789ab.tmp";
    // Has the same beginning and ending but no process id, so a match on those alone would delete
    // it wrongly.
    const std::string notOurs = ".orvanta-notes.tmp";
    for (const auto& name : {stale, running, notOurs}) TestSupport::writeFile(dir / name, "half a movie");
    {
        MovieWriter writer(dir / "next.mp4",
                           {.video = VideoEncoding{.width = 64, .height = 36, .speedPreset = "ultrafast"}});
        writeIndexedFrames(writer, 3, 64, 36);
        writer.finish();
    }
    std::vector<std::filesystem::path> kept{running, notOurs, "next.mp4"};
    std::sort(kept.begin(), kept.end());
    // The exact list also shows that the new write left no temporary of its own behind.
    EXPECT_EQ(folderContents(dir.path()), kept);
}

TEST(MovieWriter, CancelledOrFailedWritesLeaveTheTargetAsItWas) {
    TempDir dir;
    const auto target = dir / "movie.mp4";
    // Known text in place of a movie makes any change to the target visible. It is compared once,
    // after all the unsuccessful writes below.
    TestSupport::writeFile(target, "the previous movie");
    const WriterSettings settings{.video = VideoEncoding{.width = 64, .height = 36, .speedPreset = "ultrafast"}};

    {  // cancelled between frames
        std::stop_source stop;
        WriterSettings cancellable = settings;
        cancellable.cancellation = stop.get_token();
        MovieWriter writer(target, cancellable);
        writeIndexedFrames(writer, 10, 64, 36);
        // Ten frames are already accepted when the stop is requested, so the next append has to
        // notice it.
        stop.request_stop();
        try {
            writer.appendVideo(indexedFrame(10, 64, 36));
            ADD_FAILURE() << "a frame written after cancellation";
        } catch (const MediaError& error) {
            EXPECT_EQ(error.kind(), MediaError::Kind::cancelled);
        }
        // Finishing after cancellation must throw too; returning normally would tell the caller
        // that a movie is in place.
        EXPECT_THROW(writer.finish(), MediaError);
    }
    {  // cancelled while the encoder flushes its delayed packets
        std::stop_source stop;
        WriterSettings cancellable = settings;
        cancellable.video->speedPreset = "medium";  // look-ahead: packets come out long after their frames
        cancellable.cancellation = stop.get_token();
        MovieWriter writer(target, cancellable);
        writeIndexedFrames(writer, 20, 64, 36);
        // All frames are in by now, so only finish itself can notice the request.
        stop.request_stop();
        EXPECT_THROW(writer.finish(), MediaError);
    }
    {  // a failure in the middle of the write
        MovieWriter writer(target, settings);
        writeIndexedFrames(writer, 5, 64, 36);
        // This error ends the whole write, and so the valid frame appended next is refused as
        // well.
        EXPECT_THROW(writer.appendAudio(tone(48000, 2, 0.1)), MediaError);      // the movie has no audio
        EXPECT_THROW(writer.appendVideo(indexedFrame(5, 64, 36)), MediaError);  // the write is over
    }
    {  // given up without finishing
        // Nothing is called after the frames, so the destructor alone has to remove the unfinished
        // temporary.
        MovieWriter writer(target, settings);
        writeIndexedFrames(writer, 5, 64, 36);
    }
    // settings refused before anything is written
    EXPECT_THROW(MovieWriter(target, {.audio = AudioEncoding{.codec = AudioCodec::pcm16}}),
                 MediaError);  // no PCM in MP4
    // 63 is odd, and 4:2:0 video stores chroma at half the width, so it does not divide evenly.
    EXPECT_THROW(MovieWriter(target, {.video = VideoEncoding{.width = 63, .height = 36}}), MediaError);
    EXPECT_THROW(MovieWriter(target, {.video = VideoEncoding{.width = 64, .height = 36, .profile = "extreme"}}),
                 MediaError);
    // The writer does not create missing folders.
    EXPECT_THROW(MovieWriter(dir / "no-such-folder" / "movie.mp4", settings), MediaError);

    EXPECT_EQ(TestSupport::readFile(target), "the previous movie");
    // One look at the folder covers all the attempts above: a temporary left by any of them would
    // be listed beside the movie.
    EXPECT_EQ(folderContents(dir.path()), std::vector<std::filesystem::path>{"movie.mp4"});

    {  // and a successful write replaces it
        // Uses the same target and settings as the abandoned writes, so what differs is that
        // finish is reached.
        MovieWriter writer(target, settings);
        writeIndexedFrames(writer, 3, 64, 36);
        writer.finish();
    }
    EXPECT_NE(TestSupport::readFile(target), "the previous movie");
    // The temporary must be gone after success too, leaving the new movie under the old name.
    EXPECT_EQ(folderContents(dir.path()), std::vector<std::filesystem::path>{"movie.mp4"});
}

}  // namespace
