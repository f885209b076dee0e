/*
 * Passes transport commands straight to a shared media player. Exact seeks take a detour that
 * settles where their completion runs, and observers go through a table pairing this class's own
 * ids with the player's tokens, which single removal and destruction both use.
 */
#include "ViewerKit/PlayerPlaybackTarget.h"

#include <stdexcept>
#include <utility>

#include "Platform/Core/MainExecutor.h"

namespace ViewerKit {

using Platform::Core::MediaTime;

PlayerPlaybackTarget::PlayerPlaybackTarget(std::shared_ptr<Platform::Media::Player> player)
    : player_(std::move(player)) {
    if (!player_) throw std::invalid_argument("A playback target needs a player.");
}

PlayerPlaybackTarget::~PlayerPlaybackTarget() {
    // The player is shared and can outlive this object, so observers still registered are taken
    // off here.
    for (const auto& [id, token] : observers_) player_->removeTimeObserver(token);
}

void PlayerPlaybackTarget::play() { player_->play(); }
void PlayerPlaybackTarget::pause() { player_->pause(); }
void PlayerPlaybackTarget::setRate(float rate) { player_->setRate(rate); }
void PlayerPlaybackTarget::seek(const MediaTime& time) { player_->seek(time); }

void PlayerPlaybackTarget::seek(const MediaTime& time, const MediaTime& toleranceBefore,
                                const MediaTime& toleranceAfter, std::function<void(bool finished)> completion) {
    player_->seek(time, toleranceBefore, toleranceAfter, [completion = std::move(completion)](bool finished) {
        // A completion already on the main executor runs in place; otherwise it is copied into a
        // posted task. Neither path touches this object, so a seek may end after the target is
        // destroyed.
        if (Platform::Core::isOnMainExecutor()) {
            completion(finished);
            return;
        }
        Platform::Core::mainExecutor().post([completion, finished] { completion(finished); });
    });
}

PlaybackTarget::ObserverID PlayerPlaybackTarget::addPeriodicTimeObserver(
    const MediaTime& interval, Platform::Core::Executor& executor, std::function<void(const MediaTime&)> callback) {
    // Ids count up from 1 and are not reused after removal, so a stale id cannot remove a newer
    // observer.
    const ObserverID id = nextObserver_++;
    observers_.emplace(id, player_->addPeriodicTimeObserver(interval, executor, std::move(callback)));
    return id;
}

void PlayerPlaybackTarget::removeTimeObserver(ObserverID observer) {
    const auto found = observers_.find(observer);
    if (found == observers_.end()) return;
    player_->removeTimeObserver(found->second);
    observers_.erase(found);
}

}  // namespace ViewerKit
