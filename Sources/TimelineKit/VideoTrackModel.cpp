#include "TimelineKit/VideoTrackModel.h"

#include "ProjectModel/TrackData.h"

namespace TimelineKit {

std::shared_ptr<VideoTrackModel> VideoTrackModel::create(Uuid id, std::string name) {
    return std::make_shared<VideoTrackModel>(CreationToken{}, id, std::move(name));
}

std::shared_ptr<VideoTrackModel> VideoTrackModel::create(const ProjectModel::TrackData& record) {
    auto track = create(record.id, record.name);
    track->isMuted_ = record.isMuted;
    track->isLocked_ = record.isLocked;
    // Files written before a video track's sound had settings lack them: those keep the defaults.
    track->isSoundMuted_ = record.isSoundMuted.value_or(false);
    track->isSolo_ = record.isSolo.value_or(false);
    track->volume_ = record.volume.value_or(1.0);
    track->pan_ = record.pan.value_or(0.0);
    return track;
}

VideoTrackModel::VideoTrackModel(CreationToken, Uuid id, std::string name) : id_(id), name_(std::move(name)) {}

void VideoTrackModel::setName(std::string value) { write(name_, std::move(value), Property::name); }
void VideoTrackModel::setMuted(bool value) { write(isMuted_, value, Property::isMuted); }
void VideoTrackModel::setLocked(bool value) { write(isLocked_, value, Property::isLocked); }
void VideoTrackModel::setSoundMuted(bool value) { write(isSoundMuted_, value, Property::isSoundMuted); }
void VideoTrackModel::setSolo(bool value) { write(isSolo_, value, Property::isSolo); }
void VideoTrackModel::setVolume(double value) { write(volume_, value, Property::volume); }
void VideoTrackModel::setPan(double value) { write(pan_, value, Property::pan); }

}  // namespace TimelineKit
