#include "Platform/Media/ImageGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoDecoder.h"

namespace Platform::Media {
namespace {

// Copies an RGBA frame into an image, turned clockwise by `rotation` degrees (0, 90, 180, 270).
Image rotatedCopy(const VideoFrame& frame, int rotation) {
    const int width = frame.width();
    const int height = frame.height();
    const bool quarter = rotation == 90 || rotation == 270;
    Image image(quarter ? height : width, quarter ? width : height);
    const VideoFrame::Plane& source = frame.plane(0);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* sourceRow = source.data + static_cast<std::ptrdiff_t>(y) * source.stride;
        if (rotation == 0) {
            std::memcpy(image.row(y), sourceRow, static_cast<std::size_t>(width) * 4);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            int targetX = x, targetY = y;
            switch (rotation) {
            case 90:
                targetX = height - 1 - y;
                targetY = x;
                break;
            case 180:
                targetX = width - 1 - x;
                targetY = height - 1 - y;
                break;
            case 270:
                targetX = y;
                targetY = width - 1 - x;
                break;
            default:
                break;
            }
            std::memcpy(image.row(targetY) + static_cast<std::ptrdiff_t>(targetX) * 4,
                        sourceRow + static_cast<std::ptrdiff_t>(x) * 4, 4);
        }
    }
    return image;
}

}  // namespace

struct ImageGenerator::State {
    State(const std::filesystem::path& path, const ImageGeneratorOptions& options)
        : decoder(path, decoderOptions(options)),
          size(outputSize(decoder.track(), options)),
          rotation(options.appliesRotation ? decoder.track().rotation : 0) {}

    static VideoDecoderOptions decoderOptions(const ImageGeneratorOptions& options) {
        VideoDecoderOptions decoding;
        decoding.videoTrack = options.videoTrack;
        return decoding;
    }

    VideoDecoder decoder;
    FrameConverter converter;
    Size size;
    int rotation;
};

ImageGenerator::ImageGenerator(std::filesystem::path path, const ImageGeneratorOptions& options)
    : path_(std::move(path)), options_(options) {}

ImageGenerator::~ImageGenerator() = default;

ImageGenerator::Size ImageGenerator::outputSize(const VideoTrackInfo& track, const ImageGeneratorOptions& options) {
    const bool quarter = options.appliesRotation && (track.rotation == 90 || track.rotation == 270);
    const double naturalWidth =
        track.pixelAspectDenominator > 0
            ? static_cast<double>(track.width) * track.pixelAspectNumerator / track.pixelAspectDenominator
            : track.width;
    const double width = quarter ? track.height : naturalWidth;
    const double height = quarter ? naturalWidth : track.height;
    double scale = 1.0;
    if (options.maximumWidth > 0 && width > 0) scale = std::min(scale, options.maximumWidth / width);
    if (options.maximumHeight > 0 && height > 0) scale = std::min(scale, options.maximumHeight / height);
    return {std::max(1, static_cast<int>(std::lround(width * scale))),
            std::max(1, static_cast<int>(std::lround(height * scale)))};
}

Image ImageGenerator::imageAt(const Core::MediaTime& time) {
    if (!state_) state_ = std::make_unique<State>(path_, options_);
    const VideoFrame frame = state_->decoder.frameAt(time);
    const bool quarter = state_->rotation == 90 || state_->rotation == 270;
    const int width = quarter ? state_->size.height : state_->size.width;
    const int height = quarter ? state_->size.width : state_->size.height;
    return rotatedCopy(state_->converter.convert(frame, PixelFormat::rgba8, width, height), state_->rotation);
}

}  // namespace Platform::Media
