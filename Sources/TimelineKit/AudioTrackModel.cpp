/*
 * Builds audio tracks, either from an id and name or from a stored record.
 */
#include "TimelineKit/AudioTrackModel.h"

#include "ProjectModel/TrackData.h"

namespace TimelineKit {

std::shared_ptr<AudioTrackModel> AudioTrackModel::create(Uuid id, std::string name) {
    // make_shared needs a public constructor; the private token marks it as meant for create.
    return std::make_shared<AudioTrackModel>(CreationToken{}, id, std::move(name));
}

std::shared_ptr<AudioTrackModel> AudioTrackModel::create(const ProjectModel::TrackData& record) {
    auto track = create(record.id, record.name);
    track->takeSettingsOf(record);
    return track;
}

AudioTrackModel::AudioTrackModel(CreationToken, Uuid id, std::string name)
    : MixerTrackModel(CoreMediaPlus::TrackType::audio, id, std::move(name)) {}

}  // namespace TimelineKit
