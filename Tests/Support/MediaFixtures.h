#pragma once
// Test media made at test time with the ffmpeg command line.
//
// Video frames carry their own index: the top quarter of the picture is sixteen columns, column k white
// when bit k of the frame index is set and black otherwise, so a decoder test can tell exactly which
// frame it got (`frameIndexFromLuma`). Audio is a sine tone.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

struct VideoFixtureOptions {
    int width = 320;
    int height = 240;
    std::string frameRate = "25";  // as ffmpeg reads it: "25", "30000/1001"
    double seconds = 2.0;
    std::string codec = "libx264";
    std::string pixelFormat = "yuv420p";
    bool withAudio = false;
    int audioSampleRate = 48000;
    int audioChannels = 2;
    double audioSeconds = 0.0;  // with audio: its length when not the video's (the file is not cut to the shorter)
    double audioFrequency = 440.0;
    bool colorfulBackground = false;                  // testsrc2 below the index bars instead of flat gray
    std::string extraFilter{};                        // appended to the video filter chain, such as "setpts=…"
    std::vector<std::string> extraOutputArguments{};  // after the codec options: "-g", "250", "-bf", "3"…
    int rotation = 0;       // when not 0, the video track is tagged to be shown turned by this many degrees
    bool drawIndex = true;  // false: plain frames, much faster to make at large sizes (no index to read back)
};

struct AudioFixtureOptions {
    int sampleRate = 48000;
    int channels = 2;
    double seconds = 1.0;
    double frequency = 440.0;
    std::string codec = "pcm_s16le";
};

/// Writes a movie whose frames show their index (unless `drawIndex` is off); the extension of `path`
/// picks the container.
/// Throws std::runtime_error with ffmpeg's output when ffmpeg fails.
std::filesystem::path makeIndexedVideo(const std::filesystem::path& path, const VideoFixtureOptions& options = {});
/// Three seconds at 24 fps, each frame one flat grey: frame n has luma 30 + (47 n mod 190) (limited range), so
/// neighbouring frames differ by at least 47 codes.
std::filesystem::path makeDistinctGreysVideo(const std::filesystem::path& path);
/// A textured square moving over a still, textured background: footage for tracking. The square's top left
/// corner is at (x(t), y(t)) pixels from the picture's top left, t the frame's time in seconds (ffmpeg
/// expressions; the overlay rounds them down to even numbers in 4:2:0).
struct MovingSquareOptions {
    int width = 640;
    int height = 360;
    std::string frameRate = "30000/1001";
    double seconds = 10.0;
    int side = 96;
    std::string x = "40+45*t";
    std::string y = "130+90*sin(0.9*t)";
    std::string sideExpression{};  // when set, the square's side over time (an ffmpeg expression in t)
};
std::filesystem::path makeMovingSquareVideo(const std::filesystem::path& path, const MovingSquareOptions& options = {});

/// Writes a sine tone; the extension of `path` picks the container.
std::filesystem::path makeToneAudio(const std::filesystem::path& path, const AudioFixtureOptions& options = {});
/// One channel's sine of a multichannel tone.
struct ChannelTone {
    double frequency = 440.0;
    double amplitude = 0.0;  ///< 0: the channel is silent
};
/// Writes 48 kHz float PCM in the ffmpeg channel `layout` ("5.1", "stereo"…), `tones` in the layout's channel
/// order; the extension of `path` picks the container.
std::filesystem::path makeChannelTonesAudio(const std::filesystem::path& path, const std::string& layout,
                                            const std::vector<ChannelTone>& tones, double seconds = 1.0);
/// A movie of one flat colour, coded losslessly in 4:4:4 H.264 (so a picture test reads its colour back exactly).
/// `rgbFilter`, when set, is an ffmpeg filter run on the picture in RGB, such as "geq=r='N/2':g=128:b='255-N/2'"
/// for a colour that changes from frame to frame.
struct FlatColorVideoOptions {
    std::string color = "black";  // as ffmpeg names it: "red", "0x808080"
    int width = 160;
    int height = 90;
    std::string frameRate = "25";
    double seconds = 4.0;
    std::string rgbFilter{};
    int keyframeInterval = 0;  // 0: the encoder's own
};
std::filesystem::path makeFlatColorVideo(const std::filesystem::path& path, const FlatColorVideoOptions& options = {});
/// A movie of ffmpeg's moving test pattern (testsrc) coded with libx264's defaults: ordinary footage whose
/// pictures differ from frame to frame.
std::filesystem::path makeTestPatternVideo(const std::filesystem::path& path, int width = 160, int height = 90,
                                           double seconds = 4.0);
/// Writes a still image of the test pattern; the extension picks the format (.png, .jpg).
std::filesystem::path makeStillImage(const std::filesystem::path& path, int width = 320, int height = 240);

/// Mono PCM (32-bit float unless `codec` says otherwise) of the ffmpeg expression `expression` of t (aevalsrc), at
/// `sampleRate` for `seconds`; the extension of `path` picks the container. An expression with commas is quoted:
/// "'if(lt(t,2),0,sin(2*PI*440*t))'".
std::filesystem::path makeExpressionAudio(const std::filesystem::path& path, const std::string& expression,
                                          int sampleRate, double seconds, const std::string& codec = "pcm_f32le");
/// A 1 s movie (64 × 48 black at 25 fps) whose sound, a 440 Hz sine at 1/8 in mono, starts 0.3 s after its picture
/// as a camera's may (an empty edit in a MOV, a later start in an MP4); `audioCodec` codes it ("pcm_s16le", "aac").
std::filesystem::path makeLateSoundMovie(const std::filesystem::path& path, const std::string& audioCodec);
/// Writes `path` with the ffmpeg command line from `arguments` (inputs, filters, codecs; the output is appended):
/// for media made of several sources or filters that no named maker here draws.
std::filesystem::path makeWithFfmpeg(const std::filesystem::path& path, const std::vector<std::string>& arguments);

/// The first frame of the lavfi source `source` (such as "testsrc2=s=320x240") as raw `pixelFormat` bytes
/// ("rgb24", "bgra"), scaled to `size` ("WxH") when one is given; `scratch` is the file they pass through.
std::string rawFrameOfSource(const std::string& source, const std::string& pixelFormat,
                             const std::filesystem::path& scratch, const std::string& size = {});
/// A raw picture of `pixelFormat`, width × height, through the ffmpeg video filter `filter`: the reference a
/// test compares its own filter with, in the same raw layout. Scratch files go into `folder`.
std::string ffmpegFilteredPicture(const std::string& pixels, const std::string& pixelFormat, int width, int height,
                                  const std::string& filter, const std::filesystem::path& folder);

/// Reads back the frame index drawn by `makeIndexedVideo` from a luma plane; -1 when a column is
/// neither clearly black nor clearly white.
int frameIndexFromLuma(const std::uint8_t* luma, int stride, int width, int height);

}  // namespace TestSupport
