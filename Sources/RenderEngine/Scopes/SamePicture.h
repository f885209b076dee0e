#pragma once
// Whether two video frames hold the same picture, so that the scopes of the one already analysed stand for
// the other: same format, size and colour description, and the same bytes in every row of every plane.
// Frames are never written once shared, so two frames over the very same pixels (the player handing out a
// frame it kept, a copy of the frame object) are alike at no cost while the caller holds one of them; other
// frames are compared row by row, which stops at the first differing row.
#include "Platform/Media/VideoFrame.h"

namespace RenderEngine {

bool samePicture(const Platform::Media::VideoFrame& a, const Platform::Media::VideoFrame& b);

}  // namespace RenderEngine
