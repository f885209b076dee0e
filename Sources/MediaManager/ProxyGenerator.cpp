#include "MediaManager/ProxyGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <system_error>

#include "MediaManager/ConstantRateFrames.h"
#include "Platform/Media/AudioReader.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaError.h"
#include "Platform/Media/MovieWriter.h"
#include "Platform/Media/VideoDecoder.h"

namespace MediaManager {

using CoreMediaPlus::ProxyPreset;
using Platform::Media::MediaError;
namespace fs = std::filesystem;

namespace {

constexpr int proxySampleRate = 48000;
constexpr int proxyChannelCount = 2;
constexpr std::int64_t proxyAudioBitRate = 128000;
// A source that states no frame rate is written at this one.
constexpr Platform::Media::FrameRate fallbackFrameRate{30, 1};

double secondsOf(const Platform::Core::MediaTime& time) {
    return time.isNumeric() ? static_cast<double>(time.value) / time.timescale : std::nan("");
}

int scaledSide(int side, double scale) {
    const double scaled = std::trunc(static_cast<double>(std::max(side, 0)) * scale);
    const int whole = static_cast<int>(scaled);
    return std::max(whole & ~1, 2);
}

ProxyGenerator::Error readingFailed(const std::exception& error) {
    return ProxyGenerator::Error(ProxyGenerator::Error::Kind::readingFailed, error.what());
}

// A writer's failure as the generator reports it: a stop request is a cancellation, the rest a write failure.
ProxyGenerator::Error writingFailed(const MediaError& error) {
    if (error.kind() == MediaError::Kind::cancelled)
        return ProxyGenerator::Error(ProxyGenerator::Error::Kind::cancelled, "The proxy generation was cancelled");
    return ProxyGenerator::Error(ProxyGenerator::Error::Kind::writingFailed, error.what());
}

Platform::Media::WriterSettings proxySettings(const Platform::Media::VideoTrackInfo& track, ProxyGenerator::Size size,
                                              bool withAudio, std::stop_token cancellation) {
    Platform::Media::WriterSettings settings;
    settings.container = Platform::Media::ContainerFormat::quickTime;
    Platform::Media::VideoEncoding video;
    video.codec = Platform::Media::VideoCodec::prores;
    video.profile = "proxy";
    video.width = size.width;
    video.height = size.height;
    video.frameRate = track.frameRate.isKnown() ? track.frameRate : fallbackFrameRate;
    video.rotation = track.rotation;
    video.threadCount = 0;  // a proxy is made while the user waits: use every core
    settings.video = video;
    if (withAudio)
        settings.audio = Platform::Media::AudioEncoding{Platform::Media::AudioCodec::aac, proxySampleRate,
                                                        proxyChannelCount, proxyAudioBitRate};
    settings.cancellation = std::move(cancellation);
    return settings;
}

// The sound of the source, read as the proxy stores it; nothing when the source has none or it cannot be
// decoded at all (the proxy is then silent, as the source plays). Sound that ends before the file's index says
// fails the generation, as a picture that does.
std::unique_ptr<Platform::Media::AudioReader> openSound(const fs::path& source,
                                                        const Platform::Media::AssetInfo& info) {
    if (info.audioTracks.empty()) return nullptr;
    try {
        return std::make_unique<Platform::Media::AudioReader>(
            source, Platform::Media::AudioReaderOptions{
                        .sampleRate = proxySampleRate, .channelCount = proxyChannelCount, .failOnDamage = true});
    } catch (const MediaError&) {
        return nullptr;
    }
}

// Tells the progress handler how far the picture has come, once per whole percent.
class ProgressReport {
public:
    ProgressReport(const ProxyGenerator::ProgressHandler& handler, double durationSeconds)
        : handler_(handler), duration_(durationSeconds) {}
    void reachedSeconds(double seconds) {
        if (!handler_ || !(duration_ > 0.0) || !std::isfinite(seconds)) return;
        const int percent = static_cast<int>(std::clamp(seconds / duration_, 0.0, 1.0) * 100.0);
        if (percent <= lastPercent_) return;
        lastPercent_ = percent;
        handler_(ProxyStatus::generating(static_cast<float>(percent) / 100.0f));
    }

private:
    const ProxyGenerator::ProgressHandler& handler_;
    double duration_;
    int lastPercent_ = 0;
};

// Decodes the whole source and encodes it into `writer`, sound kept up with the picture so the muxer
// interleaves the two without holding much of either. The frames of a variable-rate source are laid on the proxy's
// constant rate, so that the proxy shows each at its time; those of a constant one are written as they come.
void transcode(Platform::Media::VideoDecoder& picture, Platform::Media::AudioReader* sound,
               Platform::Media::MovieWriter& writer, const Platform::Media::VideoTrackInfo& track,
               const std::stop_token& cancellation, ProgressReport& progress) {
    std::optional<ConstantRateFrames> evenly;
    if (track.isVariableFrameRate && track.frameRate.isKnown() && track.duration.isNumeric())
        evenly.emplace(track.frameRate, track.duration,
                       [&writer](const Platform::Media::VideoFrame& frame) { writer.appendVideo(frame); });
    double soundSeconds = 0.0;
    bool soundEnded = sound == nullptr;
    auto appendSoundUntil = [&](double seconds) {
        while (!soundEnded && soundSeconds <= seconds) {
            std::optional<Platform::Media::AudioBuffer> buffer;
            try {
                buffer = sound->read();
            } catch (const MediaError& error) {
                throw readingFailed(error);
            }
            if (!buffer) {
                soundEnded = true;
                return;
            }
            soundSeconds += static_cast<double>(buffer->frameCount()) / buffer->sampleRate;
            writer.appendAudio(*buffer);
        }
    };
    while (true) {
        if (cancellation.stop_requested())
            throw ProxyGenerator::Error(ProxyGenerator::Error::Kind::cancelled, "The proxy generation was cancelled");
        std::optional<Platform::Media::VideoFrame> frame;
        try {
            frame = picture.nextFrame();
        } catch (const MediaError& error) {
            throw readingFailed(error);
        }
        if (!frame) break;
        const double frameSeconds = secondsOf(frame->time);
        appendSoundUntil(std::isfinite(frameSeconds) ? frameSeconds : soundSeconds);
        if (evenly) evenly->add(std::move(*frame));
        else writer.appendVideo(*frame);
        progress.reachedSeconds(frameSeconds);
    }
    if (evenly) evenly->finish();
    appendSoundUntil(std::numeric_limits<double>::infinity());
}

}  // namespace

ProxyGenerator::Size ProxyGenerator::proxySize(int width, int height, ProxyPreset preset) {
    const double scale = preset == ProxyPreset::quarterResolution ? 0.25 : 0.5;
    return {scaledSide(width, scale), scaledSide(height, scale)};
}

fs::path ProxyGenerator::proxyURL(const fs::path& source, const fs::path& outputDirectory) {
    return outputDirectory / (source.stem().string() + "_proxy.mov");
}

bool ProxyGenerator::claim(const fs::path& output) {
    std::lock_guard lock(mutex_);
    return outputsInProgress_.insert(output).second;
}

void ProxyGenerator::release(const fs::path& output) {
    std::lock_guard lock(mutex_);
    outputsInProgress_.erase(output);
}

fs::path ProxyGenerator::write(const fs::path& source, ProxyPreset preset, const fs::path& outputDirectory,
                               std::stop_token cancellation, const ProgressHandler& onProgress) {
    const auto info = Platform::Media::MediaAsset(source).info();
    const Platform::Media::VideoTrackInfo* track = info->firstVideoTrack();
    if (!track) throw Error(Error::Kind::noVideoTrack, "\"" + source.string() + "\" has no video to make a proxy of");
    // Written with square pixels, stored unturned: the proxy has the source's shown shape.
    const Size size = proxySize(track->squarePixelWidth(), track->height, preset);
    const fs::path output = proxyURL(source, outputDirectory);

    // Two spellings of one file are one output.
    std::error_code error;
    fs::path claimed = fs::weakly_canonical(output, error);
    if (error) claimed = output.lexically_normal();
    if (!claim(claimed))
        throw Error(Error::Kind::alreadyGenerating, "The proxy \"" + output.string() + "\" is already being written");
    struct Release {
        ProxyGenerator* generator;
        fs::path output;
        ~Release() { generator->release(output); }
    } releaseAtEnd{this, claimed};

    // A source cut short must not pass for a shorter movie: its proxy would replace a good one with half of it.
    std::optional<Platform::Media::VideoDecoder> picture;
    try {
        picture.emplace(source, Platform::Media::VideoDecoderOptions{.failOnDamage = true, .appliesRotation = false});
    } catch (const MediaError& error) {
        // Opening reads the first picture: a source damaged that early fails as one damaged later does.
        if (error.kind() != MediaError::Kind::decodingFailed) throw;
        throw readingFailed(error);
    }
    std::unique_ptr<Platform::Media::AudioReader> sound = openSound(source, *info);
    std::optional<Platform::Media::MovieWriter> writer;
    try {
        writer.emplace(output, proxySettings(*track, size, sound != nullptr, cancellation));
    } catch (const MediaError& failure) {
        throw Error(Error::Kind::writerSetupFailed, failure.what());
    }
    ProgressReport progress(onProgress, secondsOf(info->duration));
    try {
        transcode(*picture, sound.get(), *writer, *track, cancellation, progress);
        if (writer->videoFrameCount() == 0)
            throw Error(Error::Kind::readingFailed, "No picture of \"" + source.string() + "\" could be decoded");
        writer->finish();
    } catch (const MediaError& failure) {
        throw writingFailed(failure);
    }
    return output;
}

Platform::Core::Task<fs::path> ProxyGenerator::generateProxy(fs::path source, ProxyPreset preset,
                                                             fs::path outputDirectory, std::stop_token cancellation,
                                                             ProgressHandler onProgress) {
    co_return write(source, preset, outputDirectory, std::move(cancellation), onProgress);
}

Platform::Core::Task<> ProxyGenerator::generateProxyWithProgress(fs::path source, ProxyPreset preset,
                                                                 fs::path outputDirectory, ProgressHandler onStatus,
                                                                 std::stop_token cancellation) {
    if (onStatus) onStatus(ProxyStatus::generating(0.0f));
    try {
        const fs::path proxy = write(source, preset, outputDirectory, std::move(cancellation), onStatus);
        if (onStatus) onStatus(ProxyStatus::ready(proxy));
    } catch (const std::exception& failure) {
        if (onStatus) onStatus(ProxyStatus::failed(failure.what()));
    }
    co_return;
}

}  // namespace MediaManager
