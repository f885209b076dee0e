#pragma once
// Movies as cameras and phones write them, made with the ffmpeg command line at test time: turned by a
// `rotate` tag (the container's display matrix) or by the display orientation the pictures carry, with pixels
// that are not square, or interlaced with either field first. Each shows a marker, a white box on a dark grey
// picture, placed off-centre both ways and taller than wide, so a turn, a squeeze or a shift moves or reshapes
// it; the marker may move right, so that a picture woven from two fields combs at its edges.
//
// `ffmpegShownFrame` renders a frame as the ffmpeg command line shows it (upright, square pixels,
// deinterlaced with bwdif), fitted into a size; `findMarker` and `combCount` read grey pictures.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

struct ShotOptions {
    int width = 640;  ///< stored size
    int height = 360;
    std::string frameRate = "25";  ///< whole pictures a second; an interlaced picture holds two fields
    int frames = 6;
    std::string sampleAspect = "1";  ///< the pixels' aspect ratio, as ffmpeg's setsar takes it: "4/3", "10/11"
    enum class Turn { none, rotateTag, pictureMatrix };
    Turn turn = Turn::none;
    int degrees = 0;  ///< the turn's angle as the tag or the display-orientation SEI states it
    enum class Fields { progressive, topFirst, bottomFirst };
    Fields fields = Fields::progressive;
    /// "libx264" (which flags each picture's fields), or a codec that does not, such as "utvideo": its field
    /// order is then the container's (write a .mov or .mkv).
    std::string codec = "libx264";
    int markerSpeed = 0;  ///< pixels of the stored picture a second, rightwards
};

/// Writes the movie; the extension of `path` picks the container. Throws std::runtime_error with ffmpeg's
/// output when ffmpeg fails.
std::filesystem::path makeShot(const std::filesystem::path& path, const ShotOptions& options);

/// An MP4 of 90 frames showing their index (as makeIndexedVideo draws it, 128 × 96): 60 at 30 fps, then 30 at
/// 15 fps, with B-frames, joined without re-encoding as a camera changing its rate writes them. The stream states
/// its length as 3.9333 s, where its last frame starts; that frame lasts to 4 s. Scratch files go beside `path`.
std::filesystem::path makeRateChangingVideo(const std::filesystem::path& path);

/// An MP4 of 115 frames showing their index (as makeIndexedVideo draws it, 128 × 96), timed as a phone in low light
/// writes them: shot at 30 fps on a 1/600 s clock, each frame up to a tick early or late, every 23rd frame left out
/// (28.75 fps on average over its 4 s). Frame k of the file shows index k + k / 22.
std::filesystem::path makePhoneLikeVideo(const std::filesystem::path& path);

/// A grey picture, rows packed.
struct GreyPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
    std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

/// Frame `index` of `movie` as the ffmpeg command line shows it, fitted into width × height and centred on
/// black: turned upright (ffmpeg's own autorotation), pixels made square, interlaced pictures deinterlaced
/// with bwdif (one frame per frame) in `fields` order.
GreyPicture ffmpegShownFrame(const std::filesystem::path& movie, int index, int width, int height,
                             ShotOptions::Fields fields, const std::filesystem::path& scratch);
/// The frame of a shot whose picture ffmpeg shows as frame `index` is shown: the command line turns only the first
/// picture of a stream whose pictures carry their display orientation (it rebuilds its filters when the next one
/// comes without it, though the orientation holds on), so for such a shot, whose marker must stand still, the
/// first; `index` otherwise.
int referenceFrame(const ShotOptions& shot, int index);
/// Frame `index` of `movie` decoded by the ffmpeg command line as it is stored (not turned), as grey.
GreyPicture ffmpegStoredFrame(const std::filesystem::path& movie, int index, const std::filesystem::path& scratch);

/// The marker's box: pixels [left, right) × [top, bottom).
struct MarkerBox {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
/// The bounding box of the pixels brighter than mid-grey; nothing when there are none.
std::optional<MarkerBox> findMarker(const GreyPicture& picture);
/// The largest distance between corresponding edges of two boxes, in pixels.
int edgeDistance(const MarkerBox& a, const MarkerBox& b);
/// Pixels brighter or darker than both the pixel above and the one below by more than `threshold`: the teeth of
/// a moving edge woven from two fields.
int combCount(const GreyPicture& picture, int threshold = 40);

}  // namespace TestSupport
