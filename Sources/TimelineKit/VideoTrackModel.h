#pragma once
// VideoTrackModel: a video track of the timeline — what every track has (see TrackModel) and the mixer settings
// of the sound its clips carry: a mute of its own (the header's mute hides the picture; the mixer's silences the
// sound), solo, volume and pan. A track holds no clips; clips name their track by `ClipModel::trackID`.
// Nothing here reads the flags: edits on a locked or muted track are carried out like any other.
// Main executor only.

#include "TimelineKit/TrackModel.h"

#include <memory>
#include <string>

namespace ProjectModel {
struct TrackData;
}

namespace TimelineKit {

class VideoTrackModel : public MixerTrackModel {
    struct CreationToken {};

public:
    /// A track that is neither muted nor locked, its sound unmuted and not soloed, at volume 1.0 and pan 0.0.
    static std::shared_ptr<VideoTrackModel> create(Uuid id, std::string name);
    /// A track with the record's id, name, mute and lock flags and its sound settings (the defaults for those
    /// the record lacks); the record's type and clips are ignored.
    static std::shared_ptr<VideoTrackModel> create(const ProjectModel::TrackData& record);

    VideoTrackModel(CreationToken, Uuid id, std::string name);

    bool isSoundMuted() const { return isSoundMuted_; }
    void setSoundMuted(bool value) { write(isSoundMuted_, value, Property::isSoundMuted); }

private:
    bool isSoundMuted_ = false;
};

}  // namespace TimelineKit
