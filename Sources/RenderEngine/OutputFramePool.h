#pragma once
// OutputFramePool: reuses the memory of composed frames. A frame handed out keeps its memory for as long
// as any copy of it lives (a player's queue, an encoder); when the last copy goes, the memory comes back
// to the pool for the next frame of the same size and format, so composing at a steady size allocates
// (and faults in) no fresh pages. A few buffers are kept; more are freed. The kept buffers are an idle reserve
// (Platform::Core::IdleReserves): once no frame has been asked for during a while, they are freed.
//
// Frames come out uninitialised: their creator overwrites every pixel. Thread-safe.

#include <memory>

#include "Platform/Media/VideoFrame.h"

namespace RenderEngine {

class OutputFramePool {
public:
    OutputFramePool();
    /// A single-plane RGB frame (bgra8, rgba8 or rgbaHalf), or a planar Y'CbCr frame (one block of memory for its
    /// three planes, or four with alpha), of the given size.
    Platform::Media::VideoFrame frame(Platform::Media::PixelFormat format, int width, int height);
    /// Buffers kept for the next frames.
    std::size_t idleBufferCount() const;

private:
    struct Storage;
    std::shared_ptr<Storage> storage_;
};

}  // namespace RenderEngine
