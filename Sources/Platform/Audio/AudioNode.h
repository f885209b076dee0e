#pragma once
// AudioNode: one node of an AudioGraph — a player (a source of sound), an effect unit, or a mixer.
// A node belongs to at most one graph at a time (AudioGraph::attach), and its output feeds at most one
// other node.
//
// Every node carries mixing settings, linear `volume` and `pan` (-1 left … +1 right), that the mixer it
// reaches applies to its signal: for a chain player -> effect units -> mixer, the settings of the
// chain's first node (the player) apply at that mixer input, as a track's volume and pan do. The values
// are stored as given; the mixer renders with sanitised copies (a non-finite volume is silence, pan is
// taken within -1…+1, volume at most +60 dB).
//
// Settings and parameters are set from the main thread and read by the render thread without locks.

#include <atomic>
#include <cstddef>

#include "Platform/Audio/AudioFormat.h"

namespace Platform::Audio {

class AudioGraph;
namespace Internal {
class RenderPlan;
}  // namespace Internal

class AudioNode {
public:
    virtual ~AudioNode();
    AudioNode(const AudioNode&) = delete;
    AudioNode& operator=(const AudioNode&) = delete;

    void setVolume(float linearGain) { volume_.store(linearGain, std::memory_order_relaxed); }
    float volume() const { return volume_.load(std::memory_order_relaxed); }
    void setPan(float pan) { pan_.store(pan, std::memory_order_relaxed); }
    float pan() const { return pan_.load(std::memory_order_relaxed); }

    /// Main thread, before the node renders in a graph of `format` (AudioGraph::attach calls it):
    /// allocates what rendering needs for blocks of up to `maxFramesPerBlock` frames. Called again only
    /// when the format or block size changes.
    virtual void prepare(const AudioFormat& format, std::size_t maxFramesPerBlock) = 0;

protected:
    AudioNode();

private:
    friend class AudioGraph;
    friend class Internal::RenderPlan;

    std::atomic<float> volume_{1.0f};
    std::atomic<float> pan_{0.0f};
    std::atomic<const AudioGraph*> graph_{nullptr};  // the graph the node is attached to
    // The gains last applied where this node's signal enters a mixer; render thread only, kept across
    // plan swaps so a volume change ramps over one block instead of stepping.
    float appliedGains_[2] = {-1.0f, -1.0f};
};

}  // namespace Platform::Audio
