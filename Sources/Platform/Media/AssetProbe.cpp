#include "Platform/Media/AssetProbe.h"

#include <algorithm>
#include <vector>

#include "Platform/Core/IntegerMath.h"
#include "Platform/Media/FrameCadence.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/Internal/FrameTimestampSample.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/Internal/StreamClock.h"
#include "Platform/Media/Internal/TrackDescription.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/VideoDecoder.h"

namespace Platform::Media {
namespace {

using Core::MediaTime;
using namespace Internal;

// How far before the end the scan for the last packets starts: by time when the container states its
// length, else by bytes.
constexpr std::int64_t tailScanSeconds = 10;
constexpr std::int64_t tailScanBytes = 16 << 20;

bool isLonger(const MediaTime& a, const MediaTime& b) {
    if (!b.isNumeric()) return a.isNumeric();
    if (!a.isNumeric()) return false;
    return static_cast<Core::Int128>(a.value) * b.timescale > static_cast<Core::Int128>(b.value) * a.timescale;
}

// The end of every stream in its own ticks, from the last packets of the file: for containers whose
// streams do not state their duration (Matroska, MPEG-TS).
// Moves near the end of the file; false when that is not possible (a long file is then not scanned).
// A small file is read from where probing left it, which starts with the packets probing kept.
bool moveNearTheEnd(AVFormatContext& container) {
    const std::int64_t start = container.start_time != AV_NOPTS_VALUE ? container.start_time : 0;
    if (container.duration > tailScanSeconds * AV_TIME_BASE) {
        const std::int64_t target = start + container.duration - tailScanSeconds * AV_TIME_BASE;
        if (avformat_seek_file(&container, -1, INT64_MIN, target, target, 0) >= 0) return true;
    }
    const std::int64_t size = avio_size(container.pb);
    if (size <= tailScanBytes) return true;
    return av_seek_frame(&container, -1, size - tailScanBytes, AVSEEK_FLAG_BYTE) >= 0;
}

std::vector<std::int64_t> scanStreamEnds(AVFormatContext& container) {
    std::vector<std::int64_t> ends(container.nb_streams, AV_NOPTS_VALUE);
    if (!moveNearTheEnd(container)) return ends;
    PacketHandle packet = allocatePacket();
    while (av_read_frame(&container, packet.get()) >= 0) {
        const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        auto& end = ends[static_cast<std::size_t>(packet->stream_index)];
        if (timestamp != AV_NOPTS_VALUE) {
            const std::int64_t packetEnd = timestamp + std::max<std::int64_t>(packet->duration, 0);
            if (end == AV_NOPTS_VALUE || packetEnd > end) end = packetEnd;
        }
        av_packet_unref(packet.get());
    }
    return ends;
}

// The end of a stream's last frame (its timestamp plus its duration), from the packets of its last group of
// pictures: those from the index's last key frame on. Nothing without an index. Moves the reading position.
std::int64_t lastGroupEnd(AVFormatContext& container, AVStream& stream) {
    std::int64_t from = AV_NOPTS_VALUE;
    for (int i = avformat_index_get_entries_count(&stream) - 1; i >= 0 && from == AV_NOPTS_VALUE; --i)
        if (const AVIndexEntry* entry = avformat_index_get_entry(&stream, i); entry->flags & AVINDEX_KEYFRAME)
            from = entry->timestamp;
    if (from == AV_NOPTS_VALUE || av_seek_frame(&container, stream.index, from, AVSEEK_FLAG_BACKWARD) < 0)
        return AV_NOPTS_VALUE;
    std::int64_t end = AV_NOPTS_VALUE;
    PacketHandle packet = allocatePacket();
    while (av_read_frame(&container, packet.get()) >= 0) {
        if (packet->stream_index == stream.index && packet->pts != AV_NOPTS_VALUE)
            end = std::max(end, packet->pts + std::max<std::int64_t>(packet->duration, 0));
        av_packet_unref(packet.get());
    }
    return end;
}

// The rotation the stream's pictures carry themselves (H.264 and HEVC display orientation), for a track whose
// container states none: what a decoder of the track finds in the first picture.
void takeRotationFromPictures(const std::filesystem::path& path, int videoTrack, VideoTrackInfo& track) {
    try {
        const VideoDecoder decoder(path, {.videoTrack = videoTrack});
        track.rotation = decoder.track().rotation;
        track.displayMatrix = decoder.track().displayMatrix;
    } catch (const MediaError&) {
        // Pictures that cannot be decoded are not shown at all: their turn does not matter.
    }
}

// The rate to edit the track at, judged by its frames' times against the rates the stream states (the base rate
// FFmpeg guessed from the first timestamps, then the average). Moves the reading position.
void takeCadence(AVFormatContext& container, AVStream& stream, VideoTrackInfo& track) {
    const auto stated = [](AVRational rate) {
        return rate.num > 0 && rate.den > 0 ? FrameRate{rate.num, rate.den} : FrameRate{};
    };
    const FrameCadence cadence = frameCadence(frameTimestampSample(container, stream),
                                              {stated(stream.r_frame_rate), stated(stream.avg_frame_rate)});
    if (cadence.frameRate.isKnown()) track.frameRate = cadence.frameRate;
    track.isVariableFrameRate = cadence.isVariable;
}

struct StreamSpan {
    MediaTime duration;  ///< the stream's own length
    MediaTime end;       ///< asset time at which it ends
};

// A stream's span: its stated length, else the end the tail scan found. A video stream lasts at least to its
// last frame's end (`lastFrameEnd`), which a variable-rate file may state as where that frame starts.
StreamSpan streamSpan(const AVFormatContext& container, const AVStream& stream, std::int64_t scannedEnd,
                      std::int64_t lastFrameEnd) {
    const StreamClock clock(container, stream);
    const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : clock.origin();
    std::int64_t length = AV_NOPTS_VALUE;
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0) length = stream.duration;
    else if (scannedEnd != AV_NOPTS_VALUE && scannedEnd > start) length = scannedEnd - start;
    if (length != AV_NOPTS_VALUE && lastFrameEnd != AV_NOPTS_VALUE && lastFrameEnd - start > length)
        length = lastFrameEnd - start;
    if (length == AV_NOPTS_VALUE) return {};
    return {clock.durationOf(length), clock.timeOf(start + length)};
}

}  // namespace

AssetInfo probeAsset(const std::filesystem::path& path) {
    InputContextHandle input = openLocalInput(path);
    AVFormatContext& container = *input.get();

    bool needsScan = false;
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        const AVStream& stream = *container.streams[i];
        if (isTrack(stream) && (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0)) needsScan = true;
    }
    const bool hasTimestamps = !(container.iformat->flags & AVFMT_NOTIMESTAMPS);
    const std::vector<std::int64_t> scannedEnds = needsScan && hasTimestamps
                                                      ? scanStreamEnds(container)
                                                      : std::vector<std::int64_t>(container.nb_streams, AV_NOPTS_VALUE);

    AssetInfo info;
    info.formatName = container.iformat->name;
    for (unsigned i = 0; i < container.nb_streams; ++i) {
        AVStream& stream = *container.streams[i];
        if (!isTrack(stream)) continue;
        const bool video = stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        const std::int64_t lastFrameEnd = video && hasTimestamps ? lastGroupEnd(container, stream) : AV_NOPTS_VALUE;
        const StreamSpan span = streamSpan(container, stream, scannedEnds[i], lastFrameEnd);
        if (isLonger(span.end, info.duration)) info.duration = span.end;
        if (video) {
            VideoTrackInfo track = describeVideoTrack(stream, span.duration);
            track.isStillImage = isStillImageContainer(container);
            if (!track.isStillImage) takeCadence(container, stream, track);
            if (!track.isStillImage && picturesMayCarryRotation(stream))
                takeRotationFromPictures(path, static_cast<int>(info.videoTracks.size()), track);
            info.videoTracks.push_back(std::move(track));
        } else info.audioTracks.push_back(describeAudioTrack(stream, span.duration));
    }
    if (!info.duration.isNumeric() && container.duration > 0 && hasTimestamps &&
        container.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        info.duration = MediaTime(container.duration, AV_TIME_BASE);
    return info;
}

}  // namespace Platform::Media
