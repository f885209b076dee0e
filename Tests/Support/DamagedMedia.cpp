/*
 * Makes a shortened movie by remuxing the source into a temporary copy, listing that copy's
 * packets with ffprobe and keeping only the bytes up to a packet's end. Packet positions and the
 * bytes that are cut must come from the same remuxed copy, since remuxing moves the packets. A
 * failing tool, or a cut that would keep or lose no packet, throws before the output is written.
 */
#include "DamagedMedia.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Subprocess.h"
#include "TempDir.h"

namespace TestSupport {
namespace {

struct Packet {
    int stream = -1;
    long long position = -1;
    long long size = -1;
};

ProcessResult runChecked(const std::vector<std::string>& argv) {
    ProcessResult result = runProcess(argv);
    if (result.exitCode != 0) throw std::runtime_error(argv.front() + " failed: " + result.output);
    return result;
}

// Every packet of `movie` with its place in the file, as ffprobe reads them.
std::vector<Packet> packetsOf(const std::filesystem::path& movie) {
    // Without section wrappers the output is plain key=value lines, so a new packet shows only by
    // its stream_index line, which ffprobe prints before pos and size.
    const ProcessResult probe = runChecked({"ffprobe", "-v", "error", "-show_entries", "packet=stream_index,pos,size",
                                            "-of", "default=noprint_wrappers=1", movie.string()});
    std::vector<Packet> packets;
    std::istringstream lines(probe.output);
    for (std::string line; std::getline(lines, line);) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
        if (key == "stream_index") packets.push_back({std::stoi(value)});
        else if (key == "pos" && !packets.empty()) packets.back().position = std::stoll(value);
        else if (key == "size" && !packets.empty()) packets.back().size = std::stoll(value);
    }
    return packets;
}

}  // namespace

PacketCut cutAtPacketBoundary(const std::filesystem::path& source, const std::filesystem::path& output,
                              double fraction) {
    // With the index at the front, cutting the file's end leaves the index whole.
    const std::filesystem::path front =
        output.parent_path() / (output.stem().string() + "-whole" + output.extension().string());
    // Mapping 0 keeps all streams, where ffmpeg would otherwise pick one per type, and copying
    // leaves the packets' data unencoded anew.
    runChecked({"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-i", source.string(), "-map", "0",
                "-c", "copy", "-movflags", "+faststart", front.string()});
    const std::vector<Packet> packets = packetsOf(front);
    const std::string bytes = readFile(front);
    std::filesystem::remove(front);

    const auto limit = static_cast<long long>(static_cast<double>(bytes.size()) * fraction);
    long long cut = -1;
    // Takes the furthest end within the limit, whatever order the packets are listed in. With 1000
    // bytes and a fraction of 0.5, packets ending at 480 and 520 give a cut at 480.
    for (const Packet& packet : packets)
        if (packet.position >= 0 && packet.position + packet.size <= limit)
            cut = std::max(cut, packet.position + packet.size);
    if (cut < 0) throw std::runtime_error("No whole packet of " + source.string() + " ends before the cut");
    PacketCut result{output, {}};
    // Packets do not overlap, so one that straddles the limit starts at or after the cut and
    // counts as lost.
    for (const Packet& packet : packets)
        if (packet.position >= cut) ++result.packetsLost[packet.stream];
    if (result.packetsLost.empty()) throw std::runtime_error("Cutting " + source.string() + " there loses no packet");
    writeFile(output, bytes.substr(0, static_cast<std::size_t>(cut)));
    return result;
}

}  // namespace TestSupport
