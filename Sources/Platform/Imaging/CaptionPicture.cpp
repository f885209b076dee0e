/*
 * Draws a caption onto a black picture with OpenCV and hands the pixels over as an sRGB image. The
 * caption is first reduced to printable ASCII, one '?' for each character outside it.
 */
#include "Platform/Imaging/CaptionPicture.h"

#include <algorithm>
#include <string>

#include <opencv2/imgproc.hpp>

#include "Platform/Imaging/PixelBuffer.h"

namespace Platform::Imaging {

namespace {

std::string printable(std::string_view text) {
    std::string result;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 && byte < 0xC0) continue;  // a UTF-8 continuation: its lead byte shows the '?'
        result += byte >= 0x20 && byte < 0x7F ? c : '?';
    }
    return result;
}

}  // namespace

Image captionPicture(std::string_view caption, int width, int height) {
    if (width < 1 || height < 1) return {};
    PixelBuffer pixels(width, height, PixelFormat::rgba8);
    // The canvas is a view of the buffer's own memory, so drawing fills `pixels` directly and has
    // to be finished before the buffer is moved into the image.
    cv::Mat canvas(height, width, CV_8UC4, pixels.data(), static_cast<std::size_t>(pixels.bytesPerRow()));
    canvas.setTo(cv::Scalar(0, 0, 0, 255));
    const std::string text = printable(caption);
    if (!text.empty()) {
        // About a thirtieth of the picture's height: small, but readable on a 1080p frame.
        const double scale = std::max(0.3, height / 30.0 / 22.0);
        // At height 1080 the scale is about 1.64, the thickness 2 and the margin 27.
        const int thickness = std::max(1, static_cast<int>(scale * 1.5));
        const int margin = std::max(4, height / 40);
        cv::putText(canvas, text, cv::Point(margin, height - margin), cv::FONT_HERSHEY_SIMPLEX, scale,
                    cv::Scalar(255, 255, 255, 255), thickness, cv::LINE_AA);
    }
    return Image::fromPixels(std::move(pixels), ColorSpace::sRGB);
}

}  // namespace Platform::Imaging
