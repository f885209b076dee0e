/*
 * Answers a cache's questions about a frame of either kind: how much memory it takes, which pixels
 * it uses and who else holds them. It also lets a new video frame take over the pixels of an equal
 * earlier one, after comparing the two byte for byte.
 */
#include "RenderEngine/CachedFrame.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "Platform/Media/PixelFormat.h"

namespace RenderEngine {
namespace {

// Chroma may be half the picture's height; luma and alpha never are.
int planeHeight(Platform::Media::PixelFormat format, int plane, int height) {
    const bool chroma = plane == 1 || plane == 2;
    // Rounds up, so an odd height keeps its last chroma row: 1081 rows of luma give 541 of chroma.
    return chroma && Platform::Media::hasHalfHeightChroma(format) ? (height + 1) / 2 : height;
}

// Equal pictures in the layout a compositor gives (one plane of packed RGB), compared row by row without the rows'
// padding; other layouts are never taken for equal.
bool samePicture(const Platform::Media::VideoFrame& a, const Platform::Media::VideoFrame& b) {
    using namespace Platform::Media;
    if (a.isEmpty() || b.isEmpty() || a.format() != b.format() || !isRgb(a.format()) || a.width() != b.width() ||
        a.height() != b.height() || !(a.color == b.color) || a.pixelAspect != b.pixelAspect ||
        a.premultipliedAlpha != b.premultipliedAlpha)
        return false;
    // Four components per pixel, of one byte each or two when deeper than 8 bits: a row 1920 wide
    // is 7680 or 15360 bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(a.width()) * 4 * (bitsPerComponent(a.format()) > 8 ? 2 : 1);
    const VideoFrame::Plane& rowsA = a.plane(0);
    const VideoFrame::Plane& rowsB = b.plane(0);
    for (int row = 0; row < a.height(); ++row)
        if (std::memcmp(rowsA.data + std::ptrdiff_t{row} * rowsA.stride,
                        rowsB.data + std::ptrdiff_t{row} * rowsB.stride, rowBytes) != 0)
            return false;
    return true;
}

}  // namespace

std::size_t cachedFrameBytes(const CachedFrame& frame) {
    if (const auto* buffer = std::get_if<std::shared_ptr<const Platform::Imaging::PixelBuffer>>(&frame))
        return *buffer ? (*buffer)->byteCount() : 0;
    const auto& video = std::get<Platform::Media::VideoFrame>(frame);
    if (video.isEmpty()) return 0;
    std::size_t bytes = 0;
    // Counts whole strides, row padding included. A stride may be negative, and casting it to an
    // unsigned type without `abs` would give a huge number.
    for (int plane = 0; plane < Platform::Media::planeCount(video.format()); ++plane)
        bytes += static_cast<std::size_t>(std::abs(video.plane(plane).stride)) *
                 static_cast<std::size_t>(planeHeight(video.format(), plane, video.height()));
    return bytes;
}

const void* cachedFramePixels(const CachedFrame& frame) {
    if (const auto* buffer = std::get_if<std::shared_ptr<const Platform::Imaging::PixelBuffer>>(&frame))
        return buffer->get();
    return std::get<Platform::Media::VideoFrame>(frame).pixelStorage();
}

// A null buffer has a use count of 0.
long cachedFramePixelOwners(const CachedFrame& frame) {
    if (const auto* buffer = std::get_if<std::shared_ptr<const Platform::Imaging::PixelBuffer>>(&frame))
        return buffer->use_count();
    return std::get<Platform::Media::VideoFrame>(frame).pixelOwnerCount();
}

CachedFrame sharingPixelsOfEqual(CachedFrame frame, const CachedFrame& earlier) {
    auto* video = std::get_if<Platform::Media::VideoFrame>(&frame);
    const auto* kept = std::get_if<Platform::Media::VideoFrame>(&earlier);
    // Frames that already share their storage gain nothing from a swap, so `frame` goes back
    // unchanged.
    if (!video || !kept || !samePicture(*video, *kept) || video->pixelStorage() == kept->pixelStorage()) return frame;
    // The copy brings the earlier frame's pixels, and its timing is then replaced with the new
    // frame's, so the result still belongs at its own place in time.
    Platform::Media::VideoFrame shared = *kept;
    shared.time = video->time;
    shared.duration = video->duration;
    return shared;
}

}  // namespace RenderEngine
