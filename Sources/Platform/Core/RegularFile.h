#pragma once
// Reading a whole file that must be a regular file: folders, devices, pipes and sockets are refused
// without reading from them (a pipe would block, a device could be endless). Symbolic links to regular
// files are followed.

#include "Platform/Core/FileError.h"

#include <cstddef>
#include <filesystem>
#include <limits>
#include <string>

namespace Platform::Core {

/// The bytes of the regular file at `path`. Throws FileError when it is missing, not a regular file,
/// unreadable, or larger than `maxBytes`.
std::string readRegularFile(const std::filesystem::path& path,
                            std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

}  // namespace Platform::Core
