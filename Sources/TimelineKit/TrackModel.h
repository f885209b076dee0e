#pragma once
// TrackModel: what every track of the timeline has, whatever it holds — its identity, kind, name and the mute
// and lock flags shown in its header — and the one change signal its kinds announce on. `MixerTrackModel` adds
// the mixer strip's settings of the tracks whose clips carry sound (video and audio); the subtitle track adds
// its cues.
//
// Observation: setters announce `changed` with the property written; an equal write is silent (a NaN volume or
// pan always announces). Main executor only.

#include "CoreMediaPlus/Enumerations.h"
#include "TimelineKit/CommonTypes.h"

#include <string>

namespace ProjectModel {
struct TrackData;
}

namespace TimelineKit {

class TrackModel {
public:
    /// Every property any kind of track announces; a kind announces only those it has.
    enum class Property { name, isMuted, isLocked, isSoundMuted, isSolo, volume, pan, cues };

    TrackModel(const TrackModel&) = delete;
    TrackModel& operator=(const TrackModel&) = delete;
    virtual ~TrackModel() = default;

    const Uuid& id() const { return id_; }
    CoreMediaPlus::TrackType type() const { return type_; }
    const std::string& name() const { return name_; }
    bool isMuted() const { return isMuted_; }
    bool isLocked() const { return isLocked_; }

    void setName(std::string value) { write(name_, std::move(value), Property::name); }
    void setMuted(bool value) { write(isMuted_, value, Property::isMuted); }
    void setLocked(bool value) { write(isLocked_, value, Property::isLocked); }

    /// Watching a track changes nothing of it: a holder of a const track may connect.
    Platform::Core::Signal<Property>& changed() const { return changed_; }

protected:
    TrackModel(CoreMediaPlus::TrackType type, Uuid id, std::string name)
        : id_(id), type_(type), name_(std::move(name)) {}

    template <class T>
    void write(T& field, T value, Property property) {
        if (storeReportingChange(field, std::move(value))) changed_.emit(property);
    }
    void announce(Property property) { changed_.emit(property); }

    // Written directly only when a track is made from a saved record (nothing observes it yet).
    bool isMuted_ = false;
    bool isLocked_ = false;

private:
    const Uuid id_;
    const CoreMediaPlus::TrackType type_;
    std::string name_;
    mutable Platform::Core::Signal<Property> changed_;
};

/// A track with a strip in the mixer: solo, volume and pan, stored exactly as written (no clamping).
class MixerTrackModel : public TrackModel {
public:
    bool isSolo() const { return isSolo_; }
    double volume() const { return volume_; }
    double pan() const { return pan_; }

    void setSolo(bool value) { write(isSolo_, value, Property::isSolo); }
    void setVolume(double value) { write(volume_, value, Property::volume); }
    void setPan(double value) { write(pan_, value, Property::pan); }

protected:
    using TrackModel::TrackModel;

    /// Takes the record's header flags and mixer settings, silently (the track is not observed yet); files
    /// written before the mixer settings were stored lack them, and those keep the defaults.
    void takeSettingsOf(const ProjectModel::TrackData& record);

    bool isSolo_ = false;
    double volume_ = 1.0;
    double pan_ = 0.0;
};

}  // namespace TimelineKit
