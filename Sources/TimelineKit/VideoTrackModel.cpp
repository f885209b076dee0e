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
    return track;
}

VideoTrackModel::VideoTrackModel(CreationToken, Uuid id, std::string name) : id_(id), name_(std::move(name)) {}

void VideoTrackModel::setName(std::string value) { write(name_, std::move(value), Property::name); }
void VideoTrackModel::setMuted(bool value) { write(isMuted_, value, Property::isMuted); }
void VideoTrackModel::setLocked(bool value) { write(isLocked_, value, Property::isLocked); }

}  // namespace TimelineKit
