#include "OrvantaAPI/Playback/PlaybackBuildRecords.h"

#include <algorithm>
#include <set>

namespace OrvantaAPI {

using Builder = RenderEngine::CompositionBuilder;
using Platform::Core::Uuid;

namespace {

Builder::ClipBuildData clipRecord(const TimelineKit::ClipModel& clip, const ImportedAssetTables& assets) {
    Builder::ClipBuildData record;
    record.clipID = clip.id();
    record.asset = assets.asset(clip.sourceAssetID());
    record.startTime = clip.startTime();
    record.sourceIn = clip.sourceIn();
    record.sourceOut = clip.sourceOut();
    record.isEnabled = clip.isEnabled();
    record.speed = clip.speed();
    record.speedRamp = clip.speedRamp();
    return record;
}

std::vector<EffectsEngine::TransitionInstance> transitionsWithin(const std::vector<Builder::ClipBuildData>& clips,
                                                                 const TransitionStore& transitions) {
    std::set<Uuid> clipIDs;
    for (const auto& clip : clips) clipIDs.insert(clip.clipID);
    std::vector<EffectsEngine::TransitionInstance> result;
    for (const auto& transition : transitions.all())
        if (clipIDs.contains(transition.clipAID()) && clipIDs.contains(transition.clipBID()))
            result.push_back(transition);
    return result;
}

}  // namespace

bool PlaybackBuildRecords::hasMedia() const {
    const auto trackHasMedia = [](const Builder::TrackBuildData& track) {
        return std::ranges::any_of(track.clips, [](const Builder::ClipBuildData& clip) { return clip.asset != nullptr; });
    };
    return std::ranges::any_of(videoTracks, trackHasMedia) || std::ranges::any_of(audioTracks, trackHasMedia);
}

PlaybackBuildRecords makePlaybackBuildRecords(const TimelineKit::TimelineModel& timeline,
                                              const ImportedAssetTables& assets, const EffectStackStore& effectStacks,
                                              const TransitionStore& transitions,
                                              const ProjectModel::ProjectSettings& settings,
                                              AudioTrackSettings audioTrackSettings) {
    PlaybackBuildRecords records;
    for (const auto& track : timeline.videoTracks()) {
        Builder::TrackBuildData record;
        record.trackID = track->id();
        record.isMuted = track->isMuted();
        for (const auto& clip : timeline.clipsOnTrack(track->id())) {
            auto clipData = clipRecord(*clip, assets);
            if (effectStacks.hasEffects(clip->id())) clipData.effectStack = effectStacks.existingStack(clip->id());
            record.clips.push_back(std::move(clipData));
        }
        record.transitions = transitionsWithin(record.clips, transitions);
        records.videoTracks.push_back(std::move(record));
    }
    for (const auto& track : timeline.audioTracks()) {
        Builder::TrackBuildData record;
        record.trackID = track->id();
        if (audioTrackSettings == AudioTrackSettings::inComposition) {
            record.isMuted = track->isMuted();
            record.isSolo = track->isSolo();
            record.volume = static_cast<float>(track->volume());
            record.pan = static_cast<float>(track->pan());
        }
        for (const auto& clip : timeline.clipsOnTrack(track->id())) record.clips.push_back(clipRecord(*clip, assets));
        records.audioTracks.push_back(std::move(record));
    }
    records.renderSize = {static_cast<int>(settings.videoParams.width), static_cast<int>(settings.videoParams.height)};
    records.frameDuration = CoreMediaPlus::Rational(settings.frameRate.denominator(), settings.frameRate.numerator());
    return records;
}

}  // namespace OrvantaAPI
