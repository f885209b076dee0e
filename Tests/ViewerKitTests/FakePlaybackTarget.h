#pragma once
// A player double for transport tests: records what it is told, holds exact-seek completions until the
// test ends them (posting them to the main executor in request order, as a player does), and delivers
// time-observer ticks on demand.

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Platform/Core/Executor.h"
#include "Platform/Core/MediaTime.h"
#include "ViewerKit/PlaybackTarget.h"

namespace ViewerKitTestSupport {

class FakePlaybackTarget final : public ViewerKit::PlaybackTarget {
public:
    struct ExactSeek {
        Platform::Core::MediaTime time;
        Platform::Core::MediaTime toleranceBefore;
        Platform::Core::MediaTime toleranceAfter;
        std::function<void(bool)> completion;
    };
    struct Observer {
        Platform::Core::MediaTime interval;
        Platform::Core::Executor* executor;
        std::function<void(const Platform::Core::MediaTime&)> callback;
    };

    void play() override { calls.push_back("play"); }
    void pause() override { calls.push_back("pause"); }
    void setRate(float rate) override {
        calls.push_back("rate " + std::to_string(rate));
        rates.push_back(rate);
    }
    void seek(const Platform::Core::MediaTime& time) override {
        calls.push_back("seek");
        plainSeeks.push_back(time);
    }
    void seek(const Platform::Core::MediaTime& time, const Platform::Core::MediaTime& before,
              const Platform::Core::MediaTime& after, std::function<void(bool)> completion) override {
        calls.push_back("exact seek");
        exactSeekTimes.push_back(time);
        pendingSeeks.push_back({time, before, after, std::move(completion)});
    }
    ObserverID addPeriodicTimeObserver(const Platform::Core::MediaTime& interval, Platform::Core::Executor& executor,
                                       std::function<void(const Platform::Core::MediaTime&)> callback) override {
        const ObserverID id = nextObserver++;
        observers[id] = {interval, &executor, std::move(callback)};
        return id;
    }
    void removeTimeObserver(ObserverID id) override { observers.erase(id); }

    /// Posts the oldest pending seek's completion to the executor its observer would use (the main one).
    void completeNextSeek(Platform::Core::Executor& executor, bool finished = true) {
        auto seek = std::move(pendingSeeks.front());
        pendingSeeks.pop_front();
        executor.post([completion = std::move(seek.completion), finished] { completion(finished); });
    }
    /// Posts a tick with `time` to every installed observer, on its executor.
    void tick(const Platform::Core::MediaTime& time) {
        for (auto& [id, observer] : observers)
            observer.executor->post([callback = observer.callback, time] { callback(time); });
    }

    std::vector<std::string> calls;
    std::vector<float> rates;
    std::vector<Platform::Core::MediaTime> plainSeeks;
    std::vector<Platform::Core::MediaTime> exactSeekTimes;
    std::deque<ExactSeek> pendingSeeks;
    std::map<ObserverID, Observer> observers;
    ObserverID nextObserver = 1;
};

}  // namespace ViewerKitTestSupport
