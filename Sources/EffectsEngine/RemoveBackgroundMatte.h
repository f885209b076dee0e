#pragma once
// The image steps that turn a subject coverage mask into a matte and a matte into the blend mask of
// "Remove Background". A matte is an opaque image whose red component is the subject coverage
// (1 = subject, 0 = background) over the frame's extent E; green and blue are 0.

#include "Platform/Imaging/Geometry.h"
#include "Platform/Imaging/Image.h"
#include "Platform/Vision/VisionFrame.h"

#include <optional>

namespace EffectsEngine::RemoveBackgroundMatte {

using Platform::Imaging::Image;
using Platform::Imaging::Rect;

/// The mask stretched over `extent` as a matte; nothing for an empty mask.
std::optional<Image> fromMask(const Platform::Vision::Mask& mask, const Rect& extent);

/// The matte rendered into an 8-bit single-channel bitmap of `extent`'s size (rounded) and placed at its
/// origin, so later steps read stored pixels instead of an ever longer chain of filters. Nothing for an
/// extent of no whole pixels.
std::optional<Image> materialised(const Image& matte, const Rect& extent);

/// Edge shift and softness: coverage becomes 4 × (m − t) + 0.5 with t = 0.5 + 0.4 × `edgeShift`, clamped
/// to 0…1, then blurred with `edgeSoftness` when it is above 0.01; cropped to `extent`.
Image shaped(const Image& matte, double edgeShift, double edgeSoftness, const Rect& extent);

/// An opaque grey picture of the matte: white where the subject is.
Image expandedToGray(const Image& matte);

/// The matte as the mask of a masked blend: an opaque grey of the coverage, cropped to `extent`.
Image blendMask(const Image& matte, const Rect& extent);

/// Gaussian blur of `image` with its edge pixels repeated outwards, cropped to `extent`.
Image blurred(const Image& image, double radius, const Rect& extent);

}  // namespace EffectsEngine::RemoveBackgroundMatte
