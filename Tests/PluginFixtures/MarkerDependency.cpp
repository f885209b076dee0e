// A library a test plug-in needs (DT_NEEDED). Its static constructor writes "MarkerDependency.ran" into
// $ORVANTA_PLUGIN_MARKER_DIR, so a test can tell whether the dynamic loader ran it.

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

const int marker = [] {
    if (const char* folder = std::getenv("ORVANTA_PLUGIN_MARKER_DIR"))
        std::ofstream(std::filesystem::path(folder) / "MarkerDependency.ran") << "ran";
    return 0;
}();

}  // namespace

extern "C" __attribute__((visibility("default"))) int orvantaMarkerDependency() { return marker + 1; }
