/*
 * Loads a saved record's flags and mixer settings by direct assignment; an absent volume becomes
 * 1.0, pan 0.0.
 */
#include "TimelineKit/TrackModel.h"

#include "ProjectModel/TrackData.h"

namespace TimelineKit {

void MixerTrackModel::takeSettingsOf(const ProjectModel::TrackData& record) {
    isMuted_ = record.isMuted;
    isLocked_ = record.isLocked;
    isSolo_ = record.isSolo.value_or(false);
    volume_ = record.volume.value_or(1.0);
    pan_ = record.pan.value_or(0.0);
}

}  // namespace TimelineKit
