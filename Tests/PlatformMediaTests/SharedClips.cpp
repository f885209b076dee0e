/*
 * Makes the test videos on demand and keeps one per kind for the life of the process. A switch
 * turns the kind into a recipe of label, file name and encoding options; the lookup encodes from
 * that recipe on the first request and stores the label and path in a map. Later requests get the
 * same entry back. The map, its mutex and the folder are statics inside the lookup function, so
 * callers share both the files and the lock.
 */
#include "SharedClips.h"

#include <map>
#include <mutex>

#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace MediaTestSupport {
namespace {

using TestSupport::VideoFixtureOptions;

struct Recipe {
    const char* name;
    const char* fileName;
    VideoFixtureOptions options;
};

Recipe recipeFor(ClipKind kind) {
    switch (kind) {
    case ClipKind::h264LongGop:
        // 10 s at 30 fps is 300 frames, more than the 250-frame limit, so the clip holds more than
        // one group.
        return {"H264LongGop",
                "gop250.mp4",
                {.width = 256,
                 .height = 144,
                 .frameRate = "30",
                 .seconds = 10.0,
                 .extraOutputArguments = {"-preset", "veryfast", "-g", "250", "-keyint_min", "250", "-bf", "3"}}};
    case ClipKind::hevc10:
        return {"HevcMain10",
                "hevc10.mp4",
                {.width = 256,
                 .height = 144,
                 .frameRate = "25",
                 .seconds = 4.0,
                 .codec = "libx265",
                 .pixelFormat = "yuv420p10le",
                 .extraOutputArguments = {"-g", "50"}}};
    case ClipKind::prores:
        return {"ProRes422",
                "prores.mov",
                {.width = 256,
                 .height = 144,
                 .frameRate = "24",
                 .seconds = 3.0,
                 .codec = "prores_ks",
                 .pixelFormat = "yuv422p10le"}};
    case ClipKind::mjpeg:
        return {"Mjpeg",
                "mjpeg.mov",
                {.width = 256,
                 .height = 144,
                 .frameRate = "25",
                 .seconds = 3.0,
                 .codec = "mjpeg",
                 .pixelFormat = "yuvj420p"}};
    case ClipKind::variableRate:
        // Frame N goes to slot N + N/3 + 2*(N/7) of 1/25 s, with whole-number division: frames 2
        // and 3 land on slots 2 and 4, frames 6 and 7 on 8 and 11. Slots strictly increase, so no
        // two frames share a time, and the vfr mode keeps the gaps instead of filling them with
        // repeats.
        return {"VariableFrameRate",
                "vfr.mp4",
                {.width = 256,
                 .height = 144,
                 .frameRate = "25",
                 .seconds = 4.0,
                 .extraFilter = "setpts='(N+floor(N/3)+2*floor(N/7))/(25*TB)'",
                 .extraOutputArguments = {"-fps_mode", "vfr", "-preset", "veryfast", "-bf", "2"}}};
    case ClipKind::matroska:
        return {"Matroska", "clip.mkv", {.width = 256, .height = 144, .frameRate = "30000/1001", .seconds = 3.0}};
    case ClipKind::vp9Alpha:
        return {"Vp9WithAlpha",
                "alpha.webm",
                {.width = 256,
                 .height = 144,
                 .frameRate = "25",
                 .seconds = 3.0,
                 .codec = "libvpx-vp9",
                 .pixelFormat = "yuva420p",
                 .extraOutputArguments = {"-g", "25", "-deadline", "realtime", "-cpu-used", "8"}}};
    }
    // Reached only by a value that matches no case; both names are then null, so a new kind needs
    // its own case above.
    return {};
}

}  // namespace

// Reads the recipe alone, so asking for a name encodes nothing.
std::string clipName(ClipKind kind) { return recipeFor(kind).name; }

// The returned reference stays valid until the statics are destroyed: entries are never erased,
// and a std::map does not move them when others are added.
const Clip& decoderClip(ClipKind kind) {
    static TestSupport::TempDir folder("orvanta-decoder-clips");
    static std::mutex mutex;
    static std::map<ClipKind, Clip> made;
    // Held during encoding too, so two threads asking for one kind cannot both make it; a request
    // for another kind waits as well.
    std::lock_guard lock(mutex);
    auto found = made.find(kind);
    if (found == made.end()) {
        const Recipe recipe = recipeFor(kind);
        // The clip is made before the map changes, so if making it throws, no entry is left behind
        // and the next call tries again.
        found = made.emplace(kind,
                             Clip{recipe.name, TestSupport::makeIndexedVideo(folder / recipe.fileName, recipe.options)})
                    .first;
    }
    return found->second;
}

}  // namespace MediaTestSupport
