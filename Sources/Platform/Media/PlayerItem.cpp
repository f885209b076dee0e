/*
 * Keeps one item's content together with the state that threads share about it: attached outputs,
 * load status, failure text and duration. One mutex guards that state, and the getters here return
 * copies made under it, so a caller can use the result while another thread changes the item.
 */
#include "Platform/Media/PlayerItem.h"

#include <algorithm>

namespace Platform::Media {

PlayerItem::PlayerItem(std::shared_ptr<const MediaAsset> asset) : asset_(std::move(asset)) {
    // Stays indefinite until markReady stores the loaded value; markFailed does not touch it.
    duration_ = Core::MediaTime::indefinite();
}

PlayerItem::PlayerItem(std::shared_ptr<const Composition> composition,
                       std::shared_ptr<const VideoComposition> videoComposition,
                       std::shared_ptr<const AudioMix> audioMix)
    : composition_(std::move(composition)),
      videoComposition_(std::move(videoComposition)),
      audioMix_(std::move(audioMix)) {
    // A null composition becomes an empty one, so the call to duration() below has an object to
    // work on.
    if (!composition_) composition_ = std::make_shared<const Composition>();
    duration_ = composition_->duration();
}

void PlayerItem::addOutput(std::shared_ptr<VideoOutput> output) {
    if (!output) return;
    std::lock_guard lock(mutex_);
    // Compared by pointer: two distinct outputs are both kept, in the order they were attached.
    if (std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end()) outputs_.push_back(std::move(output));
}

void PlayerItem::removeOutput(const VideoOutput& output) {
    std::lock_guard lock(mutex_);
    std::erase_if(outputs_, [&](const auto& attached) { return attached.get() == &output; });
}

std::vector<std::shared_ptr<VideoOutput>> PlayerItem::outputs() const {
    std::lock_guard lock(mutex_);
    // The copy shares ownership, so an output removed meanwhile stays alive for the caller.
    return outputs_;
}

bool PlayerItem::hasOutput(const VideoOutput& output) const {
    std::lock_guard lock(mutex_);
    return std::any_of(outputs_.begin(), outputs_.end(),
                       [&](const auto& attached) { return attached.get() == &output; });
}

bool PlayerItem::hasOutputs() const {
    std::lock_guard lock(mutex_);
    return !outputs_.empty();
}

PlayerItem::Status PlayerItem::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string PlayerItem::errorMessage() const {
    std::lock_guard lock(mutex_);
    return errorMessage_;
}

Core::MediaTime PlayerItem::duration() const {
    std::lock_guard lock(mutex_);
    return duration_;
}

void PlayerItem::markReady(const Core::MediaTime& duration) {
    std::lock_guard lock(mutex_);
    status_ = Status::readyToPlay;
    duration_ = duration;
}

void PlayerItem::markFailed(const std::string& message) {
    std::lock_guard lock(mutex_);
    status_ = Status::failed;
    errorMessage_ = message;
}

}  // namespace Platform::Media
