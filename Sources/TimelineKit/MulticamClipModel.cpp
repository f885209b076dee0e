#include "TimelineKit/MulticamClipModel.h"

#include "TimelineKit/TimeOrder.h"

#include <algorithm>

namespace TimelineKit {

std::shared_ptr<MulticamClipModel> MulticamClipModel::create(Uuid id, std::string name,
                                                             std::vector<MulticamAngle> angles,
                                                             std::int64_t activeAngleIndex) {
    return std::make_shared<MulticamClipModel>(CreationToken{}, id, std::move(name), std::move(angles),
                                               activeAngleIndex);
}

MulticamClipModel::MulticamClipModel(CreationToken, Uuid id, std::string name, std::vector<MulticamAngle> angles,
                                     std::int64_t activeAngleIndex)
    : id_(id), name_(std::move(name)), angles_(std::move(angles)), activeAngleIndex_(activeAngleIndex) {}

void MulticamClipModel::setName(std::string value) {
    if (storeReportingChange(name_, std::move(value))) changed_.emit(Property::name);
}

void MulticamClipModel::setAngles(std::vector<MulticamAngle> value) {
    angles_ = std::move(value);
    changed_.emit(Property::angles);
}

void MulticamClipModel::setActiveAngleIndex(std::int64_t value) {
    if (storeReportingChange(activeAngleIndex_, value)) changed_.emit(Property::activeAngleIndex);
}

void MulticamClipModel::setAngleSwitches(std::vector<AngleSwitch> value) {
    angleSwitches_ = std::move(value);
    changed_.emit(Property::angleSwitches);
}

std::int64_t MulticamClipModel::angleIndex(const Rational& at) const {
    std::int64_t index = activeAngleIndex_;
    for (const auto& angleSwitch : angleSwitches_) {
        if (at < angleSwitch.time) break;
        index = angleSwitch.angleIndex;
    }
    return std::min(index, static_cast<std::int64_t>(angles_.size()) - 1);
}

std::optional<MulticamAngle> MulticamClipModel::activeAngle(const Rational& at) const {
    const std::int64_t index = angleIndex(at);
    if (index < 0 || index >= static_cast<std::int64_t>(angles_.size())) return std::nullopt;
    return angles_[static_cast<std::size_t>(index)];
}

void MulticamClipModel::addSwitch(const Rational& at, std::int64_t angleIndex) {
    auto switches = angleSwitches_;
    std::erase_if(switches, [&at](const AngleSwitch& s) { return s.time == at; });
    switches.push_back(AngleSwitch{at, angleIndex});
    std::stable_sort(switches.begin(), switches.end(),
                     [](const AngleSwitch& a, const AngleSwitch& b) { return timeOrderedBefore(a.time, b.time); });
    setAngleSwitches(std::move(switches));
}

void MulticamClipModel::removeSwitch(const Rational& at) {
    auto switches = angleSwitches_;
    std::erase_if(switches, [&at](const AngleSwitch& s) { return s.time == at; });
    setAngleSwitches(std::move(switches));
}

}  // namespace TimelineKit
