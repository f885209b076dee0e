/*
 * Converts pictures between pixel layouts, sizes and colour encodings with libswscale. `viewOf`
 * brings FFmpeg frames and the module's own frames into one form, which `convert` reads. The
 * scaling context is kept from one call to the next, while the colour settings are applied anew
 * each time.
 */
#include "Platform/Media/Internal/Scaler.h"

#include "Platform/Media/Internal/FormatMapping.h"

namespace Platform::Media::Internal {
namespace {

bool isRgbFormat(AVPixelFormat format) {
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    return descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB);
}

std::string layoutName(AVPixelFormat format) {
    const char* name = av_get_pix_fmt_name(format);
    return name ? name : "an unknown pixel layout";
}

}  // namespace

// Copies only plane pointers and strides, not samples, so the frame must outlive the view.
PictureView viewOf(const AVFrame& frame) {
    PictureView view;
    for (int i = 0; i < 4; ++i) {
        view.data[i] = frame.data[i];
        view.stride[i] = frame.linesize[i];
    }
    view.format = static_cast<AVPixelFormat>(frame.format);
    view.width = frame.width;
    view.height = frame.height;
    view.color =
        colorDescription(frame.colorspace, frame.color_range, frame.color_primaries, frame.color_trc, view.format);
    return view;
}

PictureView viewOf(const VideoFrame& frame) {
    PictureView view;
    for (int i = 0; i < planeCount(frame.format()); ++i) {
        view.data[i] = frame.plane(i).data;
        view.stride[i] = frame.plane(i).stride;
    }
    view.format = ffmpegPixelFormat(frame.format());
    view.width = frame.width();
    view.height = frame.height();
    view.color = frame.color;
    return view;
}

VideoFrame Scaler::convert(const PictureView& source, PixelFormat format, int width, int height,
                           const ColorDescription& targetColor) {
    // The range is passed to libswscale apart from the layout, through `sourceFull` below.
    const AVPixelFormat sourceFormat = withoutFullRangeAlias(source.format);
    const AVPixelFormat targetFormat = ffmpegPixelFormat(format);
    // libswscale asserts (aborts the process) on a layout it has no descriptor for, such as half floats.
    if (!sws_isSupportedInput(sourceFormat) || !sws_isSupportedOutput(targetFormat))
        throw MediaError(MediaError::Kind::invalidArgument, "Cannot convert pictures from " + layoutName(sourceFormat) +
                                                                " to " + std::string(pixelFormatName(format)));
    // libswscale returns the old context if sizes, layouts and flags match, and otherwise frees it
    // and makes another. Ownership is therefore released first; otherwise `reset` would free it a
    // second time.
    context_.reset(sws_getCachedContext(context_.release(), source.width, source.height, sourceFormat, width, height,
                                        targetFormat, flags_, nullptr, nullptr, nullptr));
    if (!context_)
        throw MediaError(MediaError::Kind::invalidArgument, "Cannot convert pictures from " + layoutName(sourceFormat) +
                                                                " " + std::to_string(source.width) + "x" +
                                                                std::to_string(source.height) + " to " +
                                                                std::string(pixelFormatName(format)) + " " +
                                                                std::to_string(width) + "x" + std::to_string(height));

    const bool sourceRgb = isRgbFormat(sourceFormat);
    // RGB counts as full range whatever its description says.
    const bool sourceFull = sourceRgb || source.color.range == ColorRange::full;
    const YCbCrMatrix sourceMatrix = effectiveMatrix(source.color.matrix, source.height);

    // Starts as an RGB result: no matrix, full range. Primaries and transfer are carried over,
    // since only matrix and range are converted here.
    ColorDescription resultColor{YCbCrMatrix::unspecified, ColorRange::full, source.color.primaries,
                                 source.color.transfer};
    if (!isRgb(format)) {
        // The target's matrix wins; if it is unspecified, the source's is kept.
        resultColor.matrix =
            effectiveMatrix(targetColor.matrix != YCbCrMatrix::unspecified ? targetColor.matrix : sourceMatrix, height);
        // An unspecified target range becomes limited.
        resultColor.range = targetColor.range == ColorRange::full ? ColorRange::full : ColorRange::limited;
    }
    const int* sourceTable = sws_getCoefficients(scaleColorspace(sourceMatrix));
    const int* targetTable = sws_getCoefficients(scaleColorspace(resultColor.matrix));
    // Needed on every call, because a reused context may still hold the colours of an earlier
    // picture with the same size and layout. The last three values leave the picture unadjusted:
    // brightness 0, and contrast and saturation 1.0 in 16.16 fixed point (1 << 16).
    sws_setColorspaceDetails(context_.get(), sourceTable, sourceFull ? 1 : 0, targetTable,
                             resultColor.range == ColorRange::full ? 1 : 0, 0, 1 << 16, 1 << 16);

    VideoFrame result = VideoFrame::allocate(format, width, height);
    std::uint8_t* targetData[4] = {};
    int targetStride[4] = {};
    for (int i = 0; i < planeCount(format); ++i) {
        targetData[i] = result.mutableData(i);
        targetStride[i] = result.plane(i).stride;
    }
    // The slice starts at row 0 and spans the source's full height, so one call converts the whole
    // picture.
    check(sws_scale(context_.get(), source.data, source.stride, 0, source.height, targetData, targetStride),
          MediaError::Kind::decodingFailed, "Cannot convert a picture");
    // Records the matrix and range really used, so a later conversion of this frame starts from
    // the right ones.
    result.color = resultColor;
    return result;
}

}  // namespace Platform::Media::Internal
