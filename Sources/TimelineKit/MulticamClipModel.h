#pragma once
// MulticamClipModel: the camera angles of a multicam clip and the timed switches between them. The
// timeline keeps it in `multicamClips` under its id, which is also the `sourceAssetID` of the
// placeholder clip that stands for it. MulticamAngle: one angle (a source asset and the used range).
//
// The angle in effect at a time is that of the last switch at or before it, or `activeAngleIndex`
// before the first switch; an index past the last angle counts as the last angle. `addSwitch` keeps the
// switches in time order with at most one per time. Angle indices are not checked against `angles`.
//
// Observation: `name` and `activeAngleIndex` announce when their value changes; `angles` and
// `angleSwitches` announce on every write. Main executor only.

#include "TimelineKit/CommonTypes.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace TimelineKit {

struct MulticamAngle {
    MulticamAngle(Uuid id, std::string name, Uuid sourceAssetID, Rational sourceIn, Rational sourceOut)
        : id(id), name(std::move(name)), sourceAssetID(sourceAssetID), sourceIn(sourceIn), sourceOut(sourceOut) {}

    Uuid id;
    std::string name;
    Uuid sourceAssetID;
    Rational sourceIn;
    Rational sourceOut;
};

class MulticamClipModel {
    struct CreationToken {};

public:
    enum class Property { name, angles, activeAngleIndex, angleSwitches };
    struct AngleSwitch {
        Rational time;            ///< from this time on…
        std::int64_t angleIndex;  ///< …this angle is shown
    };

    /// A model with no switches.
    static std::shared_ptr<MulticamClipModel> create(Uuid id, std::string name, std::vector<MulticamAngle> angles,
                                                     std::int64_t activeAngleIndex);

    MulticamClipModel(CreationToken, Uuid id, std::string name, std::vector<MulticamAngle> angles,
                      std::int64_t activeAngleIndex);
    MulticamClipModel(const MulticamClipModel&) = delete;
    MulticamClipModel& operator=(const MulticamClipModel&) = delete;

    const Uuid& id() const { return id_; }
    const std::string& name() const { return name_; }
    const std::vector<MulticamAngle>& angles() const { return angles_; }
    std::int64_t activeAngleIndex() const { return activeAngleIndex_; }
    const std::vector<AngleSwitch>& angleSwitches() const { return angleSwitches_; }

    void setName(std::string value);
    void setAngles(std::vector<MulticamAngle> value);
    void setActiveAngleIndex(std::int64_t value);
    void setAngleSwitches(std::vector<AngleSwitch> value);

    /// The index of the angle in effect at `time`, at most the last index (−1 with no angles).
    std::int64_t angleIndex(const Rational& at) const;
    /// The angle at `angleIndex(at)`, or none when that index names no angle.
    std::optional<MulticamAngle> activeAngle(const Rational& at) const;
    /// Replaces any switch at that time by one to `angleIndex`, keeping the list in time order.
    void addSwitch(const Rational& at, std::int64_t angleIndex);
    /// Removes every switch at that time.
    void removeSwitch(const Rational& at);

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    const Uuid id_;
    std::string name_;
    std::vector<MulticamAngle> angles_;
    std::int64_t activeAngleIndex_;
    std::vector<AngleSwitch> angleSwitches_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace TimelineKit
