/*
 * Edits an effect instance by copy and replace: a setter copies the current state, changes the
 * copy and hands it to commit(), which swaps it in, publishes it and then signals. States already
 * handed to readers are therefore never altered. Values for a given time are computed from a state
 * on request, not stored.
 */
#include "EffectsEngine/EffectInstance.h"

#include <utility>

namespace EffectsEngine {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;

ParameterValues EffectInstance::State::currentValues(const Rational& time) const {
    return animatedParameters(parameters, keyframeTracks, time);
}

namespace {

// Fills a mutable state and returns it as pointer to const, so it cannot be edited through the
// instance afterwards.
std::shared_ptr<const EffectInstance::State> initialState(Platform::Core::Uuid id, std::string pluginID,
                                                          std::string name, ParameterValues::Map defaults) {
    auto state = std::make_shared<EffectInstance::State>();
    state->id = id;
    state->pluginID = std::move(pluginID);
    state->name = std::move(name);
    state->parameters = ParameterValues(std::move(defaults));
    return state;
}

}  // namespace

// published_ is initialised from state_, which relies on state_ being declared first in the class.
EffectInstance::EffectInstance(Platform::Core::Uuid id, std::string pluginID, std::string name,
                               ParameterValues::Map defaults)
    : state_(initialState(id, std::move(pluginID), std::move(name), std::move(defaults))), published_(state_) {}

// The signal comes last because listeners read the instance back: EffectStack rebuilds its
// snapshot from state() while handling it, and would otherwise capture the old state.
void EffectInstance::commit(std::shared_ptr<const State> next, Property property) {
    state_ = std::move(next);
    published_.publish(state_);
    changed_.emit(property);
}

void EffectInstance::setEnabled(bool value) {
    if (state_->isEnabled == value) return;
    auto next = copyOfState();
    next->isEnabled = value;
    commit(std::move(next), Property::isEnabled);
}

void EffectInstance::setParameters(ParameterValues values) {
    auto next = copyOfState();
    next->parameters = std::move(values);
    commit(std::move(next), Property::parameters);
}

void EffectInstance::setParameter(const std::string& name, ParameterValue value) {
    auto next = copyOfState();
    next->parameters.set(name, std::move(value));
    commit(std::move(next), Property::parameters);
}

void EffectInstance::setKeyframeTracks(KeyframeTracks tracks) {
    auto next = copyOfState();
    next->keyframeTracks = std::move(tracks);
    commit(std::move(next), Property::keyframeTracks);
}

void EffectInstance::addKeyframe(const std::string& parameter, KeyframeTrack::Keyframe keyframe) {
    auto next = copyOfState();
    // Indexing creates an empty track when the parameter has none.
    next->keyframeTracks[parameter].addKeyframe(std::move(keyframe));
    commit(std::move(next), Property::keyframeTracks);
}

void EffectInstance::removeKeyframe(const std::string& parameter, const Rational& time) {
    auto next = copyOfState();
    // Looks the track up with find(), because indexing would add an empty track for an unknown
    // name.
    if (auto track = next->keyframeTracks.find(parameter); track != next->keyframeTracks.end())
        track->second.removeKeyframe(time);
    commit(std::move(next), Property::keyframeTracks);
}

}  // namespace EffectsEngine
