/*
 * Sums audio sources into one interleaved block while other threads edit the set. An edit copies
 * the current list, changes the copy and hands it to publish, which swaps the atomic pointer and
 * waits on two pass counters. A render pass counts itself in, loads that pointer once, mixes piece
 * by piece through the shared scratch buffer, then counts itself out.
 */
#include "Platform/Audio/Internal/SourceMixer.h"

#include <algorithm>
#include <stdexcept>
#include <thread>
#include <utility>

namespace Platform::Audio::Internal {

namespace {
// The mixer whose render pass the calling thread is inside, to refuse edits that would wait on themselves.
thread_local const SourceMixer* mixerRenderingOnThisThread = nullptr;
}  // namespace

SourceMixer::SourceMixer(AudioFormat format, std::size_t maxFramesPerCall)
    : format_(format),
      maxFramesPerCall_(std::max<std::size_t>(1, maxFramesPerCall)),
      current_(std::make_unique<const List>()),
      live_(current_.get()),
      scratch_(format.sampleCount(maxFramesPerCall_)) {}

SourceMixer::~SourceMixer() = default;

SourceMixer::SourceId SourceMixer::add(std::shared_ptr<AudioSource> source) {
    if (!source) throw std::invalid_argument("An audio output cannot play a null source.");
    std::lock_guard lock(editMutex_);
    const SourceId id = nextId_++;
    auto next = std::make_unique<List>(*current_);
    next->push_back({id, std::move(source)});
    publish(std::move(next));
    return id;
}

bool SourceMixer::remove(SourceId id) {
    if (isRenderingOnThisThread())
        throw std::logic_error("An audio source cannot be removed from inside the output's render pass.");
    std::lock_guard lock(editMutex_);
    auto next = std::make_unique<List>(*current_);
    const auto erased = std::erase_if(*next, [id](const Entry& e) { return e.id == id; });
    // An unknown id leaves the published list alone and waits for no pass.
    if (erased == 0) return false;
    publish(std::move(next));
    return true;
}

std::size_t SourceMixer::sourceCount() const {
    std::lock_guard lock(editMutex_);
    return current_->size();
}

bool SourceMixer::isRenderingOnThisThread() const { return mixerRenderingOnThisThread == this; }

void SourceMixer::publish(std::unique_ptr<const List> next) {
    // The store has to come before the counter is read: a pass missing from that count then
    // increments it later, and so loads the new list.
    live_.store(next.get());
    // A pass that began after this point loads the new list; wait out those that began before.
    const auto begun = passesBegun_.load();
    while (passesEnded_.load() < begun) std::this_thread::yield();
    current_ = std::move(next);  // frees the old list here, off the render thread
}

void SourceMixer::render(std::span<float> destination, std::int64_t firstFrame) noexcept {
    // Counting in before loading the list is what lets publish see this pass; loaded first, the
    // list could be freed while still being read.
    passesBegun_.fetch_add(1);
    mixerRenderingOnThisThread = this;
    const List& sources = *live_.load();
    const std::size_t channels = static_cast<std::size_t>(format_.channelCount);
    const std::size_t pieceSamples = maxFramesPerCall_ * channels;
    // With 512 frames per call in stereo, 2400 samples become pieces of 1024, 1024 and 352,
    // starting at firstFrame + 0, 512 and 1024.
    for (std::size_t offset = 0; offset < destination.size(); offset += pieceSamples) {
        const std::size_t length = std::min(pieceSamples, destination.size() - offset);
        renderPiece(sources, destination.subspan(offset, length),
                    firstFrame + static_cast<std::int64_t>(offset / channels));
    }
    mixerRenderingOnThisThread = nullptr;
    passesEnded_.fetch_add(1);
}

void SourceMixer::renderPiece(const List& sources, std::span<float> destination, std::int64_t firstFrame) noexcept {
    std::fill(destination.begin(), destination.end(), 0.0f);
    const std::span<float> scratch(scratch_.data(), destination.size());
    for (const auto& entry : sources) {
        // Cleared per source, so one that adds to its buffer or writes nothing brings in no sound
        // from the source before it.
        std::fill(scratch.begin(), scratch.end(), 0.0f);
        entry.source->render(scratch, format_, firstFrame);
        for (std::size_t i = 0; i < destination.size(); ++i) destination[i] += scratch[i];
    }
}

}  // namespace Platform::Audio::Internal
