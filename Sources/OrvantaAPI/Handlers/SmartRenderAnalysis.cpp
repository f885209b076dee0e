#include "OrvantaAPI/Handlers/SmartRenderAnalysis.h"

#include "Platform/Media/MediaError.h"

namespace OrvantaAPI {
namespace {

using CoreMediaPlus::Rational;
using RenderEngine::VideoCodec;
using ClipBuildData = RenderEngine::CompositionBuilder::ClipBuildData;

VideoCodec codecOf(const Platform::Media::VideoTrackInfo& track) {
    if (track.codec == "h264") return VideoCodec::h264;
    if (track.codec == "hevc") return VideoCodec::hevc;
    if (track.codec == "av1") return VideoCodec::av1;
    if (track.codec == "prores") {
        const std::string profile = RenderEngine::normalizedProfile(track.profile);
        if (profile == "proxy") return VideoCodec::proresProxy;
        if (profile.starts_with("4444") || profile == "xq") return VideoCodec::prores4444;
        return VideoCodec::prores422;
    }
    return VideoCodec::unknown;
}

bool hasActiveEffects(const EffectsEngine::EffectStack* stack) {
    const auto snapshot = stack ? stack->snapshot() : nullptr;
    return snapshot && !snapshot->activeEffects().empty();
}

bool isShown(const ClipBuildData& clip) { return clip.isEnabled && clip.duration() > Rational(); }

bool overlaps(const ClipBuildData& a, const ClipBuildData& b) {
    return a.startTime < b.endTime() && b.startTime < a.endTime();
}

}  // namespace

RenderEngine::ExportFormat smartRenderTarget(Platform::Media::ExportPreset preset, const PlaybackBuildRecords& records,
                                             const Platform::Media::ExportOptions& options) {
    using Platform::Media::ExportPreset;
    RenderEngine::ExportFormat target;
    target.width = records.renderSize.width;
    target.height = records.renderSize.height;
    target.frameRate = Rational(1, 1) / records.frameDuration;
    target.audio = {"aac", options.audioSampleRate, options.audioChannelCount};
    switch (preset) {
    case ExportPreset::h264_1080p:
    case ExportPreset::h264_4k:
        target.codec = VideoCodec::h264, target.profile = "high", target.pixelFormat = "yuv420p";
        break;
    case ExportPreset::h265_1080p:
    case ExportPreset::h265_4k:
        target.codec = VideoCodec::hevc, target.profile = "main10", target.pixelFormat = "yuv420p10le";
        break;
    case ExportPreset::prores422:
    case ExportPreset::proresProxy:
        target.codec = preset == ExportPreset::prores422 ? VideoCodec::prores422 : VideoCodec::proresProxy;
        target.profile = preset == ExportPreset::prores422 ? "standard" : "proxy";
        target.pixelFormat = "yuv422p10le";
        target.audio.codec = "pcm_s16le";
        break;
    case ExportPreset::prores4444:
        target.codec = VideoCodec::prores4444, target.profile = "4444", target.pixelFormat = "yuva444p10le";
        target.audio.codec = "pcm_s16le";
        break;
    }
    return target;
}

std::vector<RenderEngine::SourceClipInfo> smartRenderSources(const PlaybackBuildRecords& records) {
    std::vector<RenderEngine::SourceClipInfo> sources;
    const auto& tracks = records.videoTracks;
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        if (tracks[t]->isMuted) continue;
        for (const ClipBuildData& clip : tracks[t]->clips) {
            if (!isShown(clip)) continue;
            RenderEngine::SourceClipInfo info;
            info.clipID = clip.clipID;
            info.timeRange = CoreMediaPlus::TimeRange(clip.startTime, clip.duration());
            info.hasEffects = hasActiveEffects(clip.effectStack.get()) || clip.grade;
            for (const auto& outer : clip.enclosingEffects)
                info.hasEffects = info.hasEffects || outer.grade || hasActiveEffects(outer.stack.get());
            info.isRetimed = clip.speed != 1.0 || (clip.speedRamp && !clip.speedRamp->keyframes.empty());
            info.opacity = clip.opacity;
            info.blendMode = clip.blendMode;
            for (std::size_t other = 0; other < tracks.size() && !info.isComposited; ++other) {
                if (other == t || tracks[other]->isMuted) continue;
                for (const ClipBuildData& each : tracks[other]->clips)
                    if (isShown(each) && overlaps(clip, each)) info.isComposited = true;
            }
            for (const auto& transition : tracks[t]->transitions)
                if (transition.clipAID() == clip.clipID || transition.clipBID() == clip.clipID)
                    info.isComposited = true;
            if (clip.asset) {
                try {
                    const auto media = clip.asset->info();
                    if (const auto* video = media->firstVideoTrack()) {
                        info.codec = codecOf(*video);
                        info.width = video->width;
                        info.height = video->height;
                        info.profile = RenderEngine::normalizedProfile(video->profile);
                        if (video->frameRate.isKnown())
                            info.frameRate = Rational(video->frameRate.numerator, video->frameRate.denominator);
                        info.pixelFormat = video->pixelFormatName;
                        const Rational length(video->duration.value, video->duration.timescale);
                        info.cutsOnKeyFrames =
                            clip.sourceIn == Rational() && video->duration.isNumeric() && clip.sourceOut >= length;
                    }
                    if (const auto* sound = media->firstAudioTrack())
                        info.audio = RenderEngine::AudioFormat{sound->codec, sound->sampleRate, sound->channelCount};
                } catch (const Platform::Media::MediaError&) {
                    // Unreadable media: codec unknown, re-encoded.
                }
            }
            sources.push_back(std::move(info));
        }
    }
    return sources;
}

}  // namespace OrvantaAPI
