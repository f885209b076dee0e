#pragma once
// Movies cut short the way a file copy that stopped early leaves them, for tests of damage checks.
//
// A cut inside a packet leaves half a packet that the decoder refuses, which any reader notices. A cut between
// two packets does not: every packet left reads and decodes, and the file simply ends early. Only the index,
// which still lists every packet the whole movie had, tells the damage apart from a shorter movie.

#include <filesystem>
#include <map>

namespace TestSupport {

struct PacketCut {
    std::filesystem::path movie;
    std::map<int, int> packetsLost;  ///< by stream index: how many of the stream's packets the cut took away
};

/// Writes `output`: `source` with its index moved to the front (MP4 or QuickTime), cut at the end of the last
/// whole packet that ends at or before `fraction` of the file. The index still lists every packet. Throws
/// std::runtime_error when ffmpeg or ffprobe fails or when no packet would be lost.
PacketCut cutAtPacketBoundary(const std::filesystem::path& source, const std::filesystem::path& output,
                              double fraction = 0.5);

}  // namespace TestSupport
