#include "MediaFixtures.h"

#include <stdexcept>
#include <vector>

#include "Subprocess.h"

namespace TestSupport {
namespace {

// Column k of the top quarter is white when bit k of the frame number N is set.
const std::string indexPattern =
    "geq=lum='if(lt(Y,H/4),255*mod(floor(N/pow(2,floor(X*16/W))),2),128)':cb=128:cr=128";

void runFfmpeg(std::vector<std::string> args, const std::filesystem::path& output) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(output.string());
    ProcessResult result = runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error("ffmpeg failed for " + output.string() + ": " + result.output);
}

}  // namespace

std::filesystem::path makeIndexedVideo(const std::filesystem::path& path, const VideoFixtureOptions& o) {
    std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    std::string duration = std::to_string(o.seconds);
    std::vector<std::string> args = {
        "-f", "lavfi", "-i",
        "color=c=gray:s=" + size + ":r=" + o.frameRate + ":d=" + duration + ",format=yuv420p," + indexPattern};
    if (o.withAudio) {
        args.insert(args.end(), {"-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=" + std::to_string(o.audioSampleRate) + ":duration=" + duration});
        args.insert(args.end(), {"-ac", std::to_string(o.audioChannels)});
    }
    args.insert(args.end(), {"-c:v", o.codec, "-pix_fmt", o.pixelFormat});
    if (o.codec == "libx264") args.insert(args.end(), {"-preset", "ultrafast", "-qp", "10"});
    if (o.withAudio) args.insert(args.end(), {"-c:a", path.extension() == ".mov" ? "pcm_s16le" : "aac", "-shortest"});
    runFfmpeg(args, path);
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

std::filesystem::path makeStillImage(const std::filesystem::path& path, int width, int height) {
    runFfmpeg({"-f", "lavfi", "-i", "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) + ":d=1",
               "-frames:v", "1"},
              path);
    return path;
}

int frameIndexFromLuma(const std::uint8_t* luma, int stride, int width, int height) {
    int row = height / 8;
    int index = 0;
    for (int bit = 0; bit < 16; ++bit) {
        int x = static_cast<int>((bit + 0.5) * width / 16);
        int v = luma[row * stride + x];
        if (v > 192) index |= 1 << bit;
        else if (v >= 64) return -1;
    }
    return index;
}

}  // namespace TestSupport
