#include "RenderEngine/CachedFrame.h"

#include <cstdlib>

#include "Platform/Media/PixelFormat.h"

namespace RenderEngine {
namespace {

// Chroma may be half the picture's height; luma and alpha never are.
int planeHeight(Platform::Media::PixelFormat format, int plane, int height) {
    const bool chroma = plane == 1 || plane == 2;
    return chroma && Platform::Media::hasHalfHeightChroma(format) ? (height + 1) / 2 : height;
}

}  // namespace

std::size_t cachedFrameBytes(const CachedFrame& frame) {
    if (const auto* buffer = std::get_if<std::shared_ptr<const Platform::Imaging::PixelBuffer>>(&frame))
        return *buffer ? (*buffer)->byteCount() : 0;
    const auto& video = std::get<Platform::Media::VideoFrame>(frame);
    if (video.isEmpty()) return 0;
    std::size_t bytes = 0;
    for (int plane = 0; plane < Platform::Media::planeCount(video.format()); ++plane)
        bytes += static_cast<std::size_t>(std::abs(video.plane(plane).stride)) *
                 static_cast<std::size_t>(planeHeight(video.format(), plane, video.height()));
    return bytes;
}

bool cachedFrameIsShared(const CachedFrame& frame) {
    if (const auto* buffer = std::get_if<std::shared_ptr<const Platform::Imaging::PixelBuffer>>(&frame))
        return buffer->use_count() > 1;
    return std::get<Platform::Media::VideoFrame>(frame).sharesPixels();
}

}  // namespace RenderEngine
