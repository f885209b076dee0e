#pragma once
// An import whose media names a file the engine has imported already (the same file by its canonical
// path, however the document spelled it) reuses that asset instead of adding a second one: the plan's
// clips and bin item take the asset's id, and its own record of the file is dropped. Two items of one
// import that name one file become one the same way. So lists taken back and forth with other editors
// keep one bin entry per file.
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "OrvantaAPI/Persistence/ProjectRestore.h"
#include "Platform/Core/Uuid.h"

namespace OrvantaAPI {

/// Reads the file system (run it off the main executor). `imported` is the engine's assets as (id, file).
/// Returns the ids replaced, each with the id that now stands for it.
std::map<Platform::Core::Uuid, Platform::Core::Uuid> reuseImportedFiles(
    ProjectRestorePlan& plan, const std::vector<std::pair<Platform::Core::Uuid, std::filesystem::path>>& imported);

}  // namespace OrvantaAPI
