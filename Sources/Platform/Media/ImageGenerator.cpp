/*
 * Serves each request by decoding the frame at the asked time, converting it to 8-bit RGBA and
 * copying it into a packed image. The first request builds the State that holds decoder, converter
 * and output size; later ones reuse it, so the size is worked out once.
 */
#include "Platform/Media/ImageGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/Media/FrameConverter.h"
#include "Platform/Media/VideoDecoder.h"

namespace Platform::Media {

struct ImageGenerator::State {
    State(const std::filesystem::path& path, const ImageGeneratorOptions& options)
        : decoder(path, {.videoTrack = options.videoTrack, .appliesRotation = options.appliesRotation}),
          size(outputSize(decoder.track(), options)) {}

    // Must stay declared before `size`, whose initialiser reads the opened decoder's track.
    VideoDecoder decoder;  // turns the pictures upright itself when asked
    FrameConverter converter;
    Size size;
};

ImageGenerator::ImageGenerator(std::filesystem::path path, const ImageGeneratorOptions& options)
    : path_(std::move(path)), options_(options) {}

// Defaulted here because deleting the State needs its complete type.
ImageGenerator::~ImageGenerator() = default;

ImageGenerator::Size ImageGenerator::outputSize(const VideoTrackInfo& track, const ImageGeneratorOptions& options) {
    const bool quarter = options.appliesRotation && (track.rotation == 90 || track.rotation == 270);
    // Pixel aspect stretches the stored width, so it applies before a quarter turn swaps the
    // sides: 1440 × 1080 at 4:3 is 1920 × 1080, turned 1080 × 1920, and a maximum width of 540
    // gives 540 × 960.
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
    // If opening throws, `state_` stays empty and the next request tries again.
    if (!state_) state_ = std::make_unique<State>(path_, options_);
    const VideoFrame frame = state_->converter.convert(state_->decoder.frameAt(time), PixelFormat::rgba8,
                                                       state_->size.width, state_->size.height);
    Image image(frame.width(), frame.height());
    const VideoFrame::Plane& source = frame.plane(0);
    // Row by row, since the frame's stride may differ from the image's width × 4.
    for (int y = 0; y < frame.height(); ++y)
        std::memcpy(image.row(y), source.data + static_cast<std::ptrdiff_t>(y) * source.stride,
                    static_cast<std::size_t>(frame.width()) * 4);
    return image;
}

}  // namespace Platform::Media
