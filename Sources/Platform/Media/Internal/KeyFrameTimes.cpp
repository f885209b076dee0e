/*
 * Lists the times of one video track's key frames from packet flags alone, then answers lookups in
 * such a list by binary search. The lookup depends on the ascending order in which the scan
 * returns its times.
 */
#include "Platform/Media/Internal/KeyFrameTimes.h"

#include <algorithm>

#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/Internal/StreamClock.h"
#include "Platform/Media/Internal/TrackDescription.h"
#include "Platform/Media/MediaTimeArithmetic.h"

namespace Platform::Media::Internal {

std::vector<Core::MediaTime> scanKeyFrameTimes(const std::filesystem::path& path, int videoTrack,
                                               std::stop_token stop) {
    InputContextHandle input = openLocalInput(path);
    const std::optional<int> index = videoStreamIndex(*input.get(), videoTrack);
    // A track number with no stream gives an empty list, not an error.
    if (!index) return {};
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != *index) input->streams[i]->discard = AVDISCARD_ALL;
    const StreamClock clock(*input.get(), *input->streams[*index]);

    std::vector<Core::MediaTime> times;
    PacketHandle packet = allocatePacket();
    // A read error ends the loop just as the end of the file does, and the times found so far are
    // returned.
    while (!stop.stop_requested() && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == *index && (packet->flags & AV_PKT_FLAG_KEY) != 0) {
            const std::int64_t timestamp = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            const Core::MediaTime time = clock.timeOf(timestamp);
            if (time.isNumeric()) times.push_back(time);
        }
        av_packet_unref(packet.get());
    }
    // Packets come in decoding order, which can differ from presentation order.
    std::sort(times.begin(), times.end(), [](const auto& a, const auto& b) { return isBefore(a, b); });
    return times;
}

const Core::MediaTime* keyFrameAtOrBefore(const std::vector<Core::MediaTime>& keyFrames, const Core::MediaTime& time) {
    // Stops at the first key frame later than the time. With keys at 0, 2 and 4 s, 3 s stops at 4
    // and gives 2. The result points into the caller's vector.
    const auto after = std::partition_point(keyFrames.begin(), keyFrames.end(),
                                            [&](const Core::MediaTime& key) { return !isBefore(time, key); });
    return after == keyFrames.begin() ? nullptr : &*std::prev(after);
}

}  // namespace Platform::Media::Internal
