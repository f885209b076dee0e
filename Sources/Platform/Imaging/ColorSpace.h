#pragma once
// Platform::Imaging::ColorSpace: how the numbers of a pixel buffer encode colour (primaries and curve). Not
// CoreMediaPlus::ColorSpace, the label a stream's VideoParams carry: nothing converts one into the other; a frame's
// imaging space comes from its Platform::Media::ColorDescription (RenderEngine/ColorSpaceMapping.h).
//
// The colour spaces pixels are read from and rendered to, and the working space that filters see.
//
// Working space: linear light with BT.709/sRGB primaries and a D65 white, float RGBA with premultiplied
// alpha, values not limited to [0, 1]. 1.0 is SDR reference white.
//
// Buffer spaces:
// - `sRGB`: sRGB primaries and the sRGB transfer curve (IEC 61966-2-1), extended to negative values and
//   values above 1 by odd symmetry and by continuing the curve.
// - `itur709`: BT.709 primaries and the BT.709 transfer curve (inverse of the BT.709 OETF), extended
//   the same way.
// - `extendedLinearSRGB`: the working space itself (no transfer curve).
// - `displayP3`, `extendedLinearDisplayP3`: Display P3 primaries with the sRGB curve, or linear.
// - `itur2020`: BT.2020 primaries with the BT.709 curve.
// - `itur2100PQ`: BT.2020 primaries with the SMPTE ST 2084 curve; working 1.0 is 203 cd/m² (the BT.2408
//   reference white), so signal 1.0 is 10000 cd/m².
// - `itur2100HLG`: BT.2020 primaries with the BT.2100 HLG OETF (scene light; no OOTF); working 1.0 is
//   the BT.2408 reference white, signal 0.75.
// - `unmanaged`: numbers are copied without any conversion (mattes and masks, R8 data).
//
// Buffers with colour and alpha store the transfer curve applied to the straight colour, then
// premultiplied (or not, per the buffer's alpha mode).

#include <string_view>
#include <optional>

namespace Platform::Imaging {

enum class ColorSpace {
    sRGB,
    itur709,
    extendedLinearSRGB,
    displayP3,
    extendedLinearDisplayP3,
    itur2020,
    itur2100PQ,
    itur2100HLG,
    unmanaged,
};

/// The names used as filter inputs ("inputColorSpace") and in logs: the case names above.
std::string_view colorSpaceName(ColorSpace space);
std::optional<ColorSpace> colorSpaceNamed(std::string_view name);

/// Transfer curves of the buffer spaces, one component at a time (double precision reference forms).
namespace Transfer {
double srgbToLinear(double v);
double linearToSrgb(double v);
double bt709ToLinear(double v);
double linearToBt709(double v);
/// PQ signal (0…1) to absolute light in cd/m² (0…10000), and back.
double pqToNits(double signal);
double nitsToPq(double nits);
/// HLG signal to relative scene light (0…1), and back.
double hlgToScene(double signal);
double sceneToHlg(double scene);
}  // namespace Transfer

}  // namespace Platform::Imaging
