#pragma once
// VideoTrackModel: a video track of the timeline — its identity, name and the mute and lock flags shown
// in the track header. A track holds no clips; clips name their track by `ClipModel::trackID`.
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
    enum class Property { name, isMuted, isLocked };

    /// A track that is neither muted nor locked.
    static std::shared_ptr<VideoTrackModel> create(Uuid id, std::string name);
    /// A track with the record's id, name, mute and lock flags; the record's type and clips are ignored.
    static std::shared_ptr<VideoTrackModel> create(const ProjectModel::TrackData& record);

    VideoTrackModel(CreationToken, Uuid id, std::string name);
    VideoTrackModel(const VideoTrackModel&) = delete;
    VideoTrackModel& operator=(const VideoTrackModel&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isMuted() const { return isMuted_; }
    bool isLocked() const { return isLocked_; }

    void setName(std::string value);
    void setMuted(bool value);
    void setLocked(bool value);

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
    Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
