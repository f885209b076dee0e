/*
 * Translates the media layer's view of a frame (curve, primaries, matrix, range, layout) into the
 * imaging layer's terms and wraps frame memory as images or pixel views. A frame takes one of two
 * paths in imageOfFrame: planar Y'CbCr goes plane by plane with ycbcrEncoding, anything else
 * through pixelView, where imagingPixelFormat turns an unknown layout into an empty view. Both
 * paths tag the image through imagingColorSpace. isComposable asks the same questions about layout
 * and emptiness, so it has to stay in step with imageOfFrame.
 */
#include "RenderEngine/ColorSpaceMapping.h"

#include "Platform/Imaging/InPlacePixels.h"

namespace RenderEngine {

using Platform::Imaging::ColorSpace;
namespace Media = Platform::Media;
namespace Imaging = Platform::Imaging;

ColorSpace imagingColorSpace(const Media::ColorDescription& description) {
    // The curve is looked at before the primaries, so PQ and HLG settle the space alone: a PQ
    // frame tagged p3 still gives itur2100PQ.
    switch (description.transfer) {
    case Media::TransferFunction::pq:
        return ColorSpace::itur2100PQ;
    case Media::TransferFunction::hlg:
        return ColorSpace::itur2100HLG;
    case Media::TransferFunction::linear:
        return description.primaries == Media::ColorPrimaries::p3 ? ColorSpace::extendedLinearDisplayP3
                                                                  : ColorSpace::extendedLinearSRGB;
    default:
        break;
    }
    // Reached only for curves other than PQ, HLG and linear; the primaries alone decide from here,
    // and any that are not listed end as sRGB.
    switch (description.primaries) {
    case Media::ColorPrimaries::bt2020:
        return ColorSpace::itur2020;
    case Media::ColorPrimaries::p3:
        return ColorSpace::displayP3;
    default:
        return ColorSpace::sRGB;
    }
}

std::optional<Imaging::PixelFormat> imagingPixelFormat(Media::PixelFormat format) {
    switch (format) {
    case Media::PixelFormat::bgra8:
        return Imaging::PixelFormat::bgra8;
    case Media::PixelFormat::rgba8:
        return Imaging::PixelFormat::rgba8;
    // The two layers name this layout differently; mediaPixelFormat has to undo exactly this pair.
    case Media::PixelFormat::rgba64:
        return Imaging::PixelFormat::rgba16;
    case Media::PixelFormat::rgbaHalf:
        return Imaging::PixelFormat::rgbaHalf;
    default:
        return std::nullopt;
    }
}

// The inverse of imagingPixelFormat over the same four pairs. A layout added to one switch only
// would be lost on the way back.
std::optional<Media::PixelFormat> mediaPixelFormat(Imaging::PixelFormat format) {
    switch (format) {
    case Imaging::PixelFormat::bgra8:
        return Media::PixelFormat::bgra8;
    case Imaging::PixelFormat::rgba8:
        return Media::PixelFormat::rgba8;
    case Imaging::PixelFormat::rgba16:
        return Media::PixelFormat::rgba64;
    case Imaging::PixelFormat::rgbaHalf:
        return Media::PixelFormat::rgbaHalf;
    default:
        return std::nullopt;
    }
}

Imaging::ConstPixelBufferView pixelView(const Media::VideoFrame& frame) {
    const auto format = imagingPixelFormat(frame.format());
    // Returning here also guards the dereference of `format` below; imageOfFrame recognises the
    // refusal by the view's null data.
    if (!format || frame.isEmpty()) return {};
    // Straight colour (as files hold it) is taken to linear light before alpha weighs it; see PixelCodec.
    return {frame.plane(0).data,
            frame.width(),
            frame.height(),
            frame.plane(0).stride,
            *format,
            frame.premultipliedAlpha ? Imaging::AlphaMode::premultiplied : Imaging::AlphaMode::straight};
}

Imaging::YCbCrEncoding ycbcrEncoding(const Media::ColorDescription& description, int height) {
    // Any range other than an explicit full one counts as limited.
    const bool full = description.range == Media::ColorRange::full;
    // The height matters only for settling the matrix; a result that is neither bt601 nor bt2020
    // is encoded as bt709.
    switch (Media::effectiveMatrix(description.matrix, height)) {
    case Media::YCbCrMatrix::bt601:
        return Imaging::YCbCrEncoding::bt601(full);
    case Media::YCbCrMatrix::bt2020:
        return Imaging::YCbCrEncoding::bt2020(full);
    default:
        return Imaging::YCbCrEncoding::bt709(full);
    }
}

bool isComposable(const Media::VideoFrame& frame) {
    if (frame.isEmpty()) return false;
    return Media::isPlanarYCbCr(frame.format()) || imagingPixelFormat(frame.format()).has_value();
}

Imaging::Image imageOfFrame(const Media::VideoFrame& frame) {
    // An empty planar frame skips this branch and still ends as the empty image, because pixelView
    // gives no data for it.
    if (Media::isPlanarYCbCr(frame.format()) && !frame.isEmpty()) {
        Imaging::YCbCrPlanesView planes;
        // Planes 0 to 2 are read unconditionally, so a format that isPlanarYCbCr accepts must have
        // all three; plane 3 is touched only when hasAlphaPlane says it exists.
        for (int i = 0; i < 3; ++i) {
            planes.planes[i] = frame.plane(i).data;
            planes.bytesPerRow[i] = frame.plane(i).stride;
        }
        planes.width = frame.width();
        planes.height = frame.height();
        planes.halfWidthChroma = Media::hasHalfWidthChroma(frame.format());
        planes.halfHeightChroma = Media::hasHalfHeightChroma(frame.format());
        planes.bitDepth = Media::bitsPerComponent(frame.format());
        if (Media::hasAlphaPlane(frame.format())) {
            planes.alpha = frame.plane(3).data;
            planes.alphaBytesPerRow = frame.plane(3).stride;
        }
        // The view holds bare pointers, so the shared frame copy goes along as their owner. This
        // relies on a copied VideoFrame referring to the same pixel memory.
        return Imaging::imageFromYCbCr(planes, ycbcrEncoding(frame.color, frame.height()),
                                       imagingColorSpace(frame.color), std::make_shared<Media::VideoFrame>(frame));
    }
    const Imaging::ConstPixelBufferView source = pixelView(frame);
    if (!source.data || source.width <= 0 || source.height <= 0) return {};
    // Frames never change once handed on: the image reads the frame's memory and keeps it alive.
    return Imaging::imageOverPixels(source, imagingColorSpace(frame.color), std::make_shared<Media::VideoFrame>(frame));
}

Imaging::PixelBufferView mutablePixelView(Media::VideoFrame& frame) {
    const auto format = imagingPixelFormat(frame.format());
    if (!format || frame.isEmpty()) return {};
    // Marking the frame converts no pixels. It makes a later pixelView report as premultiplied
    // what is written through this view.
    frame.premultipliedAlpha = true;
    return {frame.mutableData(0),  frame.width(), frame.height(),
            frame.plane(0).stride, *format,       Imaging::AlphaMode::premultiplied};
}

}  // namespace RenderEngine
