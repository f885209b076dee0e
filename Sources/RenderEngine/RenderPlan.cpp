/*
 * Turns track records and a composition time into a list of visible layers, and reduces layers and
 * plans to hashes. buildPlan picks the clips covering the time, maps each to its source time and
 * asks effectStackHash for a summary of its effects. That summary reads each stack through a
 * single snapshot and feeds it to the same kind of hasher the plan uses, so the order of feeding
 * is part of every hash.
 */
#include "RenderEngine/RenderPlan.h"

#include <algorithm>
#include <optional>
#include <string>

#include "CoreMediaPlus/ExactSpeed.h"

namespace RenderEngine {
namespace {

using CoreMediaPlus::Rational;

// Ramped source times lie on the 1/600-second grid the composition builder uses.
constexpr std::int32_t rampTimescale = 600;

// The source time `clip` shows at `offset` into it; nothing when its speed has no exact positive form.
std::optional<Rational> clipSourceTime(const CompositionBuilder::ClipBuildData& clip, const Rational& offset) {
    // A ramp with keyframes takes precedence over the constant speed. Its result passes through
    // floating-point seconds, so it is put back on the fixed grid to give a Rational.
    if (clip.speedRamp && !clip.speedRamp->keyframes.empty())
        return clip.sourceIn + Rational::fromSeconds(clip.speedRamp->sourceTime(offset.seconds()), rampTimescale);
    const std::optional<Rational> speed = CoreMediaPlus::exactSpeed(clip.speed);
    // A zero or negative speed ends here too, and buildPlan then leaves the clip out.
    if (!speed || !(*speed > Rational())) return std::nullopt;
    // With sourceIn 10 s, an offset of 2 s and speed 3/2, the source time is 13 s.
    return clip.sourceIn + offset * *speed;
}

void feedValue(HashFeeder& feeder, const CoreMediaPlus::ParameterValue& value) {
    using V = CoreMediaPlus::ParameterValue;
    // The case goes in ahead of the payload so that values of different types, such as Int 1 and
    // Bool true, do not feed the same sequence.
    feeder.u64(value.caseIndex());
    std::visit(
        [&](const auto& payload) {
            using T = std::decay_t<decltype(payload)>;
            if constexpr (std::is_same_v<T, V::Float>) feeder.f64(payload.value);
            else if constexpr (std::is_same_v<T, V::Int>) feeder.i64(payload.value);
            else if constexpr (std::is_same_v<T, V::Bool>) feeder.u64(payload.value ? 1 : 0);
            else if constexpr (std::is_same_v<T, V::String>) feeder.text(payload.value);
            else if constexpr (std::is_same_v<T, V::Color>) {
                for (const double channel : {payload.r, payload.g, payload.b, payload.a}) feeder.f64(channel);
            } else if constexpr (std::is_same_v<T, V::Point>) {
                feeder.f64(payload.x);
                feeder.f64(payload.y);
            } else {
                feeder.f64(payload.width);
                feeder.f64(payload.height);
            }
        },
        value.payload());
}

}  // namespace

void RenderLayer::feed(HashFeeder& feeder) const {
    feeder.uuid(clipID);
    feeder.rational(sourceTime);
    for (const double value :
         {transform.translateX, transform.translateY, transform.scaleX, transform.scaleY, transform.rotation, opacity})
        feeder.f64(value);
    // Fed by name, so the hash does not depend on the numeric values of the enumerators.
    feeder.text(CoreMediaPlus::rawValue(blendMode));
    feeder.i64(effectStackHash);
    feeder.u64(isCacheable ? 1 : 0);
}

std::int64_t RenderPlan::frameHash() const {
    HashFeeder feeder;
    feeder.rational(compositionTime);
    feeder.f64(renderSize.width);
    feeder.f64(renderSize.height);
    for (const RenderLayer& layer : layers) layer.feed(feeder);
    return feeder.result();
}

bool RenderPlan::isCacheable() const {
    // A plan without layers counts as cacheable, since all_of is true for an empty range.
    return std::all_of(layers.begin(), layers.end(), [](const RenderLayer& layer) { return layer.isCacheable; });
}

void feedEffects(HashFeeder& feeder, const EffectsEngine::EffectStack::Snapshot* stack, const Rational& clipTime) {
    if (!stack) return;
    for (const auto& effect : stack->activeEffects()) {
        feeder.uuid(effect->id);
        feeder.text(effect->pluginID);
        const CoreMediaPlus::ParameterValues values = effect->currentValues(clipTime);
        std::vector<std::string> names = values.allKeys();
        // Sorting makes the hash independent of the order in which allKeys lists the names.
        std::sort(names.begin(), names.end());
        // The count marks where this effect's parameters end and the next effect's id begins.
        feeder.u64(names.size());
        for (const std::string& name : names) {
            feeder.text(name);
            feedValue(feeder, *values.get(name));
        }
    }
}

std::int64_t effectStackHash(const EffectsEngine::EffectStack* stack, const std::vector<PlacedEffectStack>& enclosing,
                             const Rational& clipTime, const Rational& compositionTime,
                             std::vector<std::uint64_t>* revisions) {
    HashFeeder feeder;
    bool fed = false;
    const auto feedStack = [&](const EffectsEngine::EffectStack* each, const Rational& time) {
        if (!each) return;
        const auto snapshot = each->snapshot();
        // Recorded before the test for active effects, so a stack that adds nothing to the hash
        // still reports its revision.
        if (snapshot && revisions) revisions->push_back(snapshot->revision);
        if (!snapshot || snapshot->activeEffects().empty()) return;
        feedEffects(feeder, snapshot.get(), time);
        fed = true;
    };
    feedStack(stack, clipTime);
    // The marker goes in for each enclosing entry, even one with a null stack, so the same effect
    // hashes differently at another nesting level.
    for (const PlacedEffectStack& outer : enclosing) {
        feeder.u64(0x0e);  // separates the enclosing stacks from the clip's own
        // At composition time 12 s, a compound clip starting at 10 s has its keyframes read at 2
        // s.
        feedStack(outer.stack.get(), compositionTime - outer.clipStart);
    }
    // Markers alone do not set fed, so a clip inside compound clips without active effects still
    // gets 0, like a clip with no effects.
    return fed ? feeder.result() : 0;
}

RenderPlan RenderPlanBuilder::buildPlan(const std::vector<CompositionBuilder::TrackBuildData>& tracks,
                                        const Rational& compositionTime, RenderPlan::Size renderSize) const {
    RenderPlan plan{compositionTime, renderSize, {}};
    for (const CompositionBuilder::TrackBuildData& track : tracks) {
        if (track.isMuted) continue;
        for (const CompositionBuilder::ClipBuildData& clip : track.clips) {
            if (!clip.isEnabled) continue;
            // The end is exclusive: where one clip ends at 5 s and the next starts there, time 5 s
            // shows just the second.
            if (!(clip.startTime <= compositionTime && compositionTime < clip.endTime())) continue;
            const Rational offset = compositionTime - clip.startTime;
            const std::optional<Rational> sourceTime = clipSourceTime(clip, offset);
            if (!sourceTime) continue;
            RenderLayer layer;
            layer.clipID = clip.clipID;
            layer.sourceTime = *sourceTime;
            layer.opacity = clip.opacity;
            layer.blendMode = clip.blendMode;
            layer.effectStackHash =
                effectStackHash(clip.effectStack.get(), clip.enclosingEffects, offset, compositionTime);
            // effectStackHash does not cover grades, so a cached frame could not be told from one
            // with a different grade.
            layer.isCacheable = !clip.grade && !gradedByEnclosing(clip.enclosingEffects);
            plan.layers.push_back(layer);
        }
    }
    return plan;
}

}  // namespace RenderEngine
