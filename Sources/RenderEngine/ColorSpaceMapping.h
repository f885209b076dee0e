#pragma once
// Colour-space mapping between the media layer's frames and the imaging layer: which imaging colour
// space a frame's numbers are in (from its colour description), and how a frame's memory is seen as a
// pixel buffer.
//
// SDR frames are read and written as sRGB whatever their tagged curve (BT.709 or sRGB), so that a frame
// that goes through the compositor untouched comes out with the numbers it went in with.

#include <optional>

#include "Platform/Imaging/ColorSpace.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Imaging/PixelBuffer.h"
#include "Platform/Imaging/YCbCr.h"
#include "Platform/Media/ColorDescription.h"
#include "Platform/Media/VideoFrame.h"

namespace RenderEngine {

/// The imaging space of RGB numbers tagged with `description`.
Platform::Imaging::ColorSpace imagingColorSpace(const Platform::Media::ColorDescription& description);

/// The imaging layout of an RGB media frame format; nothing for Y'CbCr formats.
std::optional<Platform::Imaging::PixelFormat> imagingPixelFormat(Platform::Media::PixelFormat format);
/// The media frame format of an imaging layout; nothing for layouts frames do not use.
std::optional<Platform::Media::PixelFormat> mediaPixelFormat(Platform::Imaging::PixelFormat format);

/// The pixels of an RGB frame, read-only, straight or premultiplied as the frame says; the view's data is null for a
/// frame of another layout.
Platform::Imaging::ConstPixelBufferView pixelView(const Platform::Media::VideoFrame& frame);
/// The Y'CbCr encoding of a frame's numbers: its matrix (untagged: by picture height) and range (untagged:
/// limited).
Platform::Imaging::YCbCrEncoding ycbcrEncoding(const Platform::Media::ColorDescription& description, int height);
/// True for the layouts `imageOfFrame` reads: RGB frames and planar Y'CbCr of any depth.
bool isComposable(const Platform::Media::VideoFrame& frame);
/// A frame as an image in its colour space; the empty image for other layouts. The frame's memory is read in
/// place (the image keeps it alive), Y'CbCr converted span by span as the image is rendered (deeper than 8 bits
/// straight to the working values, without an 8-bit step; RGB of 16-bit words likewise). Straight alpha (RGB frames
/// that say so, Y'CbCr alpha planes at their own depth) is premultiplied here, once, in linear light.
Platform::Imaging::Image imageOfFrame(const Platform::Media::VideoFrame& frame);
/// The writable pixels of a frame just made by `VideoFrame::allocate`, premultiplied (the frame is marked so).
Platform::Imaging::PixelBufferView mutablePixelView(Platform::Media::VideoFrame& frame);

}  // namespace RenderEngine
