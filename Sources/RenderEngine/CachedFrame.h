#pragma once
// CachedFrame: a rendered frame as a cache keeps it — a video frame (what the compositor hands the player) or
// an imaging buffer (what a texture pool hands a renderer). Both share their pixels with whoever reads them.
#include <cstddef>
#include <memory>
#include <variant>

#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Media/VideoFrame.h"

namespace RenderEngine {

using CachedFrame = std::variant<Platform::Media::VideoFrame, std::shared_ptr<const Platform::Imaging::PixelBuffer>>;

/// The bytes of pixel memory the frame holds (all planes).
std::size_t cachedFrameBytes(const CachedFrame& frame);
/// True when something besides this copy holds the frame's pixels (a player's queue, a viewer, an encoder).
bool cachedFrameIsShared(const CachedFrame& frame);

}  // namespace RenderEngine
