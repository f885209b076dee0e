// Saving and loading a project of 10,000 clips, next to nlohmann-json doing the generic part of the same work
// on the same bytes in the same run: parsing the file into a JSON tree, printing a tree back with the same
// indentation, and both in a row. Those are floors: our reader and writer do that work too (they sit on
// nlohmann-json), plus building the records from the tree or the tree from the records, exact integer, UUID and
// date checks, and the non-finite refusal.
//
// The file manager rows add the file itself: reading it, and the atomic replacement (temporary file, fsync,
// rename, folder fsync), which usually costs more than the encoding.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Platform/Core/AtomicFile.h"
#include "ProjectModel/ProjectFileFormat.h"
#include "ProjectModel/ProjectFileManager.h"

using namespace ProjectModel;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

namespace {

constexpr int clipCount = 10'000;
constexpr int trackCount = 10;
constexpr int assetCount = 500;

/// 10 tracks of abutting clips on a 1/24 grid, every fourth clip with a colour effect animated by three
/// keyframes, every tenth with a speed ramp; 100 markers; 500 bin items in a few folders.
Project makeProject() {
    std::vector<BinItemData> items;
    const auto importDate = std::chrono::system_clock::now();
    for (int i = 0; i < assetCount; ++i) {
        items.emplace_back(
            Uuid::random(), "shot-" + std::to_string(i) + ".mov", "Media/shot-" + std::to_string(i) + ".mov",
            "/footage/day1/shot-" + std::to_string(i) + ".mov", "Proxies/shot-" + std::to_string(i) + ".mov",
            Rational(600 + i, 24),
            CoreMediaPlus::VideoParams(3840, 2160, CoreMediaPlus::VideoParams::PixelFormat::yuv420BiPlanar10,
                                       CoreMediaPlus::ColorSpace::rec709),
            CoreMediaPlus::AudioParams(48000, 2, 24), importDate);
    }
    std::vector<TrackData> tracks;
    for (int t = 0; t < trackCount; ++t) {
        std::vector<ClipData> clips;
        std::int64_t start = 0;
        for (int i = t; i < clipCount; i += trackCount) {
            const std::int64_t length = 24 + (i * 37) % 200;
            std::vector<EffectData> effects;
            if (i % 4 == 0) {
                effects.emplace_back(
                    Uuid::random(), "colorControls", "Colour", true,
                    EffectData::Parameters{{"saturation", ParameterValue::ofFloat(1.2)},
                                           {"tint", ParameterValue::ofColor(1.0, 0.9, 0.8, 1.0)}},
                    EffectData::Keyframes{{"saturation",
                                           {KeyframeData(Rational(0, 1), ParameterValue::ofFloat(1.0),
                                                         KeyframeData::InterpolationType::linear),
                                            KeyframeData(Rational(12, 24), ParameterValue::ofFloat(1.5),
                                                         KeyframeData::InterpolationType::bezier),
                                            KeyframeData(Rational(length, 24), ParameterValue::ofFloat(1.0),
                                                         KeyframeData::InterpolationType::hold)}}});
            }
            std::optional<CoreMediaPlus::TimeRemapCurve> ramp;
            if (i % 10 == 0)
                ramp = CoreMediaPlus::TimeRemapCurve::constantSpeed(1.5, static_cast<double>(length) / 24.0);
            clips.emplace_back(Uuid::random(), items[static_cast<std::size_t>(i % assetCount)].id, Rational(start, 24),
                               Rational(i % 48, 24), Rational(i % 48 + length, 24), Rational(1, 1), true,
                               std::move(effects), 0.9, 1.0, Vector2{0.0, 0.0}, Vector2{1.0, 1.0}, 0.0, ramp);
            start += length;
        }
        tracks.emplace_back(Uuid::random(), "Track " + std::to_string(t + 1),
                            t < trackCount / 2 ? CoreMediaPlus::TrackType::video : CoreMediaPlus::TrackType::audio,
                            std::move(clips), false, false);
    }
    std::vector<Marker> markers;
    for (int i = 0; i < 100; ++i)
        markers.emplace_back(Uuid::random(), "Marker " + std::to_string(i), Rational(i * 240, 24),
                             static_cast<Marker::MarkerColor>(i % 7), i % 3 == 0 ? "Check this" : "");

    std::vector<BinItemData> rootItems(items.begin(), items.begin() + 100);
    std::vector<MediaBinModel> folders;
    for (int f = 0; f < 4; ++f)
        folders.emplace_back("Day " + std::to_string(f + 1),
                             std::vector<BinItemData>(items.begin() + 100 + f * 100, items.begin() + 200 + f * 100),
                             std::vector<MediaBinModel>{});
    Project project = Project::makeNew("Benchmark", std::chrono::system_clock::now());
    project.sequences.emplace_back(Uuid::random(), "Main", std::move(tracks), std::move(markers));
    project.bin = MediaBinModel("Media", std::move(rootItems), std::move(folders));
    return project;
}

const Project& project() {
    static const Project value = makeProject();
    return value;
}

const std::string& projectBytes() {
    static const std::string bytes = ProjectFileFormat::encode(project());
    return bytes;
}

/// A scratch project folder, removed with its contents when the process ends.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-project-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
    return folder.path();
}

void setBytes(benchmark::State& state) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * projectBytes().size()));
    state.counters["fileMB"] = static_cast<double>(projectBytes().size()) / 1e6;
}

void encode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProjectFileFormat::encode(project()));
    setBytes(state);
}

void decode(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProjectFileFormat::decode(projectBytes()));
    setBytes(state);
}

void save(benchmark::State& state) {
    const ProjectFileManager manager;
    for (auto _ : state) manager.save(project(), scratchFolder());
    setBytes(state);
}

void load(benchmark::State& state) {
    const ProjectFileManager manager;
    manager.save(project(), scratchFolder());
    for (auto _ : state) benchmark::DoNotOptimize(manager.load(scratchFolder()));
    setBytes(state);
}

void peerParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(projectBytes()));
    setBytes(state);
}

void peerDump(benchmark::State& state) {
    const nlohmann::json tree = nlohmann::json::parse(projectBytes());
    for (auto _ : state) benchmark::DoNotOptimize(tree.dump(2));
    setBytes(state);
}

void roundTrip(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ProjectFileFormat::encode(ProjectFileFormat::decode(projectBytes())));
    setBytes(state);
}

void peerRoundTrip(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(projectBytes()).dump(2));
    setBytes(state);
}

void atomicWriteOnly(benchmark::State& state) {
    const auto target = scratchFolder() / "bytes-only.json";
    for (auto _ : state) Platform::Core::AtomicFile::write(target, projectBytes());
    setBytes(state);
}

}  // namespace

// A warm-up lets the allocator settle (glibc raises its mmap threshold after the first large frees), so each
// row measures the steady state whatever ran before it in the process.
#define PROJECT_BENCHMARK(function, name) \
    BENCHMARK(function)->Name(name)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)

PROJECT_BENCHMARK(encode, "Encode/ProjectFileFormat");
PROJECT_BENCHMARK(peerDump, "Encode/NlohmannDumpFloor");
PROJECT_BENCHMARK(decode, "Decode/ProjectFileFormat");
PROJECT_BENCHMARK(peerParse, "Decode/NlohmannParseFloor");
PROJECT_BENCHMARK(roundTrip, "RoundTrip/ProjectFileFormat");
PROJECT_BENCHMARK(peerRoundTrip, "RoundTrip/NlohmannParseDumpFloor");
PROJECT_BENCHMARK(save, "Save/ProjectFileManager")->UseRealTime();
PROJECT_BENCHMARK(atomicWriteOnly, "Save/AtomicWriteOfSameBytes")->UseRealTime();
PROJECT_BENCHMARK(load, "Load/ProjectFileManager");
