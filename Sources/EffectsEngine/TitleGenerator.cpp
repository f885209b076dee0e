/*
 * Evaluates a title's animated fields at a time and gets the picture from a cache. The constructor
 * looks through the rotation track once, and that answer sends every frame of the generator down
 * one of two cache routes, so the choice does not vary with the time asked for. Both routes take
 * the same evaluated template.
 */
#include "EffectsEngine/TitleGenerator.h"

namespace EffectsEngine {

using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;

namespace {

// Whether the "rotation" track gives more than one turn: its keyframes' values, of the kind the track is read as,
// are not all the same.
bool turnChanges(const std::map<std::string, KeyframeTrack>& tracks) {
    const auto track = tracks.find("rotation");
    if (track == tracks.end()) return false;
    std::optional<double> first;
    for (const auto& keyframe : track->second.keyframes) {
        const auto* turn = keyframe.value.getIf<ParameterValue::Float>();
        if (!turn) continue;
        // Written as a negated == so that a NaN after the first value counts as a change. Values
        // 0, 0, 90 give true, and so do 0 and 360.
        if (!first) first = turn->value;
        else if (!(turn->value == *first)) return true;
    }
    return false;
}

// The track's value at `time` when the generator has the track and the value is of kind `T`.
template <class T>
std::optional<T> animated(const std::map<std::string, KeyframeTrack>& tracks, const std::string& name,
                          const Rational& time) {
    const auto track = tracks.find(name);
    if (track == tracks.end()) return std::nullopt;
    const auto value = track->second.value(time);
    if (!value) return std::nullopt;
    if (const T* payload = value->getIf<T>()) return *payload;
    return std::nullopt;
}

}  // namespace

// turnsEveryFrame_ is worked out from the member, as the parameter has been moved from by then;
// this needs keyframeTracks_ to stay declared before turnsEveryFrame_ in the class.
TitleGenerator::TitleGenerator(TitleTemplate title, std::map<std::string, KeyframeTrack> keyframeTracks)
    : template_(std::move(title)),
      keyframeTracks_(std::move(keyframeTracks)),
      pictures_(std::make_shared<TitlePictureCache>()),
      turnsEveryFrame_(turnChanges(keyframeTracks_)) {}

TitleTemplate TitleGenerator::templateAt(const Rational& time) const {
    TitleTemplate title = template_;
    using Float = ParameterValue::Float;
    if (auto v = animated<Float>(keyframeTracks_, "positionX", time)) title.position.x = v->value;
    if (auto v = animated<Float>(keyframeTracks_, "positionY", time)) title.position.y = v->value;
    if (auto v = animated<Float>(keyframeTracks_, "scale", time)) title.scale = v->value;
    if (auto v = animated<Float>(keyframeTracks_, "opacity", time)) title.opacity = v->value;
    if (auto v = animated<Float>(keyframeTracks_, "rotation", time)) title.rotation = v->value;
    if (auto v = animated<ParameterValue::Color>(keyframeTracks_, "color", time)) title.color = *v;
    return title;
}

Platform::Imaging::Image TitleGenerator::generateFrame(const Rational& time, TitleSize size) const {
    // The cache may change although this method is const; it guards its contents with its own
    // lock.
    if (turnsEveryFrame_) return pictures_->turnedPicture(renderer_, templateAt(time), size);
    return pictures_->picture(renderer_, templateAt(time), size);
}

}  // namespace EffectsEngine
