#pragma once
// ToneMapper: the PQ (SMPTE ST 2084) and HLG (BT.2100) transfer functions and three HDR-to-SDR
// tone-mapping curves, one channel at a time in double precision. Stateless.

#include <array>
#include <optional>
#include <string_view>

namespace RenderEngine {

enum class ToneMappingMethod { reinhard, aces, hable };

std::string_view name(ToneMappingMethod method);
/// The case whose text value is exactly `text` ("reinhard", "aces", "hable"); nothing otherwise.
std::optional<ToneMappingMethod> toneMappingMethodNamed(std::string_view text);

namespace ToneMapper {

/// PQ signal (0…1) to linear light in nits (0…10000).
double pqToLinear(double signal);
/// Linear light in nits to PQ signal; negative light counts as 0.
double linearToPQ(double nits);
/// HLG signal to relative linear scene light (0…1).
double hlgToLinear(double signal);
/// Relative linear scene light to HLG signal; 0 for light at or below 0.
double linearToHLG(double light);

/// One channel of linear HDR light to SDR, clamped to [0, maxOutput].
double hdrToSDR(double input, ToneMappingMethod method, double maxOutput);
/// The same for each of red, green and blue separately.
std::array<double, 3> hdrToSDR(double r, double g, double b, ToneMappingMethod method, double maxOutput);

}  // namespace ToneMapper
}  // namespace RenderEngine
