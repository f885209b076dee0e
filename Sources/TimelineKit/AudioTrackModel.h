#pragma once
// AudioTrackModel: an audio track of the timeline — what every track has (see TrackModel) and the mixer
// settings solo, volume and pan that the mixer page reads and writes. A track holds no clips; clips name their
// track by `ClipModel::trackID`. Main executor only.

#include "TimelineKit/TrackModel.h"

#include <memory>
#include <string>

namespace ProjectModel {
struct TrackData;
}

namespace TimelineKit {

class AudioTrackModel : public MixerTrackModel {
    struct CreationToken {};

public:
    /// A track that is not muted, locked or soloed, at volume 1.0 and pan 0.0.
    static std::shared_ptr<AudioTrackModel> create(Uuid id, std::string name);
    /// A track with the record's id, name, mute and lock flags and its solo, volume and pan (the defaults for
    /// those the record lacks); the record's type and clips are ignored.
    static std::shared_ptr<AudioTrackModel> create(const ProjectModel::TrackData& record);

    AudioTrackModel(CreationToken, Uuid id, std::string name);
};

}  // namespace TimelineKit
