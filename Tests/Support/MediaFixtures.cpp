/*
 * Synthesises media for tests by describing pictures and sound as ffmpeg lavfi sources and
 * filters, then encoding them in a child process. The makers build an argument list, inputs first
 * and output options after, and hand it to runFfmpeg, which throws on a non-zero exit, so a
 * returned path means ffmpeg reported success. The index bars drawn for video frames and the
 * sampling in frameIndexFromLuma share one geometry and one pair of levels, so they have to change
 * together. Two helpers return raw picture bytes instead of a path, passing them through scratch
 * files.
 */
#include "MediaFixtures.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "Subprocess.h"
#include "TempDir.h"

namespace TestSupport {
namespace {

// Column k of the top quarter is white when bit k of the frame number N is set. The bits are computed on a
// 16-pixel-wide picture and scaled up without interpolation: evaluating the expression for every pixel
// of the full picture would make fixtures slow to generate.
const std::string indexBit = "255*mod(floor(N/pow(2,X)),2)";

// Frame 5 is binary 101, so columns 0 and 2 come out white. The quotes around the expression keep
// its commas from ending the filter, and neighbor scaling keeps column edges hard. The lower bound
// of 1 stops a picture under four rows high from asking for a bar of height 0.
std::string indexBars(int width, int height, const std::string& rate, const std::string& duration) {
    return "color=c=black:s=16x2:r=" + rate + ":d=" + duration + ",geq=lum='" + indexBit +
           "':cb=128:cr=128,scale=" + std::to_string(width) + ":" + std::to_string(std::max(1, height / 4)) +
           ":flags=neighbor";
}

// Returns a filter graph whose last output is unlabelled with or without the bars, so a caller can
// append another filter after a comma.
std::string videoSource(const VideoFixtureOptions& o) {
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    const std::string duration = std::to_string(o.seconds);
    const std::string picture = std::string(o.colorfulBackground ? "testsrc2=" : "color=c=gray:") + "s=" + size +
                                ":r=" + o.frameRate + ":d=" + duration + ",format=yuv420p";
    if (!o.drawIndex) return picture;
    // Gray is luma 128 exactly, as the index reader's thresholds expect.
    const std::string background = o.colorfulBackground ? picture : picture + ",lutyuv=y=128:u=128:v=128";
    return background + "[picture];" + indexBars(o.width, o.height, o.frameRate, duration) +
           ",format=yuv420p[bars];[picture][bars]overlay=0:0:shortest=1";
}

// The output path goes last because ffmpeg applies options to the next file named after them. -y
// replaces an existing file without asking, and -nostdin keeps ffmpeg from waiting on the test's
// input.
void runFfmpeg(std::vector<std::string> args, const std::filesystem::path& output) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(output.string());
    ProcessResult result = runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg failed for " + output.string() + ": " + result.output);
}

}  // namespace

std::filesystem::path makeIndexedVideo(const std::filesystem::path& path, const VideoFixtureOptions& o) {
    const std::string duration = std::to_string(o.seconds);
    std::string video = videoSource(o);
    // Runs after the bars are overlaid, so a filter that retimes, drops or repaints frames acts on
    // the drawn index too.
    if (!o.extraFilter.empty()) video += "," + o.extraFilter;
    std::vector<std::string> args = {"-f", "lavfi", "-i", video};
    if (o.withAudio) {
        const std::string audioDuration = o.audioSeconds > 0 ? std::to_string(o.audioSeconds) : duration;
        // This second input must precede the output options below: an option placed before -i
        // would apply to that input instead.
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=" + std::to_string(o.audioFrequency) + ":sample_rate=" +
                                     std::to_string(o.audioSampleRate) + ":duration=" + audioDuration});
        args.insert(args.end(), {"-ac", std::to_string(o.audioChannels)});
    }
    args.insert(args.end(), {"-c:v", o.codec, "-pix_fmt", o.pixelFormat});
    // A low constant quantiser keeps the bars close to pure black and white after coding, well
    // clear of the reader's thresholds.
    if (o.codec == "libx264") args.insert(args.end(), {"-preset", "ultrafast", "-qp", "10"});
    if (o.codec == "libx265") args.insert(args.end(), {"-preset", "ultrafast", "-x265-params", "log-level=error"});
    // Coming after the defaults, a repeated option such as -qp overrides the value set above,
    // since ffmpeg takes the last one.
    args.insert(args.end(), o.extraOutputArguments.begin(), o.extraOutputArguments.end());
    if (o.withAudio) {
        // The comparison is case-sensitive: ".mov" gets PCM, while any other extension, ".MOV"
        // included, gets AAC.
        args.insert(args.end(), {"-c:a", path.extension() == ".mov" ? "pcm_s16le" : "aac"});
        if (o.audioSeconds <= 0) args.push_back("-shortest");
    }
    if (o.rotation == 0) {
        runFfmpeg(args, path);
        return path;
    }
    // Encoding drops a rotation tag; a second pass copying the streams keeps it.
    const std::filesystem::path unrotated = path.parent_path() / ("unrotated-" + path.filename().string());
    runFfmpeg(args, unrotated);
    // Copying the streams leaves the coded frames, and so their index, unchanged. The intermediate
    // file keeps the extension of the target, so both passes use the same container.
    runFfmpeg({"-i", unrotated.string(), "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(o.rotation)},
              path);
    std::filesystem::remove(unrotated);
    return path;
}

// The step 47 shares no factor with 190, so greys repeat only after 190 frames and these 72 all
// differ. Frame 4 has luma 30+188=218 and frame 5 wraps to 30+45=75. The bars are off because geq
// repaints the whole picture.
std::filesystem::path makeDistinctGreysVideo(const std::filesystem::path& path) {
    VideoFixtureOptions options;
    options.frameRate = "24";
    options.seconds = 3;
    options.drawIndex = false;
    options.extraFilter = "geq=lum='30+mod(47*N,190)':cb=128:cr=128";
    return makeIndexedVideo(path, options);
}

std::filesystem::path makeMovingSquareVideo(const std::filesystem::path& path, const MovingSquareOptions& o) {
    const std::string rate = ":r=" + o.frameRate + ":d=" + std::to_string(o.seconds);
    // Bluish waves behind, a reddish checked pattern for the square: both still, so only the square moves.
    const std::string background = "nullsrc=s=" + std::to_string(o.width) + "x" + std::to_string(o.height) + rate +
                                   ",geq=lum='110+50*sin(X/17)*cos(Y/23)':cb=150:cr=120,format=yuv420p";
    const std::string side = std::to_string(o.side);
    // The texture spans luma 38 (128-90) to 248 (128+90+30), so it never clips in 8 bits.
    const std::string square =
        "nullsrc=s=" + side + "x" + side + rate +
        ",geq=lum='128+90*sin(X*0.45)*sin(Y*0.6)+30*mod(floor(X/16)+floor(Y/16),2)':cb=90:cr=200,format=yuv420p";
    // eval=frame recomputes the size for every frame; by default scale would evaluate the
    // expression once. The texture is still drawn at the fixed side and then resized.
    const std::string growing = o.sideExpression.empty()
                                    ? std::string()
                                    : ",scale=w='" + o.sideExpression + "':h='" + o.sideExpression + "':eval=frame";
    runFfmpeg({"-f", "lavfi", "-i",
               background + "[bg];" + square + growing + "[fg];[bg][fg]overlay=x='" + o.x + "':y='" + o.y +
                   "':shortest=1,format=yuv420p",
               "-c:v", "libx264", "-preset", "ultrafast", "-crf", "16"},
              path);
    return path;
}

std::filesystem::path makeToneAudio(const std::filesystem::path& path, const AudioFixtureOptions& o) {
    runFfmpeg({"-f", "lavfi", "-i",
               "sine=frequency=" + std::to_string(o.frequency) + ":sample_rate=" + std::to_string(o.sampleRate) +
                   ":duration=" + std::to_string(o.seconds),
               "-ac", std::to_string(o.channels), "-c:a", o.codec},
              path);
    return path;
}

std::filesystem::path makeChannelTonesAudio(const std::filesystem::path& path, const std::string& layout,
                                            const std::vector<ChannelTone>& tones, double seconds) {
    std::string expressions;
    // Joins one expression per channel with "|", so position decides the channel and a silent one
    // still needs its entry. Tones of 440 Hz at 0.5 and 880 Hz at 0 give
    // "0.500000*sin(2*PI*440.000000*t)|0.000000*sin(2*PI*880.000000*t)".
    for (const ChannelTone& tone : tones)
        expressions += (expressions.empty() ? "" : "|") + std::to_string(tone.amplitude) + "*sin(2*PI*" +
                       std::to_string(tone.frequency) + "*t)";
    runFfmpeg(
        {"-f", "lavfi", "-i", "aevalsrc=" + expressions + ":c=" + layout + ":s=48000:d=" + std::to_string(seconds),
         "-c:a", "pcm_f32le"},
        path);
    return path;
}

std::filesystem::path makeFlatColorVideo(const std::filesystem::path& path, const FlatColorVideoOptions& o) {
    std::string source = "color=c=" + o.color + ":s=" + std::to_string(o.width) + "x" + std::to_string(o.height) +
                         ":r=" + o.frameRate + ":d=" + std::to_string(o.seconds);
    // The conversion to rgb24 comes first so that the filter sees R, G and B planes rather than
    // YUV.
    if (!o.rgbFilter.empty()) source += ",format=rgb24," + o.rgbFilter;
    std::vector<std::string> args = {"-f", "lavfi", "-i", source, "-c:v", "libx264", "-pix_fmt", "yuv444p", "-qp", "0"};
    if (o.keyframeInterval > 0) args.insert(args.end(), {"-g", std::to_string(o.keyframeInterval)});
    runFfmpeg(args, path);
    return path;
}

std::filesystem::path makeTestPatternVideo(const std::filesystem::path& path, int width, int height, double seconds) {
    runFfmpeg(
        {"-f", "lavfi", "-i",
         "testsrc=s=" + std::to_string(width) + "x" + std::to_string(height) + ":r=25:d=" + std::to_string(seconds),
         "-c:v", "libx264"},
        path);
    return path;
}

std::filesystem::path makeStillImage(const std::filesystem::path& path, int width, int height) {
    // The source lasts a second, so -frames:v 1 is what limits the output to a single picture.
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":d=1",
               "-frames:v", "1"},
              path);
    return path;
}

std::filesystem::path makeExpressionAudio(const std::filesystem::path& path, const std::string& expression,
                                          int sampleRate, double seconds, const std::string& codec) {
    // The expression goes into the source string as it is: an unquoted colon would start another
    // option, and "|" would add a channel.
    runFfmpeg({"-f", "lavfi", "-i",
               "aevalsrc=" + expression + ":s=" + std::to_string(sampleRate) + ":d=" + std::to_string(seconds), "-c:a",
               codec},
              path);
    return path;
}

std::filesystem::path makeLateSoundMovie(const std::filesystem::path& path, const std::string& audioCodec) {
    // -itsoffset applies to the input that follows it, so it stands between the two. The 0.7 s of
    // sound delayed by 0.3 s ends with the 1 s picture.
    runFfmpeg({"-f", "lavfi", "-i", "color=s=64x48:r=25:d=1", "-itsoffset", "0.3", "-f", "lavfi", "-i",
               "sine=f=440:d=0.7", "-c:v", "libx264", "-preset", "ultrafast", "-c:a", audioCodec},
              path);
    return path;
}

std::filesystem::path makeWithFfmpeg(const std::filesystem::path& path, const std::vector<std::string>& arguments) {
    runFfmpeg(arguments, path);
    return path;
}

// A 320x240 "rgb24" frame comes back as 230400 bytes without a header. The scratch file is
// overwritten and stays on disk for the caller to clean up.
std::string rawFrameOfSource(const std::string& source, const std::string& pixelFormat,
                             const std::filesystem::path& scratch, const std::string& size) {
    std::vector<std::string> args = {"-f", "lavfi", "-i", source, "-frames:v", "1"};
    if (!size.empty()) args.insert(args.end(), {"-s", size});
    args.insert(args.end(), {"-f", "rawvideo", "-pix_fmt", pixelFormat});
    runFfmpeg(args, scratch);
    return readFile(scratch);
}

std::string ffmpegFilteredPicture(const std::string& pixels, const std::string& pixelFormat, int width, int height,
                                  const std::string& filter, const std::filesystem::path& folder) {
    const auto input = folder / ("unfiltered." + pixelFormat);
    const auto output = folder / ("filtered." + pixelFormat);
    writeFile(input, pixels);
    // Raw video carries no header, so format and size must be stated before -i. The scratch names
    // depend only on the pixel format, so calls sharing a folder and format overwrite each other's
    // files.
    runFfmpeg({"-f", "rawvideo", "-pix_fmt", pixelFormat, "-s", std::to_string(width) + "x" + std::to_string(height),
               "-i", input.string(), "-vf", filter, "-f", "rawvideo", "-pix_fmt", pixelFormat},
              output);
    return readFile(output);
}

// Samples the centre of each column halfway down the bars: at 320x240 that is row 30 of 60, at x =
// 10, 30, up to 310, away from edges blurred by coding. Sixteen bits hold 0 to 65535, so frame
// 65536 reads as 0. The stride is in bytes and may exceed the width.
int frameIndexFromLuma(const std::uint8_t* luma, int stride, int width, int height) {
    int row = height / 8;
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        int x = static_cast<int>((bit + 0.5) * width / 16);
        int v = luma[row * stride + x];
        // Above 192 sets the bit and below 64 leaves it clear; anything between, such as the grey
        // background at 128, rejects the whole frame.
        if (v > 192) index |= 1 << bit;
        else if (v >= 64) return -1;
    }
    return index;
}

}  // namespace TestSupport
