/*
 * Translates pixel formats and colour tags between FFmpeg's enumerations and the layer's own. On
 * the way in, several FFmpeg values can fold into one of ours and unlisted ones fall back or stay
 * at their defaults; on the way out, each of our values gives one FFmpeg value. A round trip can
 * therefore change a tag. The functions keep no state and can be called in any order.
 */
#include "Platform/Media/Internal/FormatMapping.h"

namespace Platform::Media::Internal {

// The YUVJ formats have the same memory layout as their plain counterparts and differ only in
// implying full range. Stripping the alias loses that fact, so colorDescription needs the original
// format.
AVPixelFormat withoutFullRangeAlias(AVPixelFormat format) {
    switch (format) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P:
        return AV_PIX_FMT_YUV411P;
    default:
        return format;
    }
}

// Gives nullopt for a layout with no direct counterpart; decodedPixelFormat then picks one to
// convert to.
std::optional<PixelFormat> pixelFormatFromFFmpeg(AVPixelFormat format) {
    switch (withoutFullRangeAlias(format)) {
    case AV_PIX_FMT_YUV420P:
        return PixelFormat::yuv420p;
    case AV_PIX_FMT_YUV422P:
        return PixelFormat::yuv422p;
    case AV_PIX_FMT_YUV444P:
        return PixelFormat::yuv444p;
    case AV_PIX_FMT_YUV420P10LE:
        return PixelFormat::yuv420p10;
    case AV_PIX_FMT_YUV422P10LE:
        return PixelFormat::yuv422p10;
    case AV_PIX_FMT_YUV444P10LE:
        return PixelFormat::yuv444p10;
    case AV_PIX_FMT_YUV444P12LE:
        return PixelFormat::yuv444p12;
    case AV_PIX_FMT_YUVA444P10LE:
        return PixelFormat::yuva444p10;
    case AV_PIX_FMT_YUVA444P12LE:
        return PixelFormat::yuva444p12;
    case AV_PIX_FMT_YUVA444P16LE:
        return PixelFormat::yuva444p16;
    case AV_PIX_FMT_YUVA420P:
        return PixelFormat::yuva420p;
    case AV_PIX_FMT_NV12:
        return PixelFormat::nv12;
    case AV_PIX_FMT_RGBA:
        return PixelFormat::rgba8;
    case AV_PIX_FMT_BGRA:
        return PixelFormat::bgra8;
    case AV_PIX_FMT_RGBA64LE:
        return PixelFormat::rgba64;
    default:
        return std::nullopt;
    }
}

// Picks the format a decoded picture ends up in: its own layout where we have it, otherwise RGBA.
// Planar 10-bit RGB (GBRP10) becomes rgba64, while RGB24 becomes rgba8.
PixelFormat decodedPixelFormat(AVPixelFormat format) {
    if (const std::optional<PixelFormat> ours = pixelFormatFromFFmpeg(format)) return *ours;
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
    // Only RGB deeper than 8 bits gets the 16-bit fallback; an unlisted YUV or grey format, or one
    // without a descriptor, takes rgba8.
    const bool deepRgb = descriptor && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components >= 3 &&
                         descriptor->comp[0].depth > 8;
    return deepRgb ? PixelFormat::rgba64 : PixelFormat::rgba8;
}

// The reverse of pixelFormatFromFFmpeg for every format except rgbaHalf, so a format added to one
// switch belongs in the other. Callers must be ready for AV_PIX_FMT_NONE. The deep formats name
// the little-endian variant, fixing the byte order whatever the host.
AVPixelFormat ffmpegPixelFormat(PixelFormat format) {
    switch (format) {
    case PixelFormat::yuv420p:
        return AV_PIX_FMT_YUV420P;
    case PixelFormat::yuv422p:
        return AV_PIX_FMT_YUV422P;
    case PixelFormat::yuv444p:
        return AV_PIX_FMT_YUV444P;
    case PixelFormat::yuv420p10:
        return AV_PIX_FMT_YUV420P10LE;
    case PixelFormat::yuv422p10:
        return AV_PIX_FMT_YUV422P10LE;
    case PixelFormat::yuv444p10:
        return AV_PIX_FMT_YUV444P10LE;
    case PixelFormat::yuv444p12:
        return AV_PIX_FMT_YUV444P12LE;
    case PixelFormat::yuva444p10:
        return AV_PIX_FMT_YUVA444P10LE;
    case PixelFormat::yuva444p12:
        return AV_PIX_FMT_YUVA444P12LE;
    case PixelFormat::yuva444p16:
        return AV_PIX_FMT_YUVA444P16LE;
    case PixelFormat::yuva420p:
        return AV_PIX_FMT_YUVA420P;
    case PixelFormat::nv12:
        return AV_PIX_FMT_NV12;
    case PixelFormat::rgba8:
        return AV_PIX_FMT_RGBA;
    case PixelFormat::bgra8:
        return AV_PIX_FMT_BGRA;
    case PixelFormat::rgba64:
        return AV_PIX_FMT_RGBA64LE;
    case PixelFormat::rgbaHalf:
        return AV_PIX_FMT_NONE;  // FFmpeg 5.1 has no half-float layout; see HalfFloatPicture
    }
    return AV_PIX_FMT_NONE;
}

ColorDescription colorDescription(AVColorSpace space, AVColorRange range, AVColorPrimaries primaries,
                                  AVColorTransferCharacteristic transfer, AVPixelFormat format) {
    // Tags not recognised below, including unspecified ones, leave the field as ColorDescription
    // initialises it.
    ColorDescription color;
    switch (space) {
    case AVCOL_SPC_BT709:
        color.matrix = YCbCrMatrix::bt709;
        break;
    case AVCOL_SPC_BT470BG:
    // Both tags stand for the same matrix coefficients, so nothing is lost by merging them.
    case AVCOL_SPC_SMPTE170M:
        color.matrix = YCbCrMatrix::bt601;
        break;
    case AVCOL_SPC_BT2020_NCL:
    // Constant-luminance BT.2020 is folded into the non-constant kind, and ffmpegColorSpace writes
    // it back as NCL.
    case AVCOL_SPC_BT2020_CL:
        color.matrix = YCbCrMatrix::bt2020;
        break;
    default:
        break;
    }
    // A YUVJ format counts as full range whatever the tag says: YUVJ420P tagged AVCOL_RANGE_MPEG
    // still gives full.
    if (range == AVCOL_RANGE_JPEG || withoutFullRangeAlias(format) != format) color.range = ColorRange::full;
    else if (range == AVCOL_RANGE_MPEG) color.range = ColorRange::limited;
    switch (primaries) {
    case AVCOL_PRI_BT709:
        color.primaries = ColorPrimaries::bt709;
        break;
    case AVCOL_PRI_BT470BG:
    // The 625-line and 525-line primaries differ slightly but share one value here;
    // ffmpegPrimaries returns SMPTE170M for both.
    case AVCOL_PRI_SMPTE170M:
        color.primaries = ColorPrimaries::bt601;
        break;
    case AVCOL_PRI_BT2020:
        color.primaries = ColorPrimaries::bt2020;
        break;
    case AVCOL_PRI_SMPTE432:
        color.primaries = ColorPrimaries::p3;
        break;
    default:
        break;
    }
    switch (transfer) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    // These three standards define the same curve, up to precision, so they share a value and are
    // written back as BT709.
    case AVCOL_TRC_BT2020_10:
        color.transfer = TransferFunction::bt709;
        break;
    case AVCOL_TRC_IEC61966_2_1:
        color.transfer = TransferFunction::srgb;
        break;
    case AVCOL_TRC_LINEAR:
        color.transfer = TransferFunction::linear;
        break;
    case AVCOL_TRC_SMPTE2084:
        color.transfer = TransferFunction::pq;
        break;
    case AVCOL_TRC_ARIB_STD_B67:
        color.transfer = TransferFunction::hlg;
        break;
    default:
        break;
    }
    return color;
}

// Picks the coefficient set for swscale, which needs a concrete matrix: an unspecified one is
// treated as BT.601.
int scaleColorspace(YCbCrMatrix matrix) {
    switch (matrix) {
    case YCbCrMatrix::bt709:
        return SWS_CS_ITU709;
    case YCbCrMatrix::bt2020:
        return SWS_CS_BT2020;
    case YCbCrMatrix::bt601:
    case YCbCrMatrix::unspecified:
        return SWS_CS_ITU601;
    }
    return SWS_CS_ITU601;
}

// Unlike scaleColorspace, this keeps unspecified as it is, so a file is not labelled with a matrix
// nobody stated.
AVColorSpace ffmpegColorSpace(YCbCrMatrix matrix) {
    switch (matrix) {
    case YCbCrMatrix::bt601:
        return AVCOL_SPC_SMPTE170M;
    case YCbCrMatrix::bt709:
        return AVCOL_SPC_BT709;
    case YCbCrMatrix::bt2020:
        return AVCOL_SPC_BT2020_NCL;
    case YCbCrMatrix::unspecified:
        return AVCOL_SPC_UNSPECIFIED;
    }
    return AVCOL_SPC_UNSPECIFIED;
}

// Used for labelling the output; p3 maps to SMPTE432, the D65 variant of P3.
AVColorPrimaries ffmpegPrimaries(ColorPrimaries primaries) {
    switch (primaries) {
    case ColorPrimaries::bt601:
        return AVCOL_PRI_SMPTE170M;
    case ColorPrimaries::bt709:
        return AVCOL_PRI_BT709;
    case ColorPrimaries::bt2020:
        return AVCOL_PRI_BT2020;
    case ColorPrimaries::p3:
        return AVCOL_PRI_SMPTE432;
    case ColorPrimaries::unspecified:
        return AVCOL_PRI_UNSPECIFIED;
    }
    return AVCOL_PRI_UNSPECIFIED;
}

// Gives one tag per curve, so a source tagged SMPTE170M or BT2020_10 comes out as BT709.
AVColorTransferCharacteristic ffmpegTransfer(TransferFunction transfer) {
    switch (transfer) {
    case TransferFunction::bt709:
        return AVCOL_TRC_BT709;
    case TransferFunction::srgb:
        return AVCOL_TRC_IEC61966_2_1;
    case TransferFunction::linear:
        return AVCOL_TRC_LINEAR;
    case TransferFunction::pq:
        return AVCOL_TRC_SMPTE2084;
    case TransferFunction::hlg:
        return AVCOL_TRC_ARIB_STD_B67;
    case TransferFunction::unspecified:
        return AVCOL_TRC_UNSPECIFIED;
    }
    return AVCOL_TRC_UNSPECIFIED;
}

}  // namespace Platform::Media::Internal
