#include "Platform/Media/ExportSession.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <system_error>

#include "Platform/Media/Internal/EncoderSetup.h"
#include "Platform/Media/Internal/FramesAhead.h"
#include "Platform/Media/Internal/InputFile.h"
#include "Platform/Media/Internal/OfflineAudioMixdown.h"
#include "Platform/Media/Internal/PlaybackVideoSource.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/MovieWriter.h"

namespace Platform::Media {
namespace {

namespace fs = std::filesystem;
using Core::MediaTime;

// Frames composed ahead of the encoder: enough to ride out uneven compose times, few enough for 4K.
constexpr std::size_t framesAhead = 4;
// Progress stops short of 1 until the movie is in place.
constexpr double progressBeforeCommit = 0.99;

[[noreturn]] void refuse(const std::string& message, const fs::path& path) {
    throw MediaError(MediaError::Kind::invalidArgument, message, path);
}

// Half-float frames are a compositor's HDR output; PQ or HLG frames are HDR in any layout.
bool isHighDynamicRange(const VideoFrame& frame) {
    return frame.format() == PixelFormat::rgbaHalf || frame.color.transfer == TransferFunction::pq ||
           frame.color.transfer == TransferFunction::hlg;
}

// HDR pictures keep their tags, BT.2100 PQ where they state none.
ColorDescription encodingColor(const VideoFrame& first) {
    if (!isHighDynamicRange(first))
        return {YCbCrMatrix::bt709, ColorRange::limited, ColorPrimaries::bt709, TransferFunction::bt709};
    const TransferFunction transfer =
        first.color.transfer == TransferFunction::unspecified ? TransferFunction::pq : first.color.transfer;
    const ColorPrimaries primaries =
        first.color.primaries == ColorPrimaries::unspecified ? ColorPrimaries::bt2020 : first.color.primaries;
    const YCbCrMatrix matrix = primaries == ColorPrimaries::bt2020 ? YCbCrMatrix::bt2020 : YCbCrMatrix::bt709;
    return {matrix, ColorRange::limited, primaries, transfer};
}

// A master deeper than 8 bits: some video source of the composition stores more than 8 bits a sample.
bool hasDeepVideoSource(const Composition& composition) {
    for (const CompositionTrack* track : composition.tracks(MediaKind::video))
        for (const CompositionSegment& segment : track->segments) {
            if (!segment.asset) continue;
            try {
                const auto info = segment.asset->info();
                const auto index = static_cast<std::size_t>(segment.sourceTrack);
                if (index < info->videoTracks.size() && info->videoTracks[index].bitsPerComponent > 8) return true;
            } catch (const MediaError&) {
                // Media that cannot be probed shows as a gap: it decides nothing.
            }
        }
    return false;
}

FrameRate frameRateOf(const MediaTime& frameDuration, const ExportPresetRow& preset) {
    if (!frameDuration.isNumeric() || frameDuration.value <= 0) return preset.frameRate;
    return {static_cast<int>(frameDuration.timescale), static_cast<int>(frameDuration.value)};
}

// Composing errors that are not the media layer's own (a compositor's) become encoding failures.
[[noreturn]] void rethrowAsMediaError(const fs::path& output) {
    try {
        throw;
    } catch (const MediaError&) {
        throw;
    } catch (const std::exception& error) {
        throw MediaError(MediaError::Kind::encodingFailed,
                         "Cannot compose a frame for " + Internal::quoted(output) + ": " + error.what(), output);
    }
}

}  // namespace

ExportSession::ExportSession(std::shared_ptr<const Composition> composition,
                             std::shared_ptr<const VideoComposition> videoComposition,
                             std::shared_ptr<const AudioMix> audioMix, ExportPreset preset, fs::path output,
                             ExportOptions options)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      audioMix_(std::move(audioMix)),
      preset_(preset),
      output_(std::move(output)),
      options_(std::move(options)) {}

void ExportSession::cancel() { stopSource_.request_stop(); }

void ExportSession::run() {
    Status expected = Status::waiting;
    if (!status_.compare_exchange_strong(expected, Status::exporting))
        refuse("An export session runs once; make a new one for " + Internal::quoted(output_), output_);
    try {
        checkOutputPath();
        exportMovie();
        reportProgress(1.0);
        status_.store(Status::completed, std::memory_order_release);
    } catch (const MediaError& error) {
        status_.store(error.kind() == MediaError::Kind::cancelled ? Status::cancelled : Status::failed,
                      std::memory_order_release);
        throw;
    } catch (...) {
        status_.store(Status::failed, std::memory_order_release);
        throw;
    }
}

void ExportSession::checkOutputPath() const {
    if (!composition_ || !isBefore(MediaTime(0, 1), composition_->duration()))
        refuse("Cannot export " + Internal::quoted(output_) + ": the composition is empty", output_);
    std::error_code error;
    if (fs::is_directory(output_, error))
        refuse("Cannot export to " + Internal::quoted(output_) + ": it is a folder, not a movie file", output_);
    const fs::path folder = output_.has_parent_path() ? output_.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error))
        refuse("Cannot export to " + Internal::quoted(output_) + ": the folder " + Internal::quoted(folder) +
                   " does not exist",
               output_);
}

void ExportSession::reportProgress(double value) {
    double current = progress_.load(std::memory_order_relaxed);
    while (value > current && !progress_.compare_exchange_weak(current, value, std::memory_order_acq_rel)) {
    }
}

void ExportSession::exportMovie() {
    const std::stop_token cancellation = stopSource_.get_token();
    if (cancellation.stop_requested())
        throw MediaError(MediaError::Kind::cancelled, "Exporting " + Internal::quoted(output_) + " was cancelled",
                         output_);

    const MediaTime duration = composition_->duration();
    const ExportPresetRow& format = exportPresetRow(preset_);
    // HEVC keeps a master's depth: its deep profile (Main 10) for sources deeper than 8 bits (and for HDR pictures,
    // below).
    const bool hasDeepProfile = format.deepProfile != format.profile;
    const bool deepMaster = hasDeepProfile && hasDeepVideoSource(*composition_);
    const std::string profile(format.profileFor(deepMaster));
    // The compositor writes the encoder's own layout directly: 8-bit 4:2:0 for H.264 and HEVC Main, 10-bit 4:2:0 for
    // HEVC Main 10, 10-bit 4:2:2 for ProRes 422 and 10-bit 4:4:4 with the picture's alpha for ProRes 4444.
    const PixelFormat encoderFormat =
        Internal::encoderPixelFormat(VideoEncoding{.codec = format.codec, .profile = profile});
    std::unique_ptr<Internal::PlaybackVideoSource> source = Internal::makeCompositionVideoSource(
        composition_, videoComposition_, Internal::VideoSourceOptions{options_.decoderThreads, encoderFormat});
    if (!source) refuse("Cannot export " + Internal::quoted(output_) + ": the composition has no video track", output_);

    // The first frame decides the frame rate (the grid the source composes on) and the colour setup.
    std::optional<VideoFrame> first;
    try {
        first = source->nextFrame();
    } catch (...) {
        rethrowAsMediaError(output_);
    }
    if (!first) refuse("Cannot export " + Internal::quoted(output_) + ": the composition shows no frame", output_);
    // HDR pictures go to HEVC as Main 10: a composition that turns out to compose HDR frames into 8-bit 4:2:0 starts
    // again composing into 10 bits, rather than have its frames widened from 8 bits later.
    if (hasDeepProfile && isHighDynamicRange(*first) && first->format() == PixelFormat::yuv420p) {
        source = Internal::makeCompositionVideoSource(
            composition_, videoComposition_,
            Internal::VideoSourceOptions{options_.decoderThreads, PixelFormat::yuv420p10});
        try {
            first = source->nextFrame();
        } catch (...) {
            rethrowAsMediaError(output_);
        }
        if (!first) refuse("Cannot export " + Internal::quoted(output_) + ": the composition shows no frame", output_);
    }
    const MediaTime frameDuration = first->duration;
    const FrameRate frameRate = frameRateOf(frameDuration, format);
    const double totalFrames = std::max(1.0, std::ceil(toSeconds(duration) / toSeconds(frameDuration) - 1e-9));

    VideoEncoding video;
    video.codec = format.codec;
    video.width = options_.width > 0 ? options_.width : format.width;
    video.height = options_.height > 0 ? options_.height : format.height;
    video.frameRate = frameRate;
    video.color = encodingColor(*first);
    video.profile = format.profileFor(deepMaster || isHighDynamicRange(*first));
    video.quality = options_.quality;
    if (video.quality == 0 && format.codec != VideoCodec::prores)
        video.bitRate =
            std::llround(format.megabitsPerSecond * frameSizeBitRateFactor(video.width, video.height) * 1e6);
    video.speedPreset = options_.speedPreset;

    auto tracks = std::make_shared<CompositionAudio>(*composition_, audioMix_, options_.audioSampleRate,
                                                     options_.audioChannelCount);
    std::shared_ptr<ExportAudioMixer> mixer;
    if (options_.sound && !tracks->trackIDs().empty())
        mixer =
            options_.audioMixer ? options_.audioMixer(tracks) : std::make_shared<Internal::OfflineAudioMixdown>(tracks);
    WriterSettings settings;
    settings.container = format.container;
    settings.video = video;
    if (mixer) settings.audio = AudioEncoding{format.audio, options_.audioSampleRate, options_.audioChannelCount, 0};
    settings.cancellation = cancellation;
    MovieWriter writer(output_, settings);

    const std::int64_t totalSamples = std::llround(toSeconds(duration) * options_.audioSampleRate);
    std::int64_t samplesWritten = 0;
    // Audio follows the pictures a frame at a time, so the file interleaves evenly.
    const auto writeAudioUntil = [&](std::int64_t end) {
        end = std::min(end, totalSamples);
        while (settings.audio && samplesWritten < end) {
            const auto count = static_cast<int>(std::min<std::int64_t>(end - samplesWritten, options_.audioSampleRate));
            AudioBuffer buffer;
            buffer.sampleRate = options_.audioSampleRate;
            buffer.channelCount = options_.audioChannelCount;
            buffer.time = MediaTime(samplesWritten, options_.audioSampleRate);
            buffer.samples.assign(
                static_cast<std::size_t>(count) * static_cast<std::size_t>(options_.audioChannelCount), 0.0f);
            mixer->render(buffer.samples);
            writer.appendAudio(std::move(buffer));
            samplesWritten += count;
        }
    };

    Internal::FramesAhead frames(std::move(source), framesAhead, cancellation);
    std::optional<VideoFrame> frame = std::move(first);
    std::int64_t written = 0;
    while (frame) {
        writer.appendVideo(*frame);
        ++written;
        writeAudioUntil(std::llround(toSeconds(multiplyByRatio(frameDuration, written, 1)) * options_.audioSampleRate));
        reportProgress(std::min(progressBeforeCommit, static_cast<double>(written) / totalFrames));
        try {
            frame = frames.next();
        } catch (...) {
            rethrowAsMediaError(output_);
        }
    }
    writeAudioUntil(totalSamples);
    writer.finish();
}

}  // namespace Platform::Media
