#pragma once
// PlayerPlaybackTarget: the transport's view of a media-layer Player. Seek completions that the player
// would deliver elsewhere are brought to the main executor, as the transport requires.

#include <map>
#include <memory>

#include "Platform/Media/Player.h"
#include "ViewerKit/PlaybackTarget.h"

namespace ViewerKit {

class PlayerPlaybackTarget final : public PlaybackTarget {
public:
    /// `player` must not be null.
    explicit PlayerPlaybackTarget(std::shared_ptr<Platform::Media::Player> player);
    ~PlayerPlaybackTarget() override;

    void play() override;
    void pause() override;
    void setRate(float rate) override;
    void seek(const Platform::Core::MediaTime& time) override;
    void seek(const Platform::Core::MediaTime& time, const Platform::Core::MediaTime& toleranceBefore,
              const Platform::Core::MediaTime& toleranceAfter, std::function<void(bool finished)> completion) override;
    ObserverID addPeriodicTimeObserver(const Platform::Core::MediaTime& interval, Platform::Core::Executor& executor,
                                       std::function<void(const Platform::Core::MediaTime&)> callback) override;
    void removeTimeObserver(ObserverID observer) override;
    std::shared_ptr<Platform::Media::Player> mediaPlayer() const override { return player_; }

private:
    std::shared_ptr<Platform::Media::Player> player_;
    std::map<ObserverID, Platform::Media::TimeObserverToken> observers_;  // main executor only
    ObserverID nextObserver_ = 1;
};

}  // namespace ViewerKit
