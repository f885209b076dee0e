#include "Platform/Media/VideoDecoder.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "Platform/Media/Internal/DamageCheck.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/Internal/FormatMapping.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/Internal/PictureFilter.h"
#include "Platform/Media/Internal/Scaler.h"
#include "Platform/Media/Internal/StreamClock.h"
#include "Platform/Media/Internal/TrackDescription.h"
#include "Platform/Media/MediaError.h"

namespace Platform::Media {
namespace {

using Core::MediaTime;
using namespace Internal;

// Without an index, a request this far ahead of the decoder seeks instead of decoding on.
constexpr int decodeAheadSeconds = 2;

// FFmpeg's own VP8 and VP9 decoders drop the alpha that WebM keeps beside the picture (a track tagged
// "alpha_mode" 1); libvpx's read it.
const AVCodec* videoDecoderFor(const AVStream& stream) {
    const AVCodecID id = stream.codecpar->codec_id;
    if (id == AV_CODEC_ID_VP8 || id == AV_CODEC_ID_VP9) {
        const AVDictionaryEntry* alpha = av_dict_get(stream.metadata, "alpha_mode", nullptr, 0);
        if (alpha && std::string_view(alpha->value) == "1")
            if (const AVCodec* libvpx = avcodec_find_decoder_by_name(id == AV_CODEC_ID_VP8 ? "libvpx" : "libvpx-vp9"))
                return libvpx;
    }
    return avcodec_find_decoder(id);
}

}  // namespace

struct VideoDecoder::State {
    std::filesystem::path path;
    VideoDecoderOptions options;
    InputContextHandle input;
    AVStream* stream = nullptr;
    CodecContextHandle codec;
    std::optional<StreamClock> clock;
    VideoTrackInfo track;
    PacketHandle packet = allocatePacket();
    Scaler scaler;
    std::optional<PictureFilter> pictures;  // turns decoded pictures into shown ones
    FrameHandle peeked;                     // decoded while opening, not yet handed to `pictures`
    double pixelAspect = 1.0;               // of the pictures as they come out of `pictures`
    std::int64_t frameTicks = 1;            // one frame at the stream's average rate, in its ticks

    FrameHandle held;         // the frame handed out last
    FrameHandle pending;      // decoded after `held`, not handed out yet
    bool repeatHeld = false;  // `nextFrame` hands out `held` again (after `seek`)
    bool draining = false;    // the demuxer is exhausted and the decoder was told so
    // After a seek, frames count only from the first key frame on, and only those shown from it on: a seek
    // in a container without an index (MPEG-TS, M2TS) may land anywhere, and what a decoder makes of the
    // pictures before a key frame, or of the leading pictures of an open group, is not whole.
    bool awaitingKeyFrame = false;
    std::int64_t keyFrameTimestamp = INT64_MIN;
    std::int64_t lastTimestamp = AV_NOPTS_VALUE;
    std::int64_t lastDuration = 0;
    std::int64_t packetsRead = 0;  // of the track since its start; -1 once a seek has moved the reading

    std::int64_t streamStart() const {
        return stream->start_time != AV_NOPTS_VALUE ? stream->start_time : clock->origin();
    }
    std::int64_t streamEnd() const {
        return stream->duration != AV_NOPTS_VALUE && stream->duration > 0 ? streamStart() + stream->duration
                                                                          : AV_NOPTS_VALUE;
    }

    [[noreturn]] void fail(MediaError::Kind kind, const std::string& message) const {
        throw MediaError(kind, message + " in " + quoted(path), path);
    }

    void open() {
        input = openLocalInput(path);
        const std::optional<int> index = videoStreamIndex(*input.get(), options.videoTrack);
        if (!index)
            throw MediaError(MediaError::Kind::noSuchTrack,
                             quoted(path) + " has no video track " + std::to_string(options.videoTrack), path);
        stream = input->streams[*index];
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != *index) input->streams[i]->discard = AVDISCARD_ALL;
        clock.emplace(*input.get(), *stream);
        track = describeVideoTrack(*stream, stream->duration > 0 ? clock->durationOf(stream->duration) : MediaTime());
        track.isStillImage = isStillImageContainer(*input.get());

        const AVCodec* decoder = videoDecoderFor(*stream);
        if (!decoder) fail(MediaError::Kind::unreadableMedia, "No decoder for " + track.codec + " video");
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec) throw std::bad_alloc();
        check(avcodec_parameters_to_context(codec.get(), stream->codecpar), MediaError::Kind::decodingFailed,
              "Cannot set up the video decoder for " + quoted(path), path);
        codec->pkt_timebase = stream->time_base;
        codec->thread_count = options.threadCount;
        codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
        check(avcodec_open2(codec.get(), decoder, nullptr), MediaError::Kind::decodingFailed,
              "Cannot open the " + track.codec + " decoder for " + quoted(path), path);

        // Without a display matrix in the container, the first picture may carry one of its own.
        if (picturesMayCarryRotation(*stream)) {
            peeked = decodePicture();
            if (peeked)
                if (const AVFrameSideData* matrix = av_frame_get_side_data(peeked.get(), AV_FRAME_DATA_DISPLAYMATRIX))
                    if (matrix->size >= 9 * sizeof(std::int32_t))
                        applyDisplayMatrix(track, reinterpret_cast<const std::int32_t*>(matrix->data));
        }
        const int rotation = options.appliesRotation ? track.rotation : 0;
        pictures.emplace(*stream, rotation, options.threadCount);
        if (track.pixelAspectNumerator > 0 && track.pixelAspectDenominator > 0)
            pixelAspect = static_cast<double>(track.pixelAspectNumerator) / track.pixelAspectDenominator;
        if (rotation == 90 || rotation == 270) pixelAspect = 1 / pixelAspect;
        if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
            frameTicks =
                std::max<std::int64_t>(av_rescale_q(1, av_inv_q(stream->avg_frame_rate), stream->time_base), 1);
    }

    // The next picture to show, in presentation order, its `pts` set to a usable timestamp; null at the end.
    FrameHandle decodeNext() {
        while (true) {
            if (FrameHandle shown = pictures->take()) return shown;
            FrameHandle decoded = peeked ? std::move(peeked) : decodePicture();
            if (!decoded) {
                if (pictures->finish()) continue;
                return nullptr;
            }
            pictures->push(std::move(decoded));
        }
    }

    // The next decoded picture in presentation order, its `pts` set to a usable timestamp; null at the end.
    FrameHandle decodePicture() {
        FrameHandle frame = allocateFrame();
        while (true) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) {
                stampTimestamp(*frame);
                return frame;
            }
            if (received == AVERROR_EOF) return nullptr;
            if (received != AVERROR(EAGAIN))
                check(received, MediaError::Kind::decodingFailed, "Cannot decode video of " + quoted(path), path);
            if (draining) return nullptr;
            feedDecoder();
        }
    }

    void feedDecoder() {
        while (true) {
            // Like the ffmpeg command line, a read error ends the input: what was read still plays.
            if (const int read = av_read_frame(input.get(), packet.get()); read < 0) {
                if (options.failOnDamage)
                    refuseDamagedEnd(read, *stream, packetsRead, "video of " + quoted(path), path);
                avcodec_send_packet(codec.get(), nullptr);
                draining = true;
                return;
            }
            if (packet->stream_index != stream->index) {
                av_packet_unref(packet.get());
                continue;
            }
            if (packetsRead >= 0) ++packetsRead;
            const int sent = avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
            // A damaged packet is skipped; the decoder conceals what it can.
            if (sent < 0 && (sent != AVERROR_INVALIDDATA || options.failOnDamage))
                check(sent, MediaError::Kind::decodingFailed, "Cannot decode video of " + quoted(path), path);
            return;
        }
    }

    void stampTimestamp(AVFrame& frame) {
        std::int64_t timestamp = frame.best_effort_timestamp;
        if (timestamp == AV_NOPTS_VALUE)
            timestamp = lastTimestamp == AV_NOPTS_VALUE ? streamStart()
                                                        : lastTimestamp + std::max<std::int64_t>(lastDuration, 1);
        frame.pts = timestamp;
        lastTimestamp = timestamp;
        lastDuration = frame.pkt_duration;
    }

    void seekTo(std::int64_t timestamp) {
        if (av_seek_frame(input.get(), stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(input.get(), stream->index, INT64_MIN, streamStart(), streamStart(), 0) < 0)
            fail(MediaError::Kind::decodingFailed, "Cannot seek");
        avcodec_flush_buffers(codec.get());
        pictures->reset();
        peeked.reset();
        packetsRead = -1;
        held.reset();
        pending.reset();
        repeatHeld = false;
        draining = false;
        awaitingKeyFrame = true;
        keyFrameTimestamp = INT64_MIN;
        lastTimestamp = AV_NOPTS_VALUE;
        lastDuration = 0;
    }

    // True when decoding on from the current position reaches `target` no later than a seek would.
    bool canDecodeOnTo(std::int64_t target) const {
        const AVFrame* newest = pending ? pending.get() : held.get();
        if (!newest || newest->pts > target || (draining && !pending)) return false;
        const int keyFrame = av_index_search_timestamp(stream, target, AVSEEK_FLAG_BACKWARD);
        if (keyFrame >= 0) return avformat_index_get_entry(stream, keyFrame)->timestamp <= newest->pts;
        const auto ahead = av_rescale_q(target - newest->pts, stream->time_base, AVRational{1, 1});
        return ahead < decodeAheadSeconds;
    }

    // Whether `frame`, the last frame of the track, is still shown at `target`: up to the later of the
    // track's stated end and the frame's own end (a variable-rate file may state the end where its last
    // frame starts). A last frame with neither holds on.
    bool lastFrameHolds(const AVFrame& frame, std::int64_t target) const {
        if (target == frame.pts) return true;
        const std::int64_t end = streamEnd();
        const std::int64_t ownEnd = frame.pkt_duration > 0 ? frame.pts + frame.pkt_duration : AV_NOPTS_VALUE;
        if (end == AV_NOPTS_VALUE && ownEnd == AV_NOPTS_VALUE) return frame.pkt_duration <= 0;
        return target < std::max(end, ownEnd);
    }

    // Decodes from the current position to the frame holding `target` and makes it `held`.
    void decodeTo(std::int64_t target, std::int64_t seekedTo) {
        FrameHandle candidate;
        if (pending && pending->pts <= target) candidate = std::move(pending);
        else if (held && held->pts <= target) candidate = std::move(held);
        pending.reset();
        held.reset();
        // Seeks go by decoding timestamps, which run ahead of presentation ones: the track's first key
        // frame is reached only by asking for a time before its start.
        const std::int64_t second = av_rescale_q(1, AVRational{1, 1}, stream->time_base);
        const std::int64_t earliest = streamStart() - second;
        const auto stepBack = [&] {
            const std::int64_t step = std::max<std::int64_t>(target - seekedTo, 0) * 2 + second;
            seekedTo = std::max(earliest, seekedTo - step);
            seekTo(seekedTo);
        };
        while (true) {
            FrameHandle frame = decodeNext();
            if (frame && awaitingKeyFrame) {
                if (!frame->key_frame) continue;
                awaitingKeyFrame = false;
                keyFrameTimestamp = frame->pts;
            }
            if (frame && frame->pts < keyFrameTimestamp) continue;
            if (!frame) {
                if (candidate && lastFrameHolds(*candidate, target)) {
                    held = std::move(candidate);
                    return;
                }
                // The seek found no key frame before the end: start further back.
                if (!candidate && awaitingKeyFrame && seekedTo > earliest) {
                    stepBack();
                    continue;
                }
                fail(MediaError::Kind::noFrameAtTime, "No video frame at " + describe(target));
            }
            if (frame->pts <= target) {
                candidate = std::move(frame);
                continue;
            }
            if (candidate) {
                held = std::move(candidate);
                pending = std::move(frame);
                return;
            }
            // The key frame the seek found comes after the target (reordered or open groups of pictures):
            // go back further, until the start of the track.
            if (seekedTo > earliest) {
                stepBack();
                continue;
            }
            held = std::move(frame);  // the time lies before the first frame, which is shown from time zero
            pending.reset();
            return;
        }
    }

    std::string describe(std::int64_t timestamp) const {
        const MediaTime time = clock->timeOf(timestamp);
        return std::to_string(time.value) + "/" + std::to_string(time.timescale) + " s";
    }

    void moveTo(const MediaTime& time) {
        if (!time.isNumeric()) fail(MediaError::Kind::invalidArgument, "A frame time must be a number of seconds");
        if (time.value < 0) fail(MediaError::Kind::noFrameAtTime, "No video frame before time zero");
        if (track.isStillImage) {
            // One picture for every time: decoded once, then held.
            repeatHeld = false;
            if (!held) held = decodeNext();
            if (!held) fail(MediaError::Kind::noFrameAtTime, "No picture in the image");
            return;
        }
        const std::optional<std::int64_t> target = clock->timestampAtOrBefore(time);
        if (!target) fail(MediaError::Kind::noFrameAtTime, "No video frame at a time this far out");
        repeatHeld = false;
        if (held && held->pts <= *target &&
            (pending ? *target < pending->pts : draining && lastFrameHolds(*held, *target)))
            return;
        if (canDecodeOnTo(*target)) {
            decodeTo(*target, streamStart());
            return;
        }
        // The deinterlacer weighs each picture against the one before: decode from that one on, so a frame
        // reached by a seek is the frame decoding on gives.
        const std::int64_t seekPoint = pictures->hasSeenInterlacedPictures() ? *target - frameTicks : *target;
        seekTo(seekPoint);
        decodeTo(*target, seekPoint);
    }

    VideoFrame deliver(const AVFrame& frame) {
        VideoFrame result;
        const std::optional<PixelFormat> native = pixelFormatFromFFmpeg(static_cast<AVPixelFormat>(frame.format));
        const PixelFormat wanted =
            options.outputFormat.value_or(decodedPixelFormat(static_cast<AVPixelFormat>(frame.format)));
        if (native && *native == wanted) {
            std::shared_ptr<AVFrame> shared(av_frame_clone(&frame), [](AVFrame* f) { av_frame_free(&f); });
            if (!shared) throw std::bad_alloc();
            VideoFrame::Planes planes{};
            for (int i = 0; i < planeCount(wanted); ++i) planes[i] = {shared->data[i], shared->linesize[i]};
            result = VideoFrame(wanted, frame.width, frame.height, planes, shared);
            result.color = colorDescription(frame.colorspace, frame.color_range, frame.color_primaries, frame.color_trc,
                                            static_cast<AVPixelFormat>(frame.format));
        } else {
            result = scaler.convert(viewOf(frame), wanted, frame.width, frame.height);
        }
        result.pixelAspect = pixelAspect;
        result.time = clock->timeOf(frame.pts);
        if (pending) result.duration = clock->durationOf(pending->pts - frame.pts);
        else if (frame.pkt_duration > 0) result.duration = clock->durationOf(frame.pkt_duration);
        return result;
    }
};

VideoDecoder::VideoDecoder(const std::filesystem::path& path, const VideoDecoderOptions& options)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->options = options;
    state_->open();
}

VideoDecoder::~VideoDecoder() = default;

const VideoTrackInfo& VideoDecoder::track() const { return state_->track; }

VideoFrame VideoDecoder::frameAt(const Core::MediaTime& time) {
    state_->moveTo(time);
    return state_->deliver(*state_->held);
}

std::optional<VideoFrame> VideoDecoder::nextFrame() {
    State& s = *state_;
    if (s.repeatHeld && s.held) {
        s.repeatHeld = false;
        return s.deliver(*s.held);
    }
    if (s.pending) {
        s.held = std::move(s.pending);
    } else {
        FrameHandle frame = s.decodeNext();
        if (!frame) return std::nullopt;
        s.held = std::move(frame);
    }
    // Look one frame ahead so the frame's duration is known exactly.
    s.pending = s.decodeNext();
    return s.deliver(*s.held);
}

void VideoDecoder::seek(const Core::MediaTime& time) {
    state_->moveTo(time);
    state_->repeatHeld = true;
}

}  // namespace Platform::Media
