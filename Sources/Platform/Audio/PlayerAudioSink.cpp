/*
 * Wraps each player's audio source in an adapter that the output can mix. For every block the
 * adapter converts the output's frame number to a time, asks the player for one buffer per track
 * and adds them into the destination. The sink maps each player source to the id the output gave
 * it, under a mutex, which lets it ignore duplicates and undo its own additions.
 */
#include "Platform/Audio/PlayerAudioSink.h"

#include <algorithm>
#include <vector>

#include "Platform/Audio/OutputPlaybackClock.h"

namespace Platform::Audio {

namespace {

// One player's sound as a source of the output: every track rendered, then summed.
class PlayerSource final : public AudioSource {
public:
    PlayerSource(std::shared_ptr<Media::AudioRenderSource> player, std::int64_t latencyNanoseconds)
        : player_(std::move(player)), latencyNanoseconds_(latencyNanoseconds) {}

    void render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept override {
        const auto frames = static_cast<int>(destination.size() / static_cast<std::size_t>(format.channelCount));
        try {
            // Tracks come first, since the buffers are sized to their number.
            refreshTracks(frames, format.sampleRate);
            ensureCapacity(destination.size());
            // The request is for the time the block is heard: frame 48000 at 48000 Hz with 20 ms
            // of latency asks for 1,020,000,000 ns.
            const Media::AudioRenderRequest request{
                framesToNanoseconds(firstFrame, format.sampleRate) + latencyNanoseconds_, format.sampleRate,
                format.channelCount, frames};
            // Buffers are kept when the track count shrinks, so the span takes only as many as
            // there are tracks now.
            const std::span<float* const> outputs(trackOutputs_.data(), tracks_.size());
            player_->render(request, tracks_, outputs);
            for (std::size_t t = 0; t < tracks_.size(); ++t)
                for (std::size_t i = 0; i < destination.size(); ++i) destination[i] += trackOutputs_[t][i];
        } catch (...) {
            std::fill(destination.begin(), destination.end(), 0.0f);  // a failing player plays silence
        }
    }

private:
    // The track list changes only with the player's item, and reading it allocates: it is read again
    // every 50 ms of sound rather than for every buffer.
    void refreshTracks(int frames, int sampleRate) {
        framesSinceRefresh_ += frames;
        // At 48000 Hz the limit is 2400 frames, so 512-frame blocks read again on the fifth after
        // a read. If the read throws, the count stays and the next block tries again.
        if (!tracksRead_ || framesSinceRefresh_ >= sampleRate / 20) {
            tracks_ = player_->trackIDs();
            tracksRead_ = true;
            framesSinceRefresh_ = 0;
        }
    }
    // Allocates only when the track count or the buffer size grows.
    void ensureCapacity(std::size_t samples) {
        if (trackBuffers_.size() < tracks_.size()) trackBuffers_.resize(tracks_.size());
        trackOutputs_.resize(trackBuffers_.size());
        for (std::size_t t = 0; t < trackBuffers_.size(); ++t) {
            if (trackBuffers_[t].size() < samples) trackBuffers_[t].resize(samples);
            // Refreshed on each call, since a resize can move a buffer's samples.
            trackOutputs_[t] = trackBuffers_[t].data();
        }
    }

    const std::shared_ptr<Media::AudioRenderSource> player_;
    const std::int64_t latencyNanoseconds_;
    // Render thread only.
    std::vector<Media::CompositionTrackID> tracks_;
    bool tracksRead_ = false;
    std::int64_t framesSinceRefresh_ = 0;
    std::vector<std::vector<float>> trackBuffers_;
    std::vector<float*> trackOutputs_;
};

}  // namespace

PlayerAudioSink::PlayerAudioSink(AudioOutput& output) : output_(output), clock_(makeOutputPlaybackClock(output)) {}

PlayerAudioSink::~PlayerAudioSink() {
    std::lock_guard lock(mutex_);
    for (const auto& [source, id] : added_) output_.removeSource(id);
}

void PlayerAudioSink::addSource(std::shared_ptr<Media::AudioRenderSource> source) {
    if (!source) return;
    std::lock_guard lock(mutex_);
    if (added_.contains(source.get())) return;
    // Read once here and kept for as long as the source is added.
    const auto latency = outputLatencyNanoseconds(output_);
    // Taken before the move below empties source.
    const auto* key = source.get();
    added_.emplace(key, output_.addSource(std::make_shared<PlayerSource>(std::move(source), latency)));
}

void PlayerAudioSink::removeSource(const Media::AudioRenderSource& source) {
    std::lock_guard lock(mutex_);
    const auto found = added_.find(&source);
    if (found == added_.end()) return;
    output_.removeSource(found->second);
    added_.erase(found);
}

}  // namespace Platform::Audio
