#include "Platform/Media/AudioReader.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Platform/Media/Internal/ChannelRemix.h"
#include "Platform/Media/Internal/DamageCheck.h"
#include "Platform/Media/Internal/FFmpegHandles.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/Internal/StreamClock.h"
#include "Platform/Media/Internal/TrackDescription.h"
#include "Platform/Media/MediaTimeConversion.h"

namespace Platform::Media {
namespace {

using Core::MediaTime;
using namespace Internal;

struct ChannelLayout {
    AVChannelLayout layout{};
    ChannelLayout() = default;
    ChannelLayout(const ChannelLayout&) = delete;
    ChannelLayout& operator=(const ChannelLayout&) = delete;
    ~ChannelLayout() { av_channel_layout_uninit(&layout); }
};

}  // namespace

struct AudioReader::State {
    std::filesystem::path path;
    AudioReaderOptions options;
    InputContextHandle input;
    AVStream* stream = nullptr;
    CodecContextHandle codec;
    std::optional<StreamClock> clock;
    AudioTrackInfo track;
    PacketHandle packet = allocatePacket();
    FrameHandle frame = allocateFrame();
    ResampleContextHandle resampler;
    int outputRate = 0;
    int outputChannels = 0;
    bool draining = false;
    std::int64_t packetsRead = 0;  // of the track since its start; -1 once a seek has moved the reading
    bool finished = false;
    std::int64_t position = AV_NOPTS_VALUE;   // next output sample, counted from time zero at the output rate
    std::int64_t skipUntil = AV_NOPTS_VALUE;  // after a seek: first input sample (at the input rate) to keep
    std::int64_t seekedTo = AV_NOPTS_VALUE;   // where the last seek went, in stream ticks
    // Reading from time zero (from the start or after a seek) when the track's first sample comes later (its sound
    // starts after the file's other tracks, as a camera's may): output samples of silence owed before that first
    // sample, which is held in `frame` meanwhile. Given in runs of at most `leadInRun`, so that a track stating a
    // far later start costs no more memory than any other read.
    static constexpr std::int64_t leadInRun = 16384;
    std::int64_t leadIn = 0;
    bool frameHeld = false;

    [[noreturn]] void fail(MediaError::Kind kind, const std::string& message) const {
        throw MediaError(kind, message + " in " + quoted(path), path);
    }

    void open() {
        if (options.sampleRate < 0 || options.channelCount < 0)
            throw MediaError(MediaError::Kind::invalidArgument,
                             "Audio sample rate and channel count cannot be negative");
        input = openLocalInput(path);
        const std::optional<int> index = audioStreamIndex(*input.get(), options.audioTrack);
        if (!index)
            throw MediaError(MediaError::Kind::noSuchTrack,
                             quoted(path) + " has no audio track " + std::to_string(options.audioTrack), path);
        stream = input->streams[*index];
        for (unsigned i = 0; i < input->nb_streams; ++i)
            if (static_cast<int>(i) != *index) input->streams[i]->discard = AVDISCARD_ALL;
        clock.emplace(*input.get(), *stream);
        track = describeAudioTrack(*stream, stream->duration > 0 ? clock->durationOf(stream->duration) : MediaTime());
        outputRate = options.sampleRate > 0 ? options.sampleRate : track.sampleRate;
        outputChannels = options.channelCount > 0 ? options.channelCount : track.channelCount;

        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!decoder) fail(MediaError::Kind::unreadableMedia, "No decoder for " + track.codec + " audio");
        codec.reset(avcodec_alloc_context3(decoder));
        if (!codec) throw std::bad_alloc();
        check(avcodec_parameters_to_context(codec.get(), stream->codecpar), MediaError::Kind::decodingFailed,
              "Cannot set up the audio decoder for " + quoted(path), path);
        codec->pkt_timebase = stream->time_base;
        check(avcodec_open2(codec.get(), decoder, nullptr), MediaError::Kind::decodingFailed,
              "Cannot open the " + track.codec + " decoder for " + quoted(path), path);
    }

    // Decodes the next frame into `frame`; false at the end.
    bool decodeNext() {
        while (true) {
            const int received = avcodec_receive_frame(codec.get(), frame.get());
            if (received == 0) return true;
            if (received == AVERROR_EOF) return false;
            if (received != AVERROR(EAGAIN))
                check(received, MediaError::Kind::decodingFailed, "Cannot decode audio of " + quoted(path), path);
            if (draining) return false;
            if (const int read = av_read_frame(input.get(), packet.get()); read < 0) {
                if (options.failOnDamage)
                    refuseDamagedEnd(read, *stream, packetsRead, "audio of " + quoted(path), path);
                avcodec_send_packet(codec.get(), nullptr);
                draining = true;
                continue;
            }
            if (packet->stream_index == stream->index) {
                if (packetsRead >= 0) ++packetsRead;
                const int sent = avcodec_send_packet(codec.get(), packet.get());
                if (sent < 0 && (sent != AVERROR_INVALIDDATA || options.failOnDamage))
                    check(sent, MediaError::Kind::decodingFailed, "Cannot decode audio of " + quoted(path), path);
            }
            av_packet_unref(packet.get());
        }
    }

    void setUpResampler(const AVFrame& source) {
        ChannelLayout outputLayout;
        if (outputChannels == source.ch_layout.nb_channels)
            av_channel_layout_copy(&outputLayout.layout, &source.ch_layout);
        else av_channel_layout_default(&outputLayout.layout, outputChannels);
        SwrContext* context = nullptr;
        // FFmpeg 5.1 takes the input layout through a non-const pointer but does not change it.
        auto* inputLayout = const_cast<AVChannelLayout*>(&source.ch_layout);
        check(swr_alloc_set_opts2(&context, &outputLayout.layout, AV_SAMPLE_FMT_FLT, outputRate, inputLayout,
                                  static_cast<AVSampleFormat>(source.format), source.sample_rate, 0, nullptr),
              MediaError::Kind::decodingFailed, "Cannot set up audio conversion for " + quoted(path), path);
        resampler.reset(context);
        check(setUpChannelRemix(*context, source.ch_layout.nb_channels, outputChannels),
              MediaError::Kind::decodingFailed, "Cannot set up audio conversion for " + quoted(path), path);
        check(swr_init(context), MediaError::Kind::decodingFailed, "Cannot set up audio conversion for " + quoted(path),
              path);
    }

    // The input sample of the frame's first sample, at the input rate, counted from time zero.
    std::int64_t firstSampleOf(const AVFrame& source) const {
        const std::int64_t timestamp = source.best_effort_timestamp;
        if (timestamp == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
        return av_rescale_q(timestamp - clock->origin(), stream->time_base, AVRational{1, source.sample_rate});
    }

    AudioBuffer convert(const std::uint8_t** data, int sampleCount) {
        const int capacity = swr_get_out_samples(resampler.get(), sampleCount);
        AudioBuffer buffer;
        buffer.sampleRate = outputRate;
        buffer.channelCount = outputChannels;
        buffer.samples.resize(static_cast<std::size_t>(std::max(capacity, 0)) *
                              static_cast<std::size_t>(outputChannels));
        std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(buffer.samples.data())};
        const int produced = check(swr_convert(resampler.get(), out, capacity, data, sampleCount),
                                   MediaError::Kind::decodingFailed, "Cannot convert audio of " + quoted(path), path);
        buffer.samples.resize(static_cast<std::size_t>(produced) * static_cast<std::size_t>(outputChannels));
        buffer.time = MediaTime(position == AV_NOPTS_VALUE ? 0 : position, outputRate);
        position = (position == AV_NOPTS_VALUE ? 0 : position) + produced;
        return buffer;
    }

    AudioBuffer silence(std::int64_t sampleCount) {
        AudioBuffer buffer;
        buffer.sampleRate = outputRate;
        buffer.channelCount = outputChannels;
        buffer.samples.assign(static_cast<std::size_t>(sampleCount) * static_cast<std::size_t>(outputChannels), 0.0f);
        buffer.time = MediaTime(position, outputRate);
        position += sampleCount;
        return buffer;
    }

    std::optional<AudioBuffer> read() {
        while (!finished) {
            if (frameHeld) frameHeld = false;
            else if (!decodeNext()) {
                finished = true;
                if (!resampler) return std::nullopt;
                AudioBuffer rest = convert(nullptr, 0);  // what the resampler still holds
                if (rest.samples.empty()) return std::nullopt;
                return rest;
            }
            const std::int64_t first = firstSampleOf(*frame);
            int offset = 0;
            if (skipUntil != AV_NOPTS_VALUE && first != AV_NOPTS_VALUE) {
                if (first > skipUntil && seekedTo > firstPacketTimestamp()) {
                    backOff();
                    continue;
                }
                if (skipUntil - first >= frame->nb_samples) continue;
                offset = static_cast<int>(std::max<std::int64_t>(skipUntil - first, 0));
                // Decoding began at the track's first packet, and its first sample comes after the wanted one.
                if (first > skipUntil) leadIn = av_rescale(first - skipUntil, outputRate, frame->sample_rate);
                skipUntil = AV_NOPTS_VALUE;
            }
            if (!resampler) {
                setUpResampler(*frame);
                if (position == AV_NOPTS_VALUE && first != AV_NOPTS_VALUE) {
                    position = av_rescale(first + offset, outputRate, frame->sample_rate);
                    // Read from the start: buffer times count from the file's time zero, so sound starting later
                    // comes after silence, as after a seek to zero.
                    if (position > 0) leadIn = std::exchange(position, 0);
                }
            }
            if (leadIn > 0) {
                frameHeld = true;
                const std::int64_t run = std::min(leadIn, leadInRun);
                leadIn -= run;
                return silence(run);
            }
            const std::uint8_t* data[AV_NUM_DATA_POINTERS] = {};
            const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(frame->format));
            const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame->format));
            const int planes = planar ? frame->ch_layout.nb_channels : 1;
            const int step = bytesPerSample * (planar ? 1 : frame->ch_layout.nb_channels);
            for (int i = 0; i < planes && i < AV_NUM_DATA_POINTERS; ++i)
                data[i] = frame->extended_data[i] + offset * step;
            AudioBuffer buffer = convert(data, frame->nb_samples - offset);
            av_frame_unref(frame.get());
            if (!buffer.samples.empty()) return buffer;
        }
        return std::nullopt;
    }

    std::int64_t streamStart() const {
        return stream->start_time != AV_NOPTS_VALUE ? stream->start_time : clock->origin();
    }

    // The first packet's timestamp: the encoder's priming packets (AAC in MP4) come before the stream's
    // start, and decoding must begin with them for the first samples to come out whole.
    std::int64_t firstPacketTimestamp() const {
        if (avformat_index_get_entries_count(stream) > 0)
            return std::min(streamStart(), avformat_index_get_entry(stream, 0)->timestamp);
        return streamStart();
    }

    // How far before a wanted sample decoding starts: a lapped-transform codec (AAC, MP3, Opus, Vorbis)
    // builds each frame's first samples from the frame before, so two frames of run-up make them whole.
    std::int64_t preRollTicks() const {
        const int frameSize = stream->codecpar->frame_size > 0 ? stream->codecpar->frame_size : 1024;
        const int rate = stream->codecpar->sample_rate > 0 ? stream->codecpar->sample_rate : 48000;
        return av_rescale_q(2 * static_cast<std::int64_t>(frameSize), AVRational{1, rate}, stream->time_base);
    }

    void restartAt(std::int64_t timestamp) {
        if (av_seek_frame(input.get(), stream->index, timestamp, AVSEEK_FLAG_BACKWARD) < 0 &&
            avformat_seek_file(input.get(), stream->index, INT64_MIN, firstPacketTimestamp(), firstPacketTimestamp(),
                               0) < 0)
            fail(MediaError::Kind::decodingFailed, "Cannot seek");
        avcodec_flush_buffers(codec.get());
        packetsRead = -1;
        av_frame_unref(frame.get());
        resampler.reset();
        leadIn = 0;
        frameHeld = false;
        draining = false;
        finished = false;
        seekedTo = timestamp;
    }

    // The frame found after a seek starts after the wanted sample: seek a second further back.
    void backOff() {
        const std::int64_t second = av_rescale_q(1, AVRational{1, 1}, stream->time_base);
        restartAt(std::max(firstPacketTimestamp(), seekedTo - second));
    }

    void seek(const MediaTime& time) {
        if (!time.isNumeric() || time.value < 0)
            throw MediaError(MediaError::Kind::invalidArgument, "An audio position must be a time of at least zero");
        const auto outputSample = timestampFromMediaTime(time, TimeBase{1, outputRate}, TimestampRounding::nearest);
        const auto ticks = clock->timestampAtOrBefore(time);
        if (!outputSample || !ticks)
            throw MediaError(MediaError::Kind::invalidArgument, "An audio position this far out");
        restartAt(std::max(firstPacketTimestamp(), *ticks - preRollTicks()));
        position = *outputSample;
        skipUntil = av_rescale(*outputSample, track.sampleRate, outputRate);
    }
};

AudioReader::AudioReader(const std::filesystem::path& path, const AudioReaderOptions& options)
    : state_(std::make_unique<State>()) {
    state_->path = path;
    state_->options = options;
    state_->open();
}

AudioReader::~AudioReader() = default;

const AudioTrackInfo& AudioReader::track() const { return state_->track; }
int AudioReader::sampleRate() const { return state_->outputRate; }
int AudioReader::channelCount() const { return state_->outputChannels; }

std::optional<AudioBuffer> AudioReader::read() { return state_->read(); }

AudioBuffer AudioReader::readAll() {
    AudioBuffer all;
    all.sampleRate = sampleRate();
    all.channelCount = channelCount();
    while (std::optional<AudioBuffer> next = read()) {
        if (!all.time.isValid()) all.time = next->time;
        all.samples.insert(all.samples.end(), next->samples.begin(), next->samples.end());
    }
    return all;
}

void AudioReader::seek(const Core::MediaTime& time) { state_->seek(time); }

}  // namespace Platform::Media
