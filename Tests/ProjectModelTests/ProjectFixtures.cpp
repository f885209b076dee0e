/*
 * Supplies the test data: golden files found through an environment variable or the source path,
 * strict parsers that turn bad id or date text into an exception, and projects assembled from
 * constants. In the sample builder the ids come from a seed, a kind number and an index, and the
 * dates are fixed, so its output is repeatable. The single-clip helper draws random ids instead
 * and is not.
 */
#include "ProjectFixtures.h"

#include "Support/TempDir.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace ProjectModelTests {

using namespace ProjectModel;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

std::filesystem::path goldenDir() {
    // CTest sets the source folder; run by hand, the folder this file was compiled from serves.
    if (const char* source = std::getenv("ORVANTA_SOURCE_DIR"))
        return std::filesystem::path(source) / "Tests" / "ProjectModelTests" / "golden";
    return std::filesystem::path(__FILE__).parent_path() / "golden";
}

std::string readGolden(std::string_view name) { return TestSupport::readFile(goldenDir() / std::string(name)); }

Uuid uuid(std::string_view text) {
    if (auto id = Uuid::parse(text)) return *id;
    throw std::invalid_argument("not a UUID: " + std::string(text));
}

Platform::Core::Dates::TimePoint date(std::string_view text) {
    if (auto time = Platform::Core::Dates::parseIso8601(text)) return *time;
    throw std::invalid_argument("not a date: " + std::string(text));
}

ClipData plainClip(Rational startTime, Rational sourceIn, Rational sourceOut, Rational speed) {
    return ClipData(Uuid::random(), Uuid::random(), startTime, sourceIn, sourceOut, speed, true, {}, 1.0, 1.0,
                    {0.0, 0.0}, {1.0, 1.0}, 0.0);
}

namespace {

// Deterministic ids: the seed in the first group, a running number in the last.
Uuid seededId(int seed, int kind, long index) {
    // Holds the 36 characters of a UUID and the terminator. Seed 1, kind 3, index 2 gives
    // 00000001-0003-4000-8000-000000000002. The widths are minimums, so a kind above 0xFFFF would
    // lengthen the text and snprintf would cut off its end.
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-4000-8000-%012lX", static_cast<unsigned>(seed),
                  static_cast<unsigned>(kind), static_cast<unsigned long>(index));
    return uuid(text);
}

}  // namespace

Project sampleProject(std::string name, int clipCount, int seed) {
    // The clips and the bin item share this id, so each clip's source can be found in the bin.
    const Uuid assetID = seededId(seed, 1, 0);
    std::vector<ClipData> clips;
    clips.reserve(static_cast<std::size_t>(clipCount));
    for (int i = 0; i < clipCount; ++i) {
        EffectData effect(
            seededId(seed, 2, i), "gaussianBlur", "Blur", true, {{"radius", ParameterValue::ofFloat(2.5)}},
            {{"radius",
              {KeyframeData(Rational(0, 1), ParameterValue::ofFloat(0.0), KeyframeData::InterpolationType::linear),
               KeyframeData(Rational(1, 1), ParameterValue::ofFloat(5.0), KeyframeData::InterpolationType::bezier)}}});
        // Clip i starts at 2i and plays source 0 to 2 at speed 1, so three clips start at 0, 2 and
        // 4 with no gap. Kind 3 keeps clip ids apart from the effect ids of kind 2 with the same
        // index.
        clips.emplace_back(seededId(seed, 3, i), assetID, Rational(2 * i, 1), Rational(0, 1), Rational(2, 1),
                           Rational(1, 1), true, std::vector<EffectData>{effect}, 1.0, 0.75, Vector2{10.0, -5.0},
                           Vector2{1.0, 1.0}, 0.0);
    }
    TrackData track(seededId(seed, 4, 0), "V1", CoreMediaPlus::TrackType::video, std::move(clips), false, false);
    Marker marker(seededId(seed, 5, 0), "Start", Rational(0, 1), Marker::MarkerColor::green, "");
    Sequence sequence(seededId(seed, 6, 0), "Main", {std::move(track)}, {marker});
    BinItemData item(assetID, "clip.mov", "Media/clip.mov", "/footage/clip.mov", date("2025-01-02T03:04:05Z"));
    return Project(Project::currentVersion, seededId(seed, 7, 0), std::move(name), date("2025-01-02T03:04:05Z"),
                   date("2025-01-02T04:00:00Z"), ProjectSettings::defaultHD(), {std::move(sequence)},
                   MediaBinModel("Media", {item}, {}), ProjectMetadata("", "", {}, {}));
}

}  // namespace ProjectModelTests
