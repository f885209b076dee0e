/*
 * Turns frames and sample buffers into a movie by driving FFmpeg's encoders and its mp4 or mov
 * muxer from one State object. The constructor, both append calls and finish run inside
 * State::guarded, which ends the whole movie on an exception. Video is converted if needed,
 * numbered and sent straight to encode; audio first passes through a resampler and a FIFO that
 * cuts it into encoder-sized frames. Both meet in encode, whose packets reach a PendingFile
 * through custom I/O callbacks. Streams have to exist before the header is written, and finish
 * drains both paths before the trailer and the commit.
 */
#include "Platform/Media/MovieWriter.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/Internal/ChannelRemix.h"
#include "Platform/Media/Internal/EncoderSetup.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/Internal/FormatMapping.h"
#include "Platform/Media/Internal/HalfFloatPicture.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/Internal/PendingFile.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

namespace Platform::Media {
namespace {

using namespace Internal;

constexpr int ioBufferSize = 256 * 1024;
// Encoders that take any number of samples (PCM) get them in runs of this many.
constexpr int variableAudioFrameSize = 1024;

struct AudioFifoDeleter {
    void operator()(AVAudioFifo* fifo) const noexcept { av_audio_fifo_free(fifo); }
};
using AudioFifoHandle = std::unique_ptr<AVAudioFifo, AudioFifoDeleter>;

// libavformat expects the byte count on success and a negative AVERROR on failure. A write counts
// as all or nothing here, so a partial count is never reported.
int writeToFile(void* opaque, std::uint8_t* bytes, int size) {
    auto* file = static_cast<PendingFile*>(opaque);
    return file->writeAll(bytes, static_cast<std::size_t>(size)) ? size : AVERROR(errno);
}

// The muxer needs seeking as well as writing: it goes back to fill in sizes it could not know when
// it began.
std::int64_t seekInFile(void* opaque, std::int64_t offset, int whence) {
    auto* file = static_cast<PendingFile*>(opaque);
    if (whence & AVSEEK_SIZE) {
        const off_t end = ::lseek(file->fd(), 0, SEEK_END);
        return end < 0 ? AVERROR(errno) : static_cast<std::int64_t>(end);
    }
    // AVSEEK_FORCE is a hint bit of libavformat's that lseek does not know, so it is masked off to
    // leave a plain SEEK_SET, SEEK_CUR or SEEK_END.
    const off_t position = ::lseek(file->fd(), static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
    return position < 0 ? AVERROR(errno) : static_cast<std::int64_t>(position);
}

// Installed as the context's io_open, it fails each attempt of the muxer to open a further file,
// so output can only go through the PendingFile.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

[[noreturn]] void refuse(const std::string& message) { throw MediaError(MediaError::Kind::invalidArgument, message); }

}  // namespace

// Holds everything one movie needs from open to finish or abandon. The muxer's I/O context keeps a
// raw pointer to the PendingFile, so the file has to outlive the output; declaring it first means
// it is also released after it.
struct MovieWriter::State {
    std::filesystem::path target;
    WriterSettings settings;
    std::shared_ptr<PendingFile> file;
    OutputContextHandle output;
    // One packet serves both encoders in turn; it is blank again after each write, because the
    // muxer takes over its contents.
    PacketHandle packet = allocatePacket();

    CodecContextHandle videoEncoder;
    AVStream* videoStream = nullptr;
    PixelFormat videoFormat = PixelFormat::yuv420p;
    FrameConverter converter;
    HalfFloatPicture halfFloatPicture;
    Scaler halfFloatScaler;
    // Frames numbered so far, which makes it the timestamp of the next one: 0, 1, 2 and so on.
    std::int64_t videoFrames = 0;
    std::int64_t videoPacketsEncoded = 0;
    // In encoder time base units, not the stream's; it means something only once
    // videoPacketsEncoded is above zero.
    std::int64_t lastVideoDecodeTime = 0;

    CodecContextHandle audioEncoder;
    AVStream* audioStream = nullptr;
    ResampleContextHandle resampler;
    // The input rate and channel count the current resampler was built for. appendAudio compares
    // them with each buffer to decide whether to build another.
    int resamplerRate = 0;
    int resamplerChannels = 0;
    AudioFifoHandle fifo;
    // Samples sent to the encoder so far, at the encoder's rate; the next audio frame's timestamp.
    std::int64_t audioSamples = 0;

    // Set by a failure and by a successful finish alike. Once true, guarded refuses further work
    // and the destructor has nothing left to clean up.
    bool abandoned = false;

    void open() {
        if (!settings.video && !settings.audio) refuse("A movie needs a video or an audio encoding");
        const char* muxer = settings.container == ContainerFormat::mp4 ? "mp4" : "mov";
        const AVOutputFormat* format = av_guess_format(muxer, nullptr, nullptr);
        if (!format)
            throw MediaError(MediaError::Kind::writingFailed, std::string("FFmpeg has no ") + muxer + " muxer", target);
        file = std::make_shared<PendingFile>(target);

        AVFormatContext* context = nullptr;
        check(avformat_alloc_output_context2(&context, format, nullptr, nullptr), MediaError::Kind::writingFailed,
              "Cannot set up writing " + quoted(target), target);
        // Until the handle below takes over, ownership is manual: the I/O context owns the buffer
        // only if its allocation succeeds, so the failure branch frees both the buffer and the
        // format context itself.
        auto* buffer = static_cast<unsigned char*>(av_malloc(ioBufferSize));
        AVIOContext* io =
            buffer ? avio_alloc_context(buffer, ioBufferSize, 1, file.get(), nullptr, writeToFile, seekInFile)
                   : nullptr;
        if (!io) {
            av_free(buffer);
            avformat_free_context(context);
            throw std::bad_alloc();
        }
        output = OutputContextHandle(context, io, file);
        context->pb = io;
        // Tells libavformat that the I/O context belongs to the caller, so it does not try to
        // close it.
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->io_open = refuseNestedOpen;
        av_opt_set(context, "protocol_whitelist", "file", 0);

        // Containers with this flag keep codec parameters in the file header instead of in the
        // packets. The encoders must know that when they are opened, so it is passed down to them.
        const bool globalHeader = format->flags & AVFMT_GLOBALHEADER;
        if (settings.video) addVideoStream(*settings.video, globalHeader);
        if (settings.audio) addAudioStream(*settings.audio, globalHeader);
        check(avformat_write_header(context, nullptr), MediaError::Kind::writingFailed,
              "Cannot start writing " + quoted(target), target);
    }

    // The query answers 1 for yes, 0 for no and a negative code when the muxer cannot tell.
    // Comparing with 1 refuses the last two alike, before any stream is added.
    void requireContainerSupport(AVCodecID codec, const char* what) const {
        if (avformat_query_codec(output->oformat, codec, FF_COMPLIANCE_NORMAL) != 1)
            refuse(std::string(settings.container == ContainerFormat::mp4 ? "MP4" : "QuickTime") + " cannot hold " +
                   what);
    }

    void addVideoStream(const VideoEncoding& encoding, bool globalHeader) {
        videoFormat = encoderPixelFormat(encoding);
        videoEncoder = openVideoEncoder(encoding, globalHeader);
        requireContainerSupport(videoEncoder->codec_id, "this video codec");
        videoStream = avformat_new_stream(output.get(), nullptr);
        if (!videoStream) throw std::bad_alloc();
        // Copied from the encoder after it has been opened, because only then are its header data
        // and final settings filled in.
        check(avcodec_parameters_from_context(videoStream->codecpar, videoEncoder.get()),
              MediaError::Kind::encodingFailed, "Cannot describe the video stream of " + quoted(target), target);
        // Only a wish: writing the header may replace it with a time base the muxer prefers. That
        // is why encode rescales every packet instead of assuming the two are equal.
        videoStream->time_base = videoEncoder->time_base;
        videoStream->avg_frame_rate = videoEncoder->framerate;
        // Without an explicit tag the muxer would mark HEVC as hev1, which Apple's players do not
        // accept; hvc1 says the parameter sets are in the header.
        if (encoding.codec == VideoCodec::hevc) videoStream->codecpar->codec_tag = MKTAG('h', 'v', 'c', '1');
        if (encoding.rotation != 0) writeRotation(encoding.rotation);
    }

    // Stores the turn as a display matrix beside the stream, leaving the pixels alone. It must
    // happen before the header is written, as the track header carries the matrix. Angles are not
    // normalised: -90 is refused, not read as 270.
    void writeRotation(int clockwiseDegrees) {
        if (clockwiseDegrees != 90 && clockwiseDegrees != 180 && clockwiseDegrees != 270)
            refuse("A picture turns by 0, 90, 180 or 270 degrees, not " + std::to_string(clockwiseDegrees));
        // A 3 by 3 matrix of 32-bit integers, hence nine of them. The stream owns the memory.
        auto* matrix = reinterpret_cast<std::int32_t*>(
            av_stream_new_side_data(videoStream, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
        if (!matrix) throw std::bad_alloc();
        // FFmpeg's setter takes the clockwise angle (its getter answers counter-clockwise).
        av_display_rotation_set(matrix, clockwiseDegrees);
    }

    void addAudioStream(const AudioEncoding& encoding, bool globalHeader) {
        audioEncoder = openAudioEncoder(encoding, globalHeader);
        requireContainerSupport(audioEncoder->codec_id, "this audio codec");
        audioStream = avformat_new_stream(output.get(), nullptr);
        if (!audioStream) throw std::bad_alloc();
        check(avcodec_parameters_from_context(audioStream->codecpar, audioEncoder.get()),
              MediaError::Kind::encodingFailed, "Cannot describe the audio stream of " + quoted(target), target);
        audioStream->time_base = audioEncoder->time_base;
        // Room for 4096 samples per channel to begin with; resampleIntoFifo enlarges it on demand.
        // It holds the encoder's sample format, so it survives a change of the input's rate or
        // channels.
        fifo.reset(av_audio_fifo_alloc(audioEncoder->sample_fmt, encoding.channelCount, 4 * variableAudioFrameSize));
        if (!fifo) throw std::bad_alloc();
    }

    void checkCancellation() const {
        if (settings.cancellation.stop_requested())
            throw MediaError(MediaError::Kind::cancelled, "Writing " + quoted(target) + " was cancelled", target);
    }

    // Sends a frame (or the end, for null) to an encoder and writes every packet it gives back.
    void encode(AVCodecContext& encoder, AVStream& stream, const AVFrame* frame) {
        // A null frame puts the encoder into draining mode, after which it accepts no more frames.
        // The loop below then runs until the end-of-stream answer.
        check(avcodec_send_frame(&encoder, frame), MediaError::Kind::encodingFailed, "Cannot encode " + quoted(target),
              target);
        while (true) {
            const int received = avcodec_receive_packet(&encoder, packet.get());
            // Neither is an error: EAGAIN means the encoder wants another frame first, EOF that it
            // is fully drained. One frame may yield no packet or several.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return;
            check(received, MediaError::Kind::encodingFailed, "Cannot encode " + quoted(target), target);
            if (encoder.codec_type == AVMEDIA_TYPE_VIDEO) {
                // libx264 leaves packet durations at 0; the muxer would then drop the last frame's length.
                if (packet->duration == 0) packet->duration = 1;
                repairDecodeTime(encoder, *packet);
            }
            // Must follow the repair above, which reckons in whole frames. With an encoder time
            // base of 1/25 and a stream time base of 1/12800, timestamp 3 becomes 1536.
            av_packet_rescale_ts(packet.get(), encoder.time_base, stream.time_base);
            packet->stream_index = stream.index;
            // Checked for each packet, so a long drain inside finish can be interrupted too.
            checkCancellation();
            // Holds packets back until both streams can be written in decode order, and takes over
            // the packet's reference, which frees it for the next receive.
            check(av_interleaved_write_frame(output.get(), packet.get()), MediaError::Kind::writingFailed,
                  "Cannot write " + quoted(target), target);
        }
    }

    // libx265 hands out a decode time from a delay it measures only once its B-frame delay has filled: a movie
    // of fewer frames gets values from uninitialised memory, which the muxer refuses. A decode time is kept when
    // it can be one (after the previous packet's, not after its own picture's, and within any encoder's
    // reordering reach of it); otherwise the packet is decoded right after the previous one.
    void repairDecodeTime(const AVCodecContext& encoder, AVPacket& packet) {
        constexpr std::int64_t reorderingReach = 64;  // frames; encoders reorder at most a few dozen
        const bool first = videoPacketsEncoded++ == 0;
        if (packet.pts != AV_NOPTS_VALUE) {
            // For a packet shown at 5, a decode time from -59 to 5 passes, provided it is also
            // above the previous packet's.
            const bool plausible = packet.dts != AV_NOPTS_VALUE && packet.dts <= packet.pts &&
                                   packet.dts >= packet.pts - reorderingReach &&
                                   (first || packet.dts > lastVideoDecodeTime);
            // With has_b_frames at 2, a bad first packet shown at 0 gets min(0, -2) = -2. If the
            // next is bad as well and is shown at 3, it gets min(3, -1) = -1, so the times keep
            // rising without passing the picture's own.
            if (!plausible)
                packet.dts =
                    std::min(packet.pts, first ? -std::int64_t(encoder.has_b_frames) : lastVideoDecodeTime + 1);
        }
        lastVideoDecodeTime = packet.dts;
    }

    void appendVideo(const VideoFrame& frame) {
        if (!videoEncoder) refuse("The movie " + quoted(target) + " has no video");
        if (frame.isEmpty()) refuse("Cannot write an empty video frame");
        checkCancellation();
        const VideoEncoding& encoding = *settings.video;
        // Untagged Y'CbCr is read as conversions read it (limited range, the matrix its height implies), so a
        // decoded frame in the encoder's own layout goes in unchanged.
        const ColorRange frameRange = frame.color.range == ColorRange::full ? ColorRange::full : ColorRange::limited;
        // Conversion is skipped only if layout, size, matrix and range all match; a full-range
        // frame for a limited-range encoding is converted even when the rest agrees.
        const bool ready = frame.format() == videoFormat && frame.width() == encoding.width &&
                           frame.height() == encoding.height &&
                           effectiveMatrix(frame.color.matrix, frame.height()) == encoding.color.matrix &&
                           frameRange == encoding.color.range;
        // Half-float frames take their own route: they are widened first, with alpha kept in mind
        // only if the encoder's layout has a plane for it, and then scaled. The other layouts go
        // through the general converter.
        const VideoFrame converted =
            ready ? frame
            : frame.format() == PixelFormat::rgbaHalf
                ? halfFloatScaler.convert(halfFloatPicture.widen(frame, hasAlphaPlane(videoFormat)), videoFormat,
                                          encoding.width, encoding.height, encoding.color)
                : converter.convert(frame, videoFormat, encoding.width, encoding.height, encoding.color);

        FrameHandle picture = encoderPicture(converted);
        // Counted before encoding, so videoFrameCount includes a frame whose encoding then fails.
        picture->pts = videoFrames++;
        // The picture carries the encoder's own colour tags, not the source frame's, since its
        // samples now follow the encoding.
        picture->colorspace = videoEncoder->colorspace;
        picture->color_range = videoEncoder->color_range;
        picture->color_primaries = videoEncoder->color_primaries;
        picture->color_trc = videoEncoder->color_trc;
        encode(*videoEncoder, *videoStream, picture.get());
    }

    // The encoder reads the frame's own memory, which its buffer reference keeps alive for as long as the
    // encoder holds the picture: no copy per frame.
    FrameHandle encoderPicture(const VideoFrame& frame) {
        FrameHandle picture = allocateFrame();
        picture->format = videoEncoder->pix_fmt;
        picture->width = frame.width();
        picture->height = frame.height();
        // This heap copy is what lives on after the call, while the plane pointers come from the
        // parameter. That relies on copies of a VideoFrame sharing their storage.
        auto* owner = new VideoFrame(frame);
        // The buffer exists for its lifetime, not its extent: the size of 1 is nominal, and
        // dropping the last reference deletes the owner. With buf[0] set, FFmpeg treats the
        // picture as reference counted and adds a reference instead of copying it. Read-only keeps
        // the encoder from writing into shared memory.
        picture->buf[0] = av_buffer_create(
            const_cast<std::uint8_t*>(frame.plane(0).data), 1,
            [](void* opaque, std::uint8_t*) { delete static_cast<VideoFrame*>(opaque); }, owner,
            AV_BUFFER_FLAG_READONLY);
        // No buffer means no free callback will run, so the owner is deleted by hand.
        if (!picture->buf[0]) {
            delete owner;
            throw std::bad_alloc();
        }
        for (int i = 0; i < planeCount(frame.format()); ++i) {
            picture->data[i] = const_cast<std::uint8_t*>(frame.plane(i).data);
            picture->linesize[i] = frame.plane(i).stride;
        }
        return picture;
    }

    // Builds a converter from interleaved float at the given rate to the encoder's format, rate
    // and layout. Replacing an existing one discards the samples it still holds, so the caller
    // drains it first.
    void setUpResampler(int rate, int channels) {
        AVChannelLayout inputLayout{};
        av_channel_layout_default(&inputLayout, channels);
        SwrContext* context = nullptr;
        const int made =
            swr_alloc_set_opts2(&context, &audioEncoder->ch_layout, audioEncoder->sample_fmt, audioEncoder->sample_rate,
                                &inputLayout, AV_SAMPLE_FMT_FLT, rate, 0, nullptr);
        // Released before the result is checked, so a throw cannot leak it.
        av_channel_layout_uninit(&inputLayout);
        check(made, MediaError::Kind::encodingFailed, "Cannot set up audio conversion");
        resampler.reset(context);
        // Has to come before swr_init, which fixes the conversion from the options set until then.
        check(setUpChannelRemix(*context, channels, audioEncoder->ch_layout.nb_channels),
              MediaError::Kind::encodingFailed, "Cannot set up audio conversion");
        check(swr_init(context), MediaError::Kind::encodingFailed, "Cannot set up audio conversion");
        // Recorded only after everything succeeded, so the pair describes a resampler that is
        // ready for use.
        resamplerRate = rate;
        resamplerChannels = channels;
    }

    // Converts samples into the FIFO; null input drains the resampler.
    void resampleIntoFifo(const std::uint8_t* input, int frames) {
        // An upper bound that includes samples delayed inside the resampler, so the staging frame
        // cannot be too small. When draining, frames is 0 and the bound covers just that
        // remainder.
        const int capacity = swr_get_out_samples(resampler.get(), frames);
        if (capacity <= 0) return;
        check(av_audio_fifo_realloc(fifo.get(), av_audio_fifo_size(fifo.get()) + capacity),
              MediaError::Kind::encodingFailed, "Cannot buffer audio");
        std::vector<std::uint8_t*> planes(static_cast<std::size_t>(audioEncoder->ch_layout.nb_channels));
        // A frame serves as the staging area because it lays out planes for interleaved and planar
        // formats alike; extended_data also reaches channels beyond the eight that data can hold.
        FrameHandle staging = allocateFrame();
        staging->format = audioEncoder->sample_fmt;
        staging->nb_samples = capacity;
        check(av_channel_layout_copy(&staging->ch_layout, &audioEncoder->ch_layout), MediaError::Kind::encodingFailed,
              "Cannot buffer audio");
        check(av_frame_get_buffer(staging.get(), 0), MediaError::Kind::encodingFailed, "Cannot buffer audio");
        // One pointer is enough, as the input is interleaved.
        const std::uint8_t* in[1] = {input};
        const int produced =
            check(swr_convert(resampler.get(), staging->extended_data, capacity, input ? in : nullptr, frames),
                  MediaError::Kind::encodingFailed, "Cannot convert audio");
        if (produced > 0)
            check(av_audio_fifo_write(fifo.get(), reinterpret_cast<void**>(staging->extended_data), produced),
                  MediaError::Kind::encodingFailed, "Cannot buffer audio");
    }

    int audioFrameSize() const {
        return audioEncoder->frame_size > 0 ? audioEncoder->frame_size : variableAudioFrameSize;
    }

    // Encodes whole frames from the FIFO; at the end also the last, shorter one.
    void encodeBufferedAudio(bool atEnd) {
        // With frames of 1024 and 2500 samples buffered, two frames go out and 452 samples wait
        // for more input. At the end those 452 form the last frame; encoders with a fixed frame
        // size accept a short one only there.
        while (av_audio_fifo_size(fifo.get()) >= audioFrameSize() || (atEnd && av_audio_fifo_size(fifo.get()) > 0)) {
            const int count = std::min(audioFrameSize(), av_audio_fifo_size(fifo.get()));
            FrameHandle frame = allocateFrame();
            frame->format = audioEncoder->sample_fmt;
            frame->nb_samples = count;
            frame->sample_rate = audioEncoder->sample_rate;
            check(av_channel_layout_copy(&frame->ch_layout, &audioEncoder->ch_layout), MediaError::Kind::encodingFailed,
                  "Cannot buffer audio");
            check(av_frame_get_buffer(frame.get(), 0), MediaError::Kind::encodingFailed, "Cannot buffer audio");
            av_audio_fifo_read(fifo.get(), reinterpret_cast<void**>(frame->extended_data), count);
            frame->pts = audioSamples;
            audioSamples += count;
            encode(*audioEncoder, *audioStream, frame.get());
        }
    }

    void appendAudio(const AudioBuffer& audio) {
        if (!audioEncoder) refuse("The movie " + quoted(target) + " has no audio");
        if (audio.sampleRate <= 0 || audio.channelCount <= 0)
            refuse("Audio needs a positive sample rate and channel count");
        checkCancellation();
        if (!resampler || audio.sampleRate != resamplerRate || audio.channelCount != resamplerChannels) {
            // The old resampler's delayed samples belong before the new input, so they are moved
            // into the FIFO before it is replaced.
            if (resampler) resampleIntoFifo(nullptr, 0);
            setUpResampler(audio.sampleRate, audio.channelCount);
        }
        resampleIntoFifo(reinterpret_cast<const std::uint8_t*>(audio.samples.data()),
                         static_cast<int>(audio.frameCount()));
        encodeBufferedAudio(false);
    }

    // The order matters: the resampler empties into the FIFO, the FIFO into the encoder, and only
    // then is the encoder told to drain. The trailer has to follow the last packet of both
    // streams, because it describes them all.
    void finish() {
        // Cancellation is checked as the encoders hand over their delayed packets, and once more at the end.
        if (audioEncoder) {
            if (resampler) resampleIntoFifo(nullptr, 0);
            encodeBufferedAudio(true);
            encode(*audioEncoder, *audioStream, nullptr);
        }
        if (videoEncoder) encode(*videoEncoder, *videoStream, nullptr);
        check(av_write_trailer(output.get()), MediaError::Kind::writingFailed, "Cannot complete " + quoted(target),
              target);
        // Flushing returns nothing; a failed write of the last buffered bytes shows only in the
        // context's error field, so that is checked before the file may be committed.
        avio_flush(output->pb);
        check(output->pb->error, MediaError::Kind::writingFailed, "Cannot write " + quoted(target), target);
        checkCancellation();
        // The muxer context goes first, as it writes through the file that is about to be put in
        // place.
        output.reset();
        file->commit();
        abandoned = true;  // done: nothing more may be written
    }

    // Closes the output before discarding the file it writes to. The file is null when open failed
    // before creating it.
    void abandon() noexcept {
        abandoned = true;
        output.reset();
        if (file) file->discard();
    }

    // Runs work under the rule that any exception ends the movie. This includes refused arguments:
    // one empty frame passed to appendVideo discards everything written so far. A second finish
    // throws here as well, since the first set the flag.
    template <class Work>
    void guarded(Work&& work) {
        if (abandoned)
            throw MediaError(MediaError::Kind::writingFailed,
                             "Writing " + quoted(target) + " has already ended; start a new writer", target);
        try {
            work();
        } catch (...) {
            abandon();
            throw;
        }
    }
};

MovieWriter::MovieWriter(std::filesystem::path target, WriterSettings settings)
    : target_(std::move(target)), state_(std::make_unique<State>()) {
    configureLogging();
    state_->target = target_;
    state_->settings = std::move(settings);
    // If open throws, the destructor does not run for the unfinished object, so the cleanup in
    // guarded is what removes the temporary file.
    state_->guarded([&] { state_->open(); });
}

// Covers a writer dropped before finish; after a failure or a completed finish the flag is already
// set.
MovieWriter::~MovieWriter() {
    if (!state_->abandoned) state_->abandon();
}

void MovieWriter::appendVideo(const VideoFrame& frame) {
    state_->guarded([&] { state_->appendVideo(frame); });
}

void MovieWriter::appendAudio(const AudioBuffer& audio) {
    state_->guarded([&] { state_->appendAudio(audio); });
}

void MovieWriter::finish() {
    state_->guarded([&] { state_->finish(); });
}

std::int64_t MovieWriter::videoFrameCount() const { return state_->videoFrames; }

}  // namespace Platform::Media
