#pragma once
// AudioTrackModel: an audio track of the timeline — identity, name, mute and lock flags, and the mixer
// settings solo, volume and pan that the mixer page reads and writes. Volume and pan are stored exactly
// as written (no clamping). A track holds no clips; clips name their track by `ClipModel::trackID`.
//
// Observation: setters announce `changed` with the property written; an equal write is silent (a NaN
// volume or pan always announces). Main executor only.

#include "TimelineKit/CommonTypes.h"

#include <memory>
#include <string>

namespace ProjectModel {
struct TrackData;
}

namespace TimelineKit {

class AudioTrackModel {
    struct CreationToken {};

public:
    enum class Property { name, isMuted, isLocked, isSolo, volume, pan };

    /// A track that is not muted, locked or soloed, at volume 1.0 and pan 0.0.
    static std::shared_ptr<AudioTrackModel> create(Uuid id, std::string name);
    /// A track with the record's id, name, mute and lock flags and its solo, volume and pan (the defaults for
    /// those the record lacks); the record's type and clips are ignored.
    static std::shared_ptr<AudioTrackModel> create(const ProjectModel::TrackData& record);

    AudioTrackModel(CreationToken, Uuid id, std::string name);
    AudioTrackModel(const AudioTrackModel&) = delete;
    AudioTrackModel& operator=(const AudioTrackModel&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    bool isMuted() const { return isMuted_; }
    bool isLocked() const { return isLocked_; }
    bool isSolo() const { return isSolo_; }
    double volume() const { return volume_; }
    double pan() const { return pan_; }

    void setName(std::string value);
    void setMuted(bool value);
    void setLocked(bool value);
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
    bool isSolo_ = false;
    double volume_ = 1.0;
    double pan_ = 0.0;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
