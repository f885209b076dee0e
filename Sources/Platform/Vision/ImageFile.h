#pragma once
// Reading a still picture (PNG, JPEG, WebP, TIFF, BMP …) from a local file into 8-bit RGBA.
//
// The path must name a local regular file (folders, devices, pipes and sockets are refused without
// reading from them); the orientation recorded in the file (EXIF) is applied. Pictures are read as
// opaque colour: an alpha channel in the file is dropped. Any failure — missing, unreadable, not a
// picture, larger than the limits — gives nothing.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace Platform::Vision {

/// An owned 8-bit RGBA picture: sRGB-encoded colour, straight alpha, row 0 at the top, rows packed.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width × height × 4
};

std::optional<RgbaImage> readImageFile(const std::filesystem::path& path);

}  // namespace Platform::Vision
