/*
 * String constants in two groups: the names filters are registered and looked up under, and the
 * keys their inputs are stored under. A registering function passes a filter name to
 * FilterRegistry::add and its filter reads values from FilterInputs by key, so whoever sets a
 * value and whoever reads it meet on the same text. Both maps compare whole strings, so a
 * difference in case or a dropped "input" prefix raises no error: an unknown name gives no output
 * and an unknown key leaves the default in place. The constants are views of literals and last as
 * long as the program.
 */
#pragma once
// The filter names and input keys that this layer implements. They are data: effect definitions and
// project files store them as text, so the exact spelling matters. Each filter's behaviour, inputs and
// defaults are written down in the header of its family (ColorFilters.h, BlendFilters.h, BlurFilters.h,
// CubeFilters.h, GeneratorFilters.h, GeometryFilters.h).

#include <string_view>

namespace Platform::Imaging::FilterName {

// Colour adjustments (ColorFilters.h)
inline constexpr std::string_view colorMatrix = "CIColorMatrix";
inline constexpr std::string_view colorControls = "CIColorControls";
inline constexpr std::string_view exposureAdjust = "CIExposureAdjust";
inline constexpr std::string_view gammaAdjust = "CIGammaAdjust";
inline constexpr std::string_view hueAdjust = "CIHueAdjust";
inline constexpr std::string_view colorPolynomial = "CIColorPolynomial";
inline constexpr std::string_view colorClamp = "CIColorClamp";
inline constexpr std::string_view vibrance = "CIVibrance";
inline constexpr std::string_view temperatureAndTint = "CITemperatureAndTint";
inline constexpr std::string_view toneCurve = "CIToneCurve";

// Colour cubes (CubeFilters.h)
inline constexpr std::string_view colorCube = "CIColorCube";
inline constexpr std::string_view colorCubeWithColorSpace = "CIColorCubeWithColorSpace";

// Compositing (BlendFilters.h)
inline constexpr std::string_view sourceOverCompositing = "CISourceOverCompositing";
inline constexpr std::string_view additionCompositing = "CIAdditionCompositing";
inline constexpr std::string_view multiplyCompositing = "CIMultiplyCompositing";
inline constexpr std::string_view screenBlendMode = "CIScreenBlendMode";
inline constexpr std::string_view overlayBlendMode = "CIOverlayBlendMode";
inline constexpr std::string_view softLightBlendMode = "CISoftLightBlendMode";
inline constexpr std::string_view hardLightBlendMode = "CIHardLightBlendMode";
inline constexpr std::string_view differenceBlendMode = "CIDifferenceBlendMode";
inline constexpr std::string_view blendWithMask = "CIBlendWithMask";
inline constexpr std::string_view dissolveTransition = "CIDissolveTransition";

// Neighbourhood filters (BlurFilters.h)
inline constexpr std::string_view gaussianBlur = "CIGaussianBlur";
inline constexpr std::string_view sharpenLuminance = "CISharpenLuminance";

// Generators (GeneratorFilters.h)
inline constexpr std::string_view constantColorGenerator = "CIConstantColorGenerator";
// Needs no input image and none of its four inputs is required, so it gives an output even for an
// empty input map.
inline constexpr std::string_view linearGradient = "CILinearGradient";

// Geometry (GeometryFilters.h)
inline constexpr std::string_view affineTransform = "CIAffineTransform";
// An absent or unusable rectangle returns the image unchanged. It is not taken as an empty
// rectangle, which would leave nothing.
inline constexpr std::string_view crop = "CICrop";
inline constexpr std::string_view affineClamp = "CIAffineClamp";

}  // namespace Platform::Imaging::FilterName

namespace Platform::Imaging::InputKey {

// FilterRegistry::apply hands back the image under this key when a filter gives no output or its
// name is unknown. A filter that kept its main image under another key would lose that fallback.
inline constexpr std::string_view image = "inputImage";
inline constexpr std::string_view backgroundImage = "inputBackgroundImage";
inline constexpr std::string_view targetImage = "inputTargetImage";
inline constexpr std::string_view maskImage = "inputMaskImage";
inline constexpr std::string_view time = "inputTime";

inline constexpr std::string_view brightness = "inputBrightness";
inline constexpr std::string_view contrast = "inputContrast";
inline constexpr std::string_view saturation = "inputSaturation";
inline constexpr std::string_view ev = "inputEV";
inline constexpr std::string_view power = "inputPower";
inline constexpr std::string_view angle = "inputAngle";
inline constexpr std::string_view amount = "inputAmount";
inline constexpr std::string_view neutral = "inputNeutral";
inline constexpr std::string_view targetNeutral = "inputTargetNeutral";

inline constexpr std::string_view rVector = "inputRVector";
inline constexpr std::string_view gVector = "inputGVector";
inline constexpr std::string_view bVector = "inputBVector";
inline constexpr std::string_view aVector = "inputAVector";
inline constexpr std::string_view biasVector = "inputBiasVector";

inline constexpr std::string_view redCoefficients = "inputRedCoefficients";
inline constexpr std::string_view greenCoefficients = "inputGreenCoefficients";
inline constexpr std::string_view blueCoefficients = "inputBlueCoefficients";
inline constexpr std::string_view alphaCoefficients = "inputAlphaCoefficients";

inline constexpr std::string_view minComponents = "inputMinComponents";
inline constexpr std::string_view maxComponents = "inputMaxComponents";

// The linear gradient takes the first two components as x and y, in image space with y pointing
// up.
inline constexpr std::string_view point0 = "inputPoint0";
inline constexpr std::string_view point1 = "inputPoint1";
inline constexpr std::string_view point2 = "inputPoint2";
inline constexpr std::string_view point3 = "inputPoint3";
inline constexpr std::string_view point4 = "inputPoint4";
// Read through FilterInputs::color by the constant colour generator, so a Vector of three or more
// components works as well as a Color.
inline constexpr std::string_view color = "inputColor";
// Belongs to point0 in the linear gradient, as color1 belongs to point1. Exchanging only the
// colours or only the points reverses the ramp.
inline constexpr std::string_view color0 = "inputColor0";
inline constexpr std::string_view color1 = "inputColor1";

inline constexpr std::string_view cubeDimension = "inputCubeDimension";
inline constexpr std::string_view cubeData = "inputCubeData";
inline constexpr std::string_view colorSpace = "inputColorSpace";

inline constexpr std::string_view radius = "inputRadius";
inline constexpr std::string_view sharpness = "inputSharpness";

// Must hold an AffineTransform. Six numbers in another kind of value are not converted, and the
// geometry filters then use the identity.
inline constexpr std::string_view transform = "inputTransform";
// A Vector in the order x, y, width, height, not two corners: (10, 20, 30, 40) keeps x from 10 to
// 40 and y from 20 to 60.
inline constexpr std::string_view rectangle = "inputRectangle";

}  // namespace Platform::Imaging::InputKey
