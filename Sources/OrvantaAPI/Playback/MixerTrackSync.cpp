#include "OrvantaAPI/Playback/MixerTrackSync.h"

#include "OrvantaAPI/Playback/TrackSound.h"

namespace OrvantaAPI {

using Platform::Core::Uuid;

MixerTrackSync::MixerTrackSync(std::shared_ptr<TimelineKit::TimelineModel> timeline,
                               std::shared_ptr<AudioEngine::AudioMixer> mixer)
    : timeline_(std::move(timeline)), mixer_(std::move(mixer)) {
    timelineConnection_ = timeline_->changed().connect([this](TimelineKit::TimelineModel::Property property) {
        using Property = TimelineKit::TimelineModel::Property;
        if (property == Property::audioTracks || property == Property::videoTracks) syncTracks();
    });
    syncTracks();
}

void MixerTrackSync::syncTracks() {
    // The tracks of a whole load or a new project come in one change: the mixer's graph publishes one render
    // plan for all of them, not one per track (which made loading N tracks cost their square).
    const Platform::Audio::AudioGraph::Batch changes(mixer_->graph());
    std::set<Uuid> wanted;
    trackConnections_.clear();
    timeline_->forEachMediaTrack([&](const auto& track) {
        wanted.insert(track->id());
        trackConnections_.push_back(track->changed().connect([this](auto) { applySettings(); }));
    });
    for (const auto& id : mixerTracks_)
        if (!wanted.contains(id)) mixer_->removeTrack(id);
    for (const auto& id : wanted)
        if (!mixerTracks_.contains(id)) (void)mixer_->addTrack(id);
    mixerTracks_ = std::move(wanted);
    applySettings();
}

void MixerTrackSync::applySettings() {
    bool anySolo = false;
    timeline_->forEachMediaTrack([&](const auto& track) { anySolo = anySolo || track->isSolo(); });
    timeline_->forEachMediaTrack([&](const auto& track) {
        const bool audible = !isSoundMuted(*track) && (!anySolo || track->isSolo());
        mixer_->setVolume(audible ? static_cast<float>(track->volume()) : 0.0f, track->id());
        mixer_->setPan(static_cast<float>(track->pan()), track->id());
    });
}

}  // namespace OrvantaAPI
