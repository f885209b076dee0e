#pragma once
// VideoTrackModel: a video track of the timeline — its identity, name and the mute and lock flags shown
// in the track header, and the mixer settings of the sound its clips carry: a mute of its own (the header's
// mute hides the picture; the mixer's silences the sound), solo, volume and pan, stored exactly as written.
// A track holds no clips; clips name their track by `ClipModel::trackID`.
// Nothing here reads the flags: edits on a locked or muted track are carried out like any other.
//
// Observation: setters announce `changed` with the property written; an equal write is silent.
// Main executor only.

#include "TimelineKit/CommonTypes.h"

#include <memory>
#include <string>

namespace ProjectModel {
struct TrackData;
}

namespace TimelineKit {

class VideoTrackModel {
    struct CreationToken {};

public:
    enum class Property { name, isMuted, isLocked, isSoundMuted, isSolo, volume, pan };

    /// A track that is neither muted nor locked, its sound unmuted and not soloed, at volume 1.0 and pan 0.0.
    static std::shared_ptr<VideoTrackModel> create(Uuid id, std::string name);
    /// A track with the record's id, name, mute and lock flags and its sound settings (the defaults for those
    /// the record lacks); the record's type and clips are ignored.
    static std::shared_ptr<VideoTrackModel> create(const ProjectModel::TrackData& record);

    VideoTrackModel(CreationToken, Uuid id, std::string name);
    VideoTrackModel(const VideoTrackModel&) = delete;
    VideoTrackModel& operator=(const VideoTrackModel&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isMuted() const { return isMuted_; }
    bool isLocked() const { return isLocked_; }
    bool isSoundMuted() const { return isSoundMuted_; }
    bool isSolo() const { return isSolo_; }
    double volume() const { return volume_; }
    double pan() const { return pan_; }

    void setName(std::string value);
    void setMuted(bool value);
    void setLocked(bool value);
    void setSoundMuted(bool value);
    void setSolo(bool value);
    void setVolume(double value);
    void setPan(double value);

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    template <class T>
    void write(T& field, T value, Property property) {
        if (storeReportingChange(field, std::move(value))) changed_.emit(property);
    }

    const Uuid id_;
    std::string name_;
    bool isMuted_ = false;
    bool isLocked_ = false;
    bool isSoundMuted_ = false;
    bool isSolo_ = false;
    double volume_ = 1.0;
    double pan_ = 0.0;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
