#include "TimelineKit/VideoTrackModel.h"

#include "ProjectModel/TrackData.h"

namespace TimelineKit {

std::shared_ptr<VideoTrackModel> VideoTrackModel::create(Uuid id, std::string name) {
    return std::make_shared<VideoTrackModel>(CreationToken{}, id, std::move(name));
}

std::shared_ptr<VideoTrackModel> VideoTrackModel::create(const ProjectModel::TrackData& record) {
    auto track = create(record.id, record.name);
    track->takeSettingsOf(record);
    // Files written before a video track's sound had its own mute lack it.
    track->isSoundMuted_ = record.isSoundMuted.value_or(false);
    return track;
}

VideoTrackModel::VideoTrackModel(CreationToken, Uuid id, std::string name)
    : MixerTrackModel(CoreMediaPlus::TrackType::video, id, std::move(name)) {}

}  // namespace TimelineKit
