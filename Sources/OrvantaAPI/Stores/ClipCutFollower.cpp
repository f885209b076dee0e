/*
 * Builds the callback through which a timeline cut also divides effects and transitions, which are
 * kept in stores keyed by clip id. The callback only reads: it captures effect states already
 * prepared for the right part, and the ids of the transitions that have to change clips. From
 * these it makes a redo and an undo closure that replay the captured data instead of examining the
 * clip again. Each closure returns false when the engine or one of the captured transitions can no
 * longer be found.
 */
#include "OrvantaAPI/Stores/ClipCutFollower.h"

#include <vector>

#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

using CoreMediaPlus::Rational;
using EffectsEngine::EffectInstance;
using EffectsEngine::TransitionInstance;
using Platform::Core::Uuid;

namespace {

/// The effects of the right part, as they are when the cut is made.
struct RightPartEffects {
    bool stackEnabled = true;
    std::vector<EffectInstance::State> effects;
};

// Gives nothing for a clip with no stack or an empty one, so the switch of an empty stack is not
// carried over. `existingStack` is used because a mere lookup must not create an entry for the
// clip.
std::optional<RightPartEffects> rightPartEffects(const EffectStackStore& stacks, const Uuid& clipID,
                                                 const Rational& offset) {
    const auto stack = stacks.existingStack(clipID);
    if (!stack || stack->effects().empty()) return std::nullopt;
    RightPartEffects right{stack->isEnabled(), {}};
    for (const auto& effect : stack->effects()) {
        // Works on a copy, so the clip's own effect keeps its id and keyframe times.
        EffectInstance::State state = *effect->state();
        state.id = Uuid::random();
        // For a clip starting at 10 and cut at 14 the offset is 4: a keyframe at 6 moves to 2, one
        // at 1 moves to -3. Negative times are kept, because the value at the right part's start
        // can depend on a keyframe before the cut.
        for (auto& [parameter, track] : state.keyframeTracks)
            for (auto& keyframe : track.keyframes) keyframe.time = keyframe.time - offset;
        right.effects.push_back(std::move(state));
    }
    return right;
}

// Makes a new live instance on each call but takes the id from the state, so every redo brings
// back the same effect ids.
std::shared_ptr<EffectInstance> instance(const EffectInstance::State& state) {
    auto made =
        std::make_shared<EffectInstance>(state.id, state.pluginID, state.name, CoreMediaPlus::ParameterValues::Map{});
    made->setParameters(state.parameters);
    if (!state.keyframeTracks.empty()) made->setKeyframeTracks(state.keyframeTracks);
    made->setEnabled(state.isEnabled);
    return made;
}

/// The transitions on the clip's right edge.
std::vector<Uuid> rightEdgeTransitions(const TimelineKit::TimelineModel& timeline, const TransitionStore& transitions,
                                       const Uuid& clipID, const Rational& at) {
    std::vector<Uuid> moved;
    for (const auto& transition : transitions.touching(clipID)) {
        const bool isA = transition.clipAID() == clipID;
        if (!isA && transition.clipBID() != clipID) continue;
        const auto other = timeline.clip(isA ? transition.clipBID() : transition.clipAID());
        // With a clip starting at 10 and cut at 14, a neighbour starting at 20 is on the right
        // edge and its transition moves; one starting at 5 is on the left and stays.
        if (other ? !(other->startTime() < at) : isA) moved.push_back(transition.id());
    }
    return moved;
}

/// Replaces `from` by `to` among the clips of each transition still stored; false when one is gone.
bool retarget(TransitionStore& transitions, const std::vector<Uuid>& ids, const Uuid& from, const Uuid& to) {
    for (const auto& id : ids) {
        const auto transition = transitions.transition(id);
        if (!transition) return false;
        const auto swap = [&](const Uuid& clip) { return clip == from ? to : clip; };
        // Id, type and duration are kept and just the matching side changes; the next undo or redo
        // looks the transition up by that same id.
        transitions.add(TransitionInstance(transition->id(), transition->type(), transition->duration(),
                                           swap(transition->clipAID()), swap(transition->clipBID())));
    }
    return true;
}

}  // namespace

TimelineKit::TimelineModel::CutFollower makeClipCutFollower(std::weak_ptr<OrvantaEngine> engine) {
    return [engine](const TimelineKit::ClipModel& clip, const Uuid& rightPartID,
                    const Rational& at) -> std::optional<TimelineKit::TimelineModel::CutFollowUp> {
        const auto live = engine.lock();
        if (!live) return std::nullopt;
        const Uuid clipID = clip.id();
        auto effects = rightPartEffects(live->effectStacks(), clipID, at - clip.startTime());
        auto transitions = rightEdgeTransitions(live->timeline(), live->transitionStore(), clipID, at);
        // Nothing to carry over means no follow-up for this cut.
        if (!effects && transitions.empty()) return std::nullopt;

        // Holds the states by value, so later edits of the clip's effects do not alter what a redo
        // puts on the right part.
        auto redo = [engine, effects, transitions, clipID, rightPartID] {
            const auto live = engine.lock();
            if (!live) return false;
            if (effects) {
                std::vector<std::shared_ptr<EffectInstance>> instances;
                for (const auto& state : effects->effects) instances.push_back(instance(state));
                const auto stack = live->effectStacks().stack(rightPartID);
                stack->setEffects(std::move(instances));
                stack->setEnabled(effects->stackEnabled);
            }
            return retarget(live->transitionStore(), transitions, clipID, rightPartID);
        };
        auto undo = [engine, transitions, clipID, rightPartID] {
            const auto live = engine.lock();
            if (!live) return false;
            // Runs even when no effects were copied: a stack created for the right part since the
            // cut goes too, and without one the call does nothing.
            live->effectStacks().removeStack(rightPartID);
            return retarget(live->transitionStore(), transitions, rightPartID, clipID);
        };
        return TimelineKit::TimelineModel::CutFollowUp{std::move(redo), std::move(undo)};
    };
}

}  // namespace OrvantaAPI
