// The project reader. Any input either fails with a decoding error or reads as a project whose written form
// is a fixed point: written, read and written again it gives the same text. Anything else (another exception,
// a crash, a sanitizer report) is a finding.

#include "ProjectModel/ProjectFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ProjectModel;
    std::optional<Project> project;
    try {
        project = ProjectFileFormat::decode(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const Platform::Core::Json::DecodeError&) {
        return 0;
    }
    const std::string written = ProjectFileFormat::encode(*project);
    if (ProjectFileFormat::encode(ProjectFileFormat::decode(written)) != written) std::abort();
    return 0;
}
