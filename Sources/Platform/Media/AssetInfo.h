#pragma once
// AssetInfo: what probing a media file tells about it: its duration and its video and audio tracks.
//
// Times are exact: a track's duration comes from the stream's own timing (ticks of its time base), not
// from the container's rounded microseconds, so 300 frames at 30 fps last exactly 10 s. Time zero is the
// start of the container. Video sizes are the stored (natural) size before the display matrix; the
// display size applies the pixel aspect ratio and the rotation.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/MediaTime.h"
#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/FrameRate.h"
#include "Platform/Media/PixelFormat.h"

namespace Platform::Media {

struct VideoTrackInfo {
    int streamIndex = -1;
    std::string codec;    ///< FFmpeg's codec name: "h264", "hevc", "prores", "mjpeg"…
    std::string profile;  ///< FFmpeg's profile name ("High", "Main 10", "HQ"); empty when none
    int width = 0;        ///< natural size
    int height = 0;
    int pixelAspectNumerator = 1;
    int pixelAspectDenominator = 1;
    /// The display matrix, row by row (a b u / c d v / tx ty w), identity when the file has none.
    std::array<double, 9> displayMatrix{1, 0, 0, 0, 1, 0, 0, 0, 1};
    /// Clockwise quarter turns the display matrix asks for, in degrees: 0, 90, 180 or 270.
    int rotation = 0;
    /// The rate to edit the track at: its exact rate when its frames come evenly, else the common editing rate
    /// of its fastest steady run (FrameCadence.h); unknown when neither the file nor its frames tell.
    FrameRate frameRate;
    /// The frames do not come evenly (a phone in low light, parts joined at different rates): shown at a
    /// constant rate, a frame is held until the next one's time.
    bool isVariableFrameRate = false;
    Core::MediaTime duration;
    std::int64_t frameCount = 0;  ///< from the container's index; 0 when it does not say
    std::string pixelFormatName;  ///< FFmpeg's name of the decoded layout ("yuv420p10le")
    int bitsPerComponent = 8;
    ColorDescription color;
    /// A single picture (PNG, JPEG, …) rather than a movie: it shows the same frame at every time, for as
    /// long as a clip lasts; `duration` is then only the picture's nominal length of one frame.
    bool isStillImage = false;

    /// The stored width shown at the pixel aspect ratio, before the rotation (rounded).
    int squarePixelWidth() const;
    /// The size the picture is shown at: pixel aspect ratio applied, then the rotation.
    int displayWidth() const;
    int displayHeight() const;
};

struct AudioTrackInfo {
    int streamIndex = -1;
    std::string codec;  ///< "aac", "pcm_s16le"…
    int sampleRate = 0;
    int channelCount = 0;
    std::string sampleFormat;  ///< FFmpeg's sample format name: "s16", "fltp"…
    int bitsPerSample = 0;     ///< of the stored samples; 0 for compressed formats that do not say
    Core::MediaTime duration;
};

struct AssetInfo {
    std::string formatName;  ///< FFmpeg's demuxer name, such as "mov,mp4,m4a,3gp,3g2,mj2"
    /// The longest track's duration; invalid when no duration can be found.
    Core::MediaTime duration;
    std::vector<VideoTrackInfo> videoTracks;  ///< in stream order; cover art is not a track
    std::vector<AudioTrackInfo> audioTracks;  ///< in stream order

    const VideoTrackInfo* firstVideoTrack() const { return videoTracks.empty() ? nullptr : &videoTracks.front(); }
    const AudioTrackInfo* firstAudioTrack() const { return audioTracks.empty() ? nullptr : &audioTracks.front(); }
};

}  // namespace Platform::Media
