#pragma once
// PlayerAudioSink: plays players' sound on an AudioOutput. It adds each player's audio source to the
// output (every track of it summed at unity gain, until the mixer graph takes that place) and hands the
// players the output's clock, so pictures follow the samples the device plays.
//
// The output must be running for the clock to move (or be pulled offline); the sink neither starts nor
// stops it, since other sources may share it. The output must outlive the sink.

#include <map>
#include <memory>
#include <mutex>

#include "Platform/Audio/AudioOutput.h"
#include "Platform/Media/AudioRenderSource.h"

namespace Platform::Audio {

class PlayerAudioSink final : public Media::AudioSink {
public:
    explicit PlayerAudioSink(AudioOutput& output);
    /// Removes the sources it added from the output.
    ~PlayerAudioSink() override;
    PlayerAudioSink(const PlayerAudioSink&) = delete;
    PlayerAudioSink& operator=(const PlayerAudioSink&) = delete;

    /// Nanoseconds of the output's clock (AudioClock::currentFrame at the output's rate).
    std::shared_ptr<const Media::PlaybackClock> clock() const override { return clock_; }
    void addSource(std::shared_ptr<Media::AudioRenderSource> source) override;
    void removeSource(const Media::AudioRenderSource& source) override;
    void dropQueued() override { output_.dropQueued(); }

private:
    AudioOutput& output_;
    std::shared_ptr<const Media::PlaybackClock> clock_;
    std::mutex mutex_;
    std::map<const Media::AudioRenderSource*, AudioOutput::SourceId> added_;  // guarded by mutex_
};

}  // namespace Platform::Audio
