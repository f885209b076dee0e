// Reading the largest shared EDL and FCPXML files: our readers (the whole import, to the document and
// the project records) next to Python reading the same bytes in the same run — xml.etree for FCPXML,
// a minimal CMX 3600 reader (bench/interchange_peer.py) for EDL. The peer's figure is its CPU time per
// parse, with the interpreter's start-up measured separately and taken off.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchProcess.h"
#include "CoreMediaPlus/Rational.h"
#include "InterchangeKit/EDLImporter.h"
#include "InterchangeKit/FCPXMLImporter.h"
#include "Platform/Core/RegularFile.h"

namespace {

namespace fs = std::filesystem;

const char* const largestEDL = "edl/pycmx_ToD_R4_LOCK3.1_030618_Video.edl";
const char* const largestFCPXML = "fcpxml/pipelineneo_CaptionSample.fcpxml";

fs::path testData() {
    if (const char* folder = std::getenv("ORVANTA_TESTDATA_DIR"); folder && *folder) return folder;
    return fs::path(ORVANTA_SOURCE_DIR).parent_path() / "shared" / "testdata";
}

bool loadFile(benchmark::State& state, const char* relative, std::string& bytes) {
    const fs::path file = testData() / relative;
    if (!fs::is_regular_file(file)) {
        state.SkipWithError(("no shared test file " + file.string()).c_str());
        return false;
    }
    bytes = Platform::Core::readRegularFile(file);
    state.SetBytesProcessed(0);
    return true;
}

void EDLImport_Orvanta(benchmark::State& state) {
    std::string bytes;
    if (!loadFile(state, largestEDL, bytes)) return;
    const InterchangeKit::EDLImporter importer(CoreMediaPlus::Rational(24000, 1001));
    for (auto _ : state) benchmark::DoNotOptimize(importer.parse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void FCPXMLImport_Orvanta(benchmark::State& state) {
    std::string bytes;
    if (!loadFile(state, largestFCPXML, bytes)) return;
    for (auto _ : state) benchmark::DoNotOptimize(InterchangeKit::FCPXMLImporter().parse(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

/// The peer's CPU seconds per parse: (run of `iterations` − run of none) / iterations, each time.
void runPeer(benchmark::State& state, const char* kind, const char* relative) {
    std::string bytes;
    if (!loadFile(state, relative, bytes)) return;
    const std::string file = (testData() / relative).string();
    constexpr int iterations = 200;
    for (auto _ : state) {
        const double startUp = Bench::runProgram({"python3", INTERCHANGE_PEER, kind, file, "0"});
        const double parsing = Bench::runProgram({"python3", INTERCHANGE_PEER, kind, file, std::to_string(iterations)});
        state.SetIterationTime((parsing - startUp) / iterations);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void EDLImport_PythonPeer(benchmark::State& state) { runPeer(state, "edl", largestEDL); }
void FCPXMLImport_PythonETree(benchmark::State& state) { runPeer(state, "fcpxml", largestFCPXML); }

BENCHMARK(EDLImport_Orvanta)->Unit(benchmark::kMicrosecond);
BENCHMARK(EDLImport_PythonPeer)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(FCPXMLImport_Orvanta)->Unit(benchmark::kMicrosecond);
BENCHMARK(FCPXMLImport_PythonETree)->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
