#pragma once
// How a picture's numbers map to colours: the Y'CbCr matrix, the code range, the primaries and the
// transfer function, as the stream tags them. Colour conversion uses the matrix and the range; the
// primaries and the transfer function are carried for colour management.

namespace Platform::Media {

enum class YCbCrMatrix { unspecified, bt601, bt709, bt2020 };
enum class ColorRange { unspecified, limited, full };
enum class ColorPrimaries { unspecified, bt601, bt709, bt2020, p3 };
enum class TransferFunction { unspecified, bt709, srgb, linear, pq, hlg };

struct ColorDescription {
    YCbCrMatrix matrix = YCbCrMatrix::unspecified;
    ColorRange range = ColorRange::unspecified;
    ColorPrimaries primaries = ColorPrimaries::unspecified;
    TransferFunction transfer = TransferFunction::unspecified;

    friend bool operator==(const ColorDescription&, const ColorDescription&) = default;
};

/// The matrix a picture of this height is taken to use when its stream does not say: BT.709 from
/// 720 lines up, BT.601 below.
inline YCbCrMatrix effectiveMatrix(YCbCrMatrix tagged, int height) {
    if (tagged != YCbCrMatrix::unspecified) return tagged;
    return height >= 720 ? YCbCrMatrix::bt709 : YCbCrMatrix::bt601;
}

}  // namespace Platform::Media
