#include "TimelineKit/AudioTrackModel.h"

#include "ProjectModel/TrackData.h"

namespace TimelineKit {

std::shared_ptr<AudioTrackModel> AudioTrackModel::create(Uuid id, std::string name) {
    return std::make_shared<AudioTrackModel>(CreationToken{}, id, std::move(name));
}

std::shared_ptr<AudioTrackModel> AudioTrackModel::create(const ProjectModel::TrackData& record) {
    auto track = create(record.id, record.name);
    track->isMuted_ = record.isMuted;
    track->isLocked_ = record.isLocked;
    // Files written before the mixer settings were stored lack them: those keep the defaults.
    track->isSolo_ = record.isSolo.value_or(false);
    track->volume_ = record.volume.value_or(1.0);
    track->pan_ = record.pan.value_or(0.0);
    return track;
}

AudioTrackModel::AudioTrackModel(CreationToken, Uuid id, std::string name) : id_(id), name_(std::move(name)) {}

void AudioTrackModel::setName(std::string value) { write(name_, std::move(value), Property::name); }
void AudioTrackModel::setMuted(bool value) { write(isMuted_, value, Property::isMuted); }
void AudioTrackModel::setLocked(bool value) { write(isLocked_, value, Property::isLocked); }
void AudioTrackModel::setSolo(bool value) { write(isSolo_, value, Property::isSolo); }
void AudioTrackModel::setVolume(double value) { write(volume_, value, Property::volume); }
void AudioTrackModel::setPan(double value) { write(pan_, value, Property::pan); }

}  // namespace TimelineKit
