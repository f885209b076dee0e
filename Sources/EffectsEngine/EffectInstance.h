#pragma once
// EffectInstance: one effect on one clip — which effect (`pluginID`: a catalogue id such as
// "builtin.brightness", or else the name of an imaging filter applied directly), its display name, whether it
// is on, its static parameter values and, per parameter, an optional keyframe track that animates it.
//
// A shared, observable object owned by the main executor: the command handlers, the inspector and the clip's
// EffectStack all hold the same instance. Every change builds a new immutable `State` and publishes it, so a
// render thread reads `snapshot()` (or, better, its stack's snapshot) and never the live object.
//
// Observation: each setter announces `changed` with the property it wrote, after the change. Writing
// `isEnabled` with its current value stores nothing and announces nothing; every other write announces.
// References returned by the getters stay valid until the next change.

#include "CoreMediaPlus/ParameterValues.h"
#include "CoreMediaPlus/Rational.h"
#include "EffectsEngine/AnimatedParameters.h"
#include "EffectsEngine/SnapshotCell.h"
#include "Platform/Core/Signal.h"
#include "Platform/Core/Uuid.h"

#include <memory>
#include <string>

namespace EffectsEngine {

class EffectInstance {
public:
    enum class Property { isEnabled, parameters, keyframeTracks };
    using KeyframeTracks = EffectsEngine::KeyframeTracks;

    /// Everything about the instance at one moment; never changes once published.
    struct State {
        Platform::Core::Uuid id;
        std::string pluginID;
        std::string name;
        bool isEnabled = true;
        CoreMediaPlus::ParameterValues parameters;
        KeyframeTracks keyframeTracks;

        /// The values to render at `time`: `parameters`, with every parameter whose track has keyframes
        /// replaced by (or, when missing, added as) the track's value at that time. An empty track leaves the
        /// static value.
        CoreMediaPlus::ParameterValues currentValues(const CoreMediaPlus::Rational& time) const;
    };

    /// Enabled, with `defaults` as its parameters and no keyframe tracks.
    EffectInstance(Platform::Core::Uuid id, std::string pluginID, std::string name,
                   CoreMediaPlus::ParameterValues::Map defaults);
    EffectInstance(const EffectInstance&) = delete;
    EffectInstance& operator=(const EffectInstance&) = delete;

    const Platform::Core::Uuid& id() const { return state_->id; }
    const std::string& pluginID() const { return state_->pluginID; }
    const std::string& name() const { return state_->name; }
    bool isEnabled() const { return state_->isEnabled; }
    const CoreMediaPlus::ParameterValues& parameters() const { return state_->parameters; }
    const KeyframeTracks& keyframeTracks() const { return state_->keyframeTracks; }

    void setEnabled(bool value);
    void setParameters(CoreMediaPlus::ParameterValues values);
    /// Stores one static value, adding the name when missing.
    void setParameter(const std::string& name, CoreMediaPlus::ParameterValue value);
    void setKeyframeTracks(KeyframeTracks tracks);
    /// Adds `keyframe` to the track of `parameter`, creating the track when there is none.
    void addKeyframe(const std::string& parameter, KeyframeTrack::Keyframe keyframe);
    /// Removes the keyframes at exactly `time` from the track of `parameter`; the (possibly empty) track
    /// stays. Announces even when nothing matched, like every in-place edit.
    void removeKeyframe(const std::string& parameter, const CoreMediaPlus::Rational& time);

    CoreMediaPlus::ParameterValues currentValues(const CoreMediaPlus::Rational& time) const {
        return state_->currentValues(time);
    }

    /// The current state; the owning thread's view, identical to the last published snapshot.
    const std::shared_ptr<const State>& state() const { return state_; }
    /// The last published state; safe from any thread.
    std::shared_ptr<const State> snapshot() const { return published_.load(); }

    Platform::Core::Signal<Property>& changed() { return changed_; }

private:
    /// Publishes `next` as the current state and announces `property`.
    void commit(std::shared_ptr<const State> next, Property property);
    std::shared_ptr<State> copyOfState() const { return std::make_shared<State>(*state_); }

    std::shared_ptr<const State> state_;
    SnapshotCell<State> published_;
    Platform::Core::Signal<Property> changed_;
};

}  // namespace EffectsEngine
