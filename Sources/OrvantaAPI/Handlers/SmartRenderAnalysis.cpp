/*
 * Gathers the facts for deciding which parts of an export can reuse their source media. One
 * function describes the format the preset will write, the other describes each shown clip in the
 * same terms, with codecs and profiles passed through the same normalisation so that the two sides
 * can be compared. Both skip muted tracks and clips that are disabled or have no length. Media
 * that fails to probe never aborts the analysis.
 */
#include "OrvantaAPI/Handlers/SmartRenderAnalysis.h"

#include "Platform/Media/MediaError.h"

namespace OrvantaAPI {
namespace {

using CoreMediaPlus::Rational;
using RenderEngine::VideoCodec;
using ClipBuildData = RenderEngine::CompositionBuilder::ClipBuildData;

// What a stream of `codec` ("h264", "prores"…) in `profile` holds.
VideoCodec codecOf(std::string_view codec, std::string_view profile) {
    if (codec == "h264") return VideoCodec::h264;
    if (codec == "hevc") return VideoCodec::hevc;
    if (codec == "av1") return VideoCodec::av1;
    if (codec == "prores") {
        const std::string normalized = RenderEngine::normalizedProfile(profile);
        if (normalized == "proxy") return VideoCodec::proresProxy;
        // The prefix test also catches longer profile names that begin with 4444. Whatever is
        // left, an empty profile included, counts as the 422 family.
        if (normalized.starts_with("4444") || normalized == "xq") return VideoCodec::prores4444;
        return VideoCodec::prores422;
    }
    return VideoCodec::unknown;
}

// A missing stack and a missing snapshot both count as having no effects.
bool hasActiveEffects(const EffectsEngine::EffectStack* stack) {
    const auto snapshot = stack ? stack->snapshot() : nullptr;
    return snapshot && !snapshot->activeEffects().empty();
}

bool isShown(const ClipBuildData& clip) { return clip.isEnabled && clip.duration() > Rational(); }

// Touching ends do not overlap: clips at 0–5 and 5–8 give 5 < 5, which is false, while 0–5 and 4–8
// overlap.
bool overlaps(const ClipBuildData& a, const ClipBuildData& b) {
    return a.startTime < b.endTime() && b.startTime < a.endTime();
}

// Whether a shown clip of the export's video tracks has media deeper than 8 bits (the export then keeps the depth).
bool hasDeepSource(const PlaybackBuildRecords& records) {
    for (const auto& track : records.videoTracks) {
        if (track->isMuted) continue;
        for (const ClipBuildData& clip : track->clips) {
            if (!isShown(clip) || !clip.asset) continue;
            try {
                const auto* video = clip.asset->info()->firstVideoTrack();
                if (video && video->bitsPerComponent > 8) return true;
            } catch (const Platform::Media::MediaError&) {
                // Unreadable media shows as offline: it decides nothing.
            }
        }
    }
    return false;
}

}  // namespace

RenderEngine::ExportFormat smartRenderTarget(Platform::Media::ExportPreset preset, const PlaybackBuildRecords& records,
                                             const Platform::Media::ExportOptions& options, bool highDynamicRange) {
    const Platform::Media::ExportPresetRow& row = Platform::Media::exportPresetRow(preset);
    // Short-circuits, so an HDR export does not probe any media here.
    const bool deep = highDynamicRange || hasDeepSource(records);
    RenderEngine::ExportFormat target;
    target.codec = codecOf(Platform::Media::codecName(row.codec), row.profileFor(deep));
    target.width = records.renderSize.width;
    target.height = records.renderSize.height;
    // Inverts the duration of one frame exactly: 1001/30000 s becomes 30000/1001 frames per
    // second, with no rounding.
    target.frameRate = Rational(1, 1) / records.frameDuration;
    // Uses the same depth decision as the codec and pixel format, so the three describe one
    // consistent row variant.
    target.profile = RenderEngine::normalizedProfile(row.profileFor(deep));
    target.pixelFormat = row.pixelFormatFor(deep);
    target.audio = {std::string(Platform::Media::codecName(row.audio)), options.audioSampleRate,
                    options.audioChannelCount};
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
            // Effects and grades around the clip change its pictures as much as its own do, so a
            // plain clip inside a graded enclosure still counts as having effects.
            for (const auto& outer : clip.enclosingEffects)
                info.hasEffects = info.hasEffects || outer.grade || hasActiveEffects(outer.stack.get());
            // A ramp without keyframes changes nothing, so at speed 1.0 such a clip is not
            // retimed.
            info.isRetimed = clip.speed != 1.0 || (clip.speedRamp && !clip.speedRamp->keyframes.empty());
            info.opacity = clip.opacity;
            info.blendMode = clip.blendMode;
            // Looks at the other unmuted tracks, above and below alike, and stops after the first
            // one with an overlap. With a clip at 0–10 on one track and one at 4–6 on another,
            // both end up composited, each on its own turn.
            for (std::size_t other = 0; other < tracks.size() && !info.isComposited; ++other) {
                if (other == t || tracks[other]->isMuted) continue;
                for (const ClipBuildData& each : tracks[other]->clips)
                    if (isShown(each) && overlaps(clip, each)) info.isComposited = true;
            }
            // Overlap is only tested across tracks, so mixing with a neighbour on the same track
            // is picked up here, for either side of the transition.
            for (const auto& transition : tracks[t]->transitions)
                if (transition.clipAID() == clip.clipID || transition.clipBID() == clip.clipID)
                    info.isComposited = true;
            if (clip.asset) {
                try {
                    const auto media = clip.asset->info();
                    if (const auto* video = media->firstVideoTrack()) {
                        info.codec = codecOf(video->codec, video->profile);
                        info.width = video->width;
                        info.height = video->height;
                        info.profile = RenderEngine::normalizedProfile(video->profile);
                        // An unknown rate leaves the field at its default instead of building a
                        // fraction from meaningless numbers.
                        if (video->frameRate.isKnown())
                            info.frameRate = Rational(video->frameRate.numerator, video->frameRate.denominator);
                        info.hasVariableFrameRate = video->isVariableFrameRate;
                        info.pixelFormat = video->pixelFormatName;
                        const Rational length(video->duration.value, video->duration.timescale);
                        // For media 10 s long, a clip using 0–10 qualifies, while 1–10 and 0–9 do
                        // not. The isNumeric test keeps an indefinite or invalid duration from
                        // deciding the answer through the length computed above.
                        info.cutsOnKeyFrames =
                            clip.sourceIn == Rational() && video->duration.isNumeric() && clip.sourceOut >= length;
                    }
                    // Read outside the video branch, so media holding only sound still reports its
                    // audio format.
                    if (const auto* sound = media->firstAudioTrack())
                        info.audio = RenderEngine::AudioFormat{sound->codec, sound->sampleRate, sound->channelCount};
                } catch (const Platform::Media::MediaError&) {
                    // Unreadable media: codec unknown, re-encoded.
                }
            }
            // Added even when there is no asset or probing failed, so each shown clip has an entry
            // and none silently drops out of the plan.
            sources.push_back(std::move(info));
        }
    }
    return sources;
}

}  // namespace OrvantaAPI
