/*
 * Generates movies with known geometry, field order and timing through ffmpeg, and extracts single
 * grey frames from movies to measure. Makers encode a synthetic picture and, where a turn is
 * wanted, add it in a second pass that copies the stream. Frame readers write one raw grey frame
 * to a scratch file, and readGrey checks its byte count before a GreyPicture is returned. The
 * measuring functions work on those pictures alone and start no process. Failures of ffmpeg or
 * ffprobe surface as exceptions carrying their output.
 */
#include "ShotMedia.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "MediaFixtures.h"
#include "Subprocess.h"

namespace TestSupport {
namespace {

void run(std::vector<std::string> arguments, const std::filesystem::path& output) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    argv.push_back(output.string());
    const ProcessResult result = runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg failed for " + output.string() + ": " + result.output);
}

// Rounds to whole pixels, so the sizes and offsets put into the filter text are plain integers.
std::string number(double value) { return std::to_string(static_cast<long long>(std::lround(value))); }

// The picture: a white box off-centre both ways, taller than wide, over dark grey, its left edge moving right.
std::string picture(const ShotOptions& o, const std::string& rate) {
    const std::string r = ":r=" + rate;
    // At 640x360 the marker is 77x144 with its top left corner at (96, 72). The lower bound of 2
    // keeps it visible in tiny pictures. The source has no duration, so the caller must limit the
    // frame count.
    return "color=c=0x202020:s=" + std::to_string(o.width) + "x" + std::to_string(o.height) + r +
           "[background];color=c=white:s=" + number(std::max(0.12 * o.width, 2.0)) + "x" +
           number(std::max(0.4 * o.height, 2.0)) + r + "[marker];[background][marker]overlay=eval=frame:x='" +
           number(0.15 * o.width) + "+" + std::to_string(o.markerSpeed) + "*t':y=" + number(0.2 * o.height) + "[out0]";
}

GreyPicture readGrey(const std::filesystem::path& raw, int width, int height) {
    std::ifstream in(raw, std::ios::binary);
    GreyPicture picture{width, height, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})};
    // One byte per pixel is expected, so 640x360 needs 230400. A selection that matched no frame
    // leaves an empty file and throws here instead of giving at() pixels that do not exist.
    if (picture.pixels.size() != static_cast<std::size_t>(width) * height)
        throw std::runtime_error("ffmpeg gave " + std::to_string(picture.pixels.size()) + " bytes for a " +
                                 std::to_string(width) + "x" + std::to_string(height) + " grey frame");
    return picture;
}

// Gives the coded size, before any turn is applied. Both numbers must parse, so a file without a
// video stream throws.
std::pair<int, int> storedSize(const std::filesystem::path& movie) {
    const ProcessResult probe = runProcess({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "stream=width,height", "-of", "csv=p=0", movie.string()});
    int width = 0, height = 0;
    if (probe.exitCode != 0 || std::sscanf(probe.output.c_str(), "%d,%d", &width, &height) != 2)
        throw std::runtime_error("ffprobe cannot tell the size of " + movie.string() + ": " + probe.output);
    return {width, height};
}

}  // namespace

std::filesystem::path makeShot(const std::filesystem::path& path, const ShotOptions& o) {
    const bool interlaced = o.fields != ShotOptions::Fields::progressive;
    const bool topFirst = o.fields == ShotOptions::Fields::topFirst;
    // An interlaced picture weaves two pictures taken a field apart: they are made at twice the rate.
    const std::string pictureRate = interlaced ? "(" + o.frameRate + ")*2" : o.frameRate;
    std::string filters = "setsar=" + o.sampleAspect;
    // tinterlace takes alternate rows from two successive pictures, which brings the doubled rate
    // back to the requested one. setfield then marks the order without touching pixels; it has to
    // agree with the interleave mode.
    if (interlaced)
        filters += std::string(",tinterlace=mode=") + (topFirst ? "interleave_top" : "interleave_bottom") +
                   ",setfield=" + (topFirst ? "tff" : "bff");
    // -frames:v counts pictures after the filters and is what ends the endless source: 6
    // interlaced frames consume 12 generated ones.
    std::vector<std::string> arguments = {"-f",   "lavfi", "-i",        picture(o, pictureRate),
                                          "-vf",  filters, "-frames:v", std::to_string(o.frames),
                                          "-c:v", o.codec};
    if (o.codec == "libx264") {
        arguments.insert(arguments.end(), {"-preset", "ultrafast", "-qp", "10", "-pix_fmt", "yuv420p"});
        if (interlaced) arguments.insert(arguments.end(), {"-flags", "+ildct+ilme"});
    } else {
        // 4:2:2 keeps chroma for every row, so the two fields do not share chroma samples.
        arguments.insert(arguments.end(), {"-pix_fmt", "yuv422p"});
    }
    if (interlaced) arguments.insert(arguments.end(), {"-field_order", topFirst ? "tt" : "bb"});
    if (o.turn == ShotOptions::Turn::none) {
        run(arguments, path);
        return path;
    }
    // Encoding drops a turn: a second pass copying the stream adds it.
    const std::filesystem::path unturned = path.parent_path() / ("unturned-" + path.filename().string());
    run(arguments, unturned);
    const std::string degrees = std::to_string(o.degrees);
    // The tag goes into the container, whereas h264_metadata writes the orientation into the H.264
    // stream itself, so pictureMatrix needs the libx264 codec.
    if (o.turn == ShotOptions::Turn::rotateTag)
        run({"-i", unturned.string(), "-c", "copy", "-metadata:s:v:0", "rotate=" + degrees}, path);
    else
        run({"-i", unturned.string(), "-c", "copy", "-bsf:v",
             "h264_metadata=display_orientation=insert:rotate=" + degrees},
            path);
    std::filesystem::remove(unturned);
    return path;
}

std::filesystem::path makeRateChangingVideo(const std::filesystem::path& path) {
    const auto folder = path.parent_path();
    // ffv1 is lossless, so the two encodes below start from exact index bars.
    const auto indexed = makeIndexedVideo(
        folder / "rates-indexed.mkv", {.width = 128, .height = 96, .frameRate = "30", .seconds = 3.0, .codec = "ffv1"});
    run({"-i", indexed.string(), "-vf", "select='lt(n,60)'", "-c:v", "libx264", "-preset", "veryfast", "-qp", "10"},
        folder / "rates-fast.mp4");
    // N restarts at 0 after select, so source frame 60 is timed at 0 s and frame 61 at 1/15 s. The
    // 30 frames then last 2 s, as long as the 60 fast ones.
    run({"-i", indexed.string(), "-vf", "select='gte(n,60)',setpts=N/(15*TB)", "-r", "15", "-c:v", "libx264", "-preset",
         "veryfast", "-qp", "10"},
        folder / "rates-slow.mp4");
    {
        // The inner block closes the list, and so flushes it, before ffmpeg reads it. The names in
        // it are relative and resolve against the list's own folder.
        std::ofstream list(folder / "rates.txt");
        list << "file 'rates-fast.mp4'\nfile 'rates-slow.mp4'\n";
    }
    // Copying needs both parts to share codec settings, so the encoder options of the two runs
    // above should stay the same.
    run({"-f", "concat", "-safe", "0", "-i", (folder / "rates.txt").string(), "-c", "copy"}, path);
    // The scratch names are fixed, so two calls must not run in the same folder at once.
    for (const char* scratch : {"rates-indexed.mkv", "rates-fast.mp4", "rates-slow.mp4", "rates.txt"})
        std::filesystem::remove(folder / scratch);
    return path;
}

std::filesystem::path makePhoneLikeVideo(const std::filesystem::path& path) {
    // A frame lasts 600/30 = 20 ticks: frame 1 lands on 21, frame 2 on 39, and at frame 7 the two
    // shifts cancel to give 140. Dropping 22, 45, 68, 91 and 114 leaves 115 of 120. Passthrough
    // and the 1/600 time bases keep these ticks from being evened out or rounded.
    return makeIndexedVideo(path, {.width = 128,
                                   .height = 96,
                                   .frameRate = "30",
                                   .seconds = 4.0,
                                   .extraFilter = "settb=1/600,setpts='N*20+eq(mod(N\\,3)\\,1)-eq(mod(N\\,5)\\,2)',"
                                                  "select='not(eq(mod(n\\,23)\\,22))'",
                                   .extraOutputArguments = {"-fps_mode", "passthrough", "-enc_time_base:v", "1/600",
                                                            "-video_track_timescale", "600"}});
}

GreyPicture ffmpegShownFrame(const std::filesystem::path& movie, int index, int width, int height,
                             ShotOptions::Fields fields, const std::filesystem::path& scratch) {
    std::string filters;
    // Deinterlacing precedes scaling, which would otherwise blend rows of the two fields.
    // send_frame gives one picture per input picture, so the index counted by select still holds.
    if (fields != ShotOptions::Fields::progressive)
        filters = std::string("setfield=") + (fields == ShotOptions::Fields::topFirst ? "tff" : "bff") +
                  ",bwdif=mode=send_frame,";
    const std::string w = std::to_string(width), h = std::to_string(height);
    // A stored 480x360 picture with 4/3 pixels first becomes 640x360, then fits 320x240 as 320x180
    // with 30 black rows above and below. The comma in select is escaped because a bare one would
    // end the filter.
    filters += "scale=w='round(iw*sar)':h=ih,setsar=1,scale=" + w + ":" + h +
               ":force_original_aspect_ratio=decrease,pad=" + w + ":" + h +
               ":(ow-iw)/2:(oh-ih)/2:color=black,format=gray,select=eq(n\\," + std::to_string(index) + ")";
    run({"-i", movie.string(), "-vf", filters, "-frames:v", "1", "-f", "rawvideo"}, scratch);
    return readGrey(scratch, width, height);
}

int referenceFrame(const ShotOptions& shot, int index) {
    return shot.turn == ShotOptions::Turn::pictureMatrix && shot.markerSpeed == 0 ? 0 : index;
}

GreyPicture ffmpegStoredFrame(const std::filesystem::path& movie, int index, const std::filesystem::path& scratch) {
    const auto [width, height] = storedSize(movie);
    // -noautorotate is an input option and must precede -i. Without it a quarter turn would swap
    // the sides yet give the same byte count, so readGrey would accept rows of the wrong length.
    run({"-noautorotate", "-i", movie.string(), "-vf", "format=gray,select=eq(n\\," + std::to_string(index) + ")",
         "-frames:v", "1", "-f", "rawvideo"},
        scratch);
    return readGrey(scratch, width, height);
}

// Starts from a one-pixel box at the first bright pixel and widens it over the whole picture.
// Bright pixels at (3, 2) and (5, 4) give left 3, top 2, right 6, bottom 5. A single stray pixel
// of 128 or more stretches the box.
std::optional<MarkerBox> findMarker(const GreyPicture& picture) {
    std::optional<MarkerBox> box;
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (picture.at(x, y) < 128) continue;
            if (!box) box = MarkerBox{x, y, x + 1, y + 1};
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x + 1);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y + 1);
        }
    return box;
}

// Edges 10, 20, 30, 60 against 12, 20, 32, 61 differ by 2, 0, 2 and 1, giving 2. Comparing all
// four catches a change of size as well as a shift.
int edgeDistance(const MarkerBox& a, const MarkerBox& b) {
    return std::max({std::abs(a.left - b.left), std::abs(a.right - b.right), std::abs(a.top - b.top),
                     std::abs(a.bottom - b.bottom)});
}

int combCount(const GreyPicture& picture, int threshold) {
    int count = 0;
    // The first and last rows lack a neighbour and are skipped, so a picture under three rows
    // counts 0.
    for (int y = 1; y + 1 < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const int above = picture.at(x, y) - picture.at(x, y - 1);
            const int below = picture.at(x, y) - picture.at(x, y + 1);
            // Both differences must have the same sign: 235 between two rows of 32 counts, while
            // an ordinary edge 32, 235, 235 does not, since its lower difference is 0.
            if ((above > threshold && below > threshold) || (above < -threshold && below < -threshold)) ++count;
        }
    return count;
}

}  // namespace TestSupport
