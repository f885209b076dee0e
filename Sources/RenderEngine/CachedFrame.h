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
/// What identifies the frame's pixel memory: frames with the same one share their pixels. Null when empty.
const void* cachedFramePixels(const CachedFrame& frame);
/// How many owners keep the frame's pixels alive, this copy among them (a player's queue, a viewer, an encoder…).
long cachedFramePixelOwners(const CachedFrame& frame);
/// `frame` over the pixels of `earlier` when both are video frames of the same picture (packed RGB of one format,
/// size and colour, every pixel alike): equal pictures, as a still, a title or a gap gives frame after frame, are
/// then kept once. Otherwise `frame` as it is. Costs a comparison that stops at the first row that differs.
CachedFrame sharingPixelsOfEqual(CachedFrame frame, const CachedFrame& earlier);

}  // namespace RenderEngine
