#include "Platform/Media/Internal/FrameTimestampSample.h"

#include <algorithm>

namespace Platform::Media::Internal {
namespace {

// A short look at the start: enough frames to tell 29.97 from 30 through millisecond rounding, few enough to keep
// probing quick, and a bound on the packets of other streams read on the way.
constexpr std::size_t framesLookedAt = 64;
constexpr int packetsRead = 1024;
// Frames presented before the last ones read may come later in the file, up to the stream's reordering depth.
constexpr int leastReorderingDepth = 4;

bool indexListsEveryFrame(const AVStream& stream) {
    return stream.nb_frames > 0 && avformat_index_get_entries_count(&stream) >= stream.nb_frames;
}

FrameTimestamps indexedTimes(AVStream& stream) {
    FrameTimestamps sample{
        .tickNumerator = stream.time_base.num, .tickDenominator = stream.time_base.den, .wholeStream = true};
    const int count = avformat_index_get_entries_count(&stream);
    sample.ticks.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        if (const AVIndexEntry* entry = avformat_index_get_entry(&stream, i); !(entry->flags & AVINDEX_DISCARD_FRAME))
            sample.ticks.push_back(entry->timestamp);
    return sample;
}

FrameTimestamps firstPacketTimes(AVFormatContext& container, const AVStream& stream) {
    FrameTimestamps sample{.tickNumerator = stream.time_base.num, .tickDenominator = stream.time_base.den};
    const std::int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    if (av_seek_frame(&container, stream.index, start, AVSEEK_FLAG_BACKWARD) < 0) return sample;
    PacketHandle packet = allocatePacket();
    bool ended = false;
    for (int read = 0; read < packetsRead && sample.ticks.size() < framesLookedAt; ++read) {
        if (av_read_frame(&container, packet.get()) < 0) {
            ended = true;
            break;
        }
        const std::int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == stream.index && time != AV_NOPTS_VALUE) sample.ticks.push_back(time);
        av_packet_unref(packet.get());
    }
    sample.wholeStream = ended;
    if (!ended) {
        std::sort(sample.ticks.begin(), sample.ticks.end());
        const auto later = static_cast<std::size_t>(std::max(stream.codecpar->video_delay, leastReorderingDepth));
        sample.ticks.resize(sample.ticks.size() > later ? sample.ticks.size() - later : 0);
    }
    return sample;
}

}  // namespace

FrameTimestamps frameTimestampSample(AVFormatContext& container, AVStream& stream) {
    if (container.iformat->flags & AVFMT_NOTIMESTAMPS) return {};
    return indexListsEveryFrame(stream) ? indexedTimes(stream) : firstPacketTimes(container, stream);
}

}  // namespace Platform::Media::Internal
