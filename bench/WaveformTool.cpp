// A command-line front end to the waveform generator, for timing it as a process next to the ffmpeg command
// line (WaveformBench and bench/waveform-vs-ffmpeg.sh run both) and for comparing its peaks with ffmpeg's.
//
//   waveform-tool FILE BUCKETS_PER_SECOND [PEAKS]
//
// Prints the number of buckets and the largest peak of each channel; with PEAKS, also writes every bucket's
// minimum, maximum and RMS as little-endian 32-bit floats, channel after channel.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "AudioEngine/WaveformGenerator.h"

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s FILE BUCKETS_PER_SECOND [PEAKS]\n", argv[0]);
        return 2;
    }
    try {
        const AudioEngine::WaveformGenerator generator;
        const auto data = generator.generateWaveform(argv[1], std::atoi(argv[2]));
        for (const auto& row : data.samples) {
            float peak = 0;
            for (const auto& bucket : row) peak = std::max({peak, bucket.maxValue, -bucket.minValue});
            std::printf("%zu buckets, peak %.6f\n", row.size(), static_cast<double>(peak));
        }
        if (argc == 4) {
            std::ofstream out(argv[3], std::ios::binary);
            for (const auto& row : data.samples)
                out.write(reinterpret_cast<const char*>(row.data()),
                          static_cast<std::streamsize>(row.size() * sizeof(row[0])));
            if (!out) throw std::runtime_error("Cannot write the peaks");
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
