// A command-line front end to the media layer, for timing it as a process next to ffprobe and ffmpeg
// (MediaBench runs both). Prints a short summary of the work so that nothing is optimised away.
//
//   media-tool probe FILE          probe the file
//   media-tool frame FILE SECONDS  the exact frame at that time, converted to RGBA
//   media-tool decode FILE [THREADS]  decode every video frame as it is shown (interlaced pictures
//                                  deinterlaced), on THREADS decoding threads (0 or none: FFmpeg's choice)

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/AssetProbe.h"
#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoDecoder.h"

namespace {

using namespace Platform::Media;

int probe(const char* file) {
    const AssetInfo info = probeAsset(file);
    std::printf("%s: %lld/%d s, %zu video, %zu audio\n", file, static_cast<long long>(info.duration.value),
                info.duration.timescale, info.videoTracks.size(), info.audioTracks.size());
    return 0;
}

int frame(const char* file, const char* seconds) {
    VideoDecoder decoder(file);
    const VideoFrame picture =
        decoder.frameAt(Platform::Core::MediaTime::fromSeconds(std::strtod(seconds, nullptr), 90000));
    FrameConverter converter;
    const VideoFrame rgba = converter.convert(picture, PixelFormat::rgba8, picture.width(), picture.height());
    std::printf("frame at %lld/%d: %dx%d, first pixel %u\n", static_cast<long long>(picture.time.value),
                picture.time.timescale, rgba.width(), rgba.height(), rgba.plane(0).data[0]);
    return 0;
}

int decode(const char* file, int threads) {
    VideoDecoder decoder(file, {.threadCount = threads});
    long frames = 0;
    while (decoder.nextFrame()) ++frames;
    std::printf("%ld frames\n", frames);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        if (command == "probe" && argc == 3) return probe(argv[2]);
        if (command == "frame" && argc == 4) return frame(argv[2], argv[3]);
        if (command == "decode" && (argc == 3 || argc == 4)) return decode(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
        std::fprintf(stderr, "usage: %s probe FILE | frame FILE SECONDS | decode FILE [THREADS]\n", argv[0]);
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
