#pragma once
// AudioGraph: the real-time audio graph — player nodes, effect units and mixers wired into a main
// mixer, with taps. It is an AudioSource: added to an AudioOutput it renders on the device's thread;
// `renderOffline` renders it with no device, for tests and export.
//
// Threads. The description (attach, connect, taps…) is edited on one thread, the main thread; every
// edit compiles the description into an immutable render plan and publishes it with one atomic store.
// The render thread picks the newest plan up at the start of a block and never waits, locks, allocates
// or logs; plans it may still read are retired and freed later on the editing thread. Edits made
// inside a `Batch` are published together when the outermost batch ends, so a rewiring (detach the
// old units, attach the new ones, connect) is heard at once or not at all.
//
// Only nodes connected (through any units and submixers) to the main mixer render. A node feeds at most
// one node: connecting it again moves its output. An effect unit has one input (connecting another
// replaces it); a mixer has any number, mixed in the order they were connected. One thread renders a
// graph at a time: a second, concurrent render gets silence (offline: std::logic_error).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Platform/Audio/AudioBlock.h"
#include "Platform/Audio/AudioFormat.h"
#include "Platform/Audio/AudioSource.h"
#include "Platform/Audio/MixerNode.h"

namespace Platform::Audio {

namespace Internal {
class RenderPlan;
class GraphRenderer;
}  // namespace Internal

/// Called on the render thread with each block a tapped node outputs (after its effect or mix) and the
/// block's first frame on the graph's frame counter. Must not block, lock for long or allocate.
using AudioTapFunction = std::function<void(const AudioBlock& block, std::int64_t firstFrame)>;

class AudioGraph final : public AudioSource {
public:
    using TapId = std::uint64_t;

    /// A graph rendering in `format`; the render thread works in blocks of at most `maxFramesPerBlock`
    /// frames (longer requests are cut). Throws std::invalid_argument for an invalid format or a block
    /// size of 0.
    explicit AudioGraph(AudioFormat format, std::size_t maxFramesPerBlock = 1024);
    /// Must not be rendering (remove it from its output first).
    ~AudioGraph() override;
    AudioGraph(const AudioGraph&) = delete;
    AudioGraph& operator=(const AudioGraph&) = delete;

    const AudioFormat& format() const { return format_; }
    std::size_t maxFramesPerBlock() const { return maxFramesPerBlock_; }
    MixerNode& mainMixer() { return *mainMixer_; }

    // ---- Description (main thread) ------------------------------------------------------------------

    /// Adds a node to the graph and prepares it for the graph's format. Attaching a node already in
    /// this graph does nothing. Throws std::invalid_argument for null or a node attached to another
    /// graph.
    void attach(std::shared_ptr<AudioNode> node);
    /// Disconnects the node's input and output and removes it with its taps; an unknown node: nothing.
    /// The render thread may finish its current block with the node; the graph's last reference to it
    /// is dropped off the render thread.
    void detach(const AudioNode& node);
    bool isAttached(const AudioNode& node) const;
    std::size_t nodeCount() const;  ///< the attached nodes, the main mixer included

    /// Connects `source`'s output to `destination` (to a mixer: a new input at the end; to an effect
    /// unit: its one input, replacing any earlier one). Both must be attached; a player has no input and
    /// the main mixer no output; a connection that would close a loop is refused. Throws
    /// std::invalid_argument or std::logic_error and changes nothing on refusal.
    void connect(const AudioNode& source, const AudioNode& destination);
    /// Removes the connection from `node`'s output, if any.
    void disconnectOutput(const AudioNode& node);
    /// Removes every connection into `node` (its one input, or all of a mixer's inputs).
    void disconnectInput(const AudioNode& node);
    /// The node `node` feeds, or null.
    const AudioNode* outputOf(const AudioNode& node) const;
    /// The nodes feeding `node`, in mixing order.
    std::vector<const AudioNode*> inputsOf(const AudioNode& node) const;

    /// Where a tap watches a node's signal.
    enum class TapPoint {
        /// What the node outputs (after its effect or mix).
        output,
        /// The signal of the chain the node heads (the node, then the effect units it feeds) as it enters
        /// its mixer, after the node's volume and pan: a track's sound after its fader. Nothing is delivered
        /// while the chain reaches no mixer that renders.
        afterFader,
    };

    /// Calls `function` with each block `node` gives at `point`. With `bufferFrames` > 0 the blocks are
    /// gathered into blocks of exactly that many frames first (the tap's own buffer, allocated here); with 0
    /// each rendered block is passed as it is. Several taps may watch one node. Throws std::invalid_argument
    /// for a node not attached or an empty function.
    TapId installTap(const AudioNode& node, std::size_t bufferFrames, AudioTapFunction function,
                     TapPoint point = TapPoint::output);
    /// Removes a tap; when it returns the function is not running and will not be called again.
    /// False for an unknown id.
    bool removeTap(TapId id);
    std::size_t tapCount() const;

    /// Groups edits into one published plan; batches nest.
    class Batch {
    public:
        explicit Batch(AudioGraph& graph);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        AudioGraph& graph_;
    };

    /// Plans published so far (one per edit outside a batch, one per outermost batch).
    std::uint64_t publishedPlanCount() const;
    /// Frees retired plans the render thread no longer reads (also done on every publish).
    void reclaimRetiredPlans();

    // ---- Rendering -----------------------------------------------------------------------------------

    /// Render thread (AudioSource): renders the next block, interleaved, into `destination`. A format
    /// other than the graph's renders silence.
    void render(std::span<float> destination, const AudioFormat& format, std::int64_t firstFrame) noexcept override;

    /// Renders `destination.size() / channelCount` frames, interleaved, with no device, continuing the
    /// graph's own offline frame counter. The main mixer's input chains render concurrently on a worker
    /// pool (the sum is the same as on one thread); taps are called on the calling thread, which also
    /// renders any chain holding one. Throws std::logic_error while another thread renders the graph.
    void renderOffline(std::span<float> destination);
    /// Renders `frames` frames offline into a new interleaved buffer.
    std::vector<float> renderOffline(std::size_t frames);

private:
    friend class Batch;
    struct Description;

    void edited();  // publishes unless inside a batch
    void publish();
    // Waits until the render thread has left every plan holding a removed tap (at most one block).
    void waitOutRemovedTaps();

    const AudioFormat format_;
    const std::size_t maxFramesPerBlock_;
    std::shared_ptr<MixerNode> mainMixer_;
    std::unique_ptr<Description> description_;  // main thread
    int batchDepth_ = 0;
    bool pendingPublish_ = false;
    bool tapsRemovedInBatch_ = false;
    TapId nextTapId_ = 1;
    std::uint64_t publishedPlans_ = 0;
    std::int64_t offlineFrame_ = 0;
    std::unique_ptr<Internal::GraphRenderer> renderer_;
};

}  // namespace Platform::Audio
