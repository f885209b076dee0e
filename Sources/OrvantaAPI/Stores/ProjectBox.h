#pragma once
// ProjectBox: the holder of the engine's one project document; the engine reads and replaces it, and
// every facade and handler reads the project through the engine.
#include <string>
#include <vector>

#include "ProjectModel/Project.h"

namespace OrvantaAPI {

class ProjectBox final {
public:
    explicit ProjectBox(ProjectModel::Project project) : project(std::move(project)) {}
    ProjectModel::Project project;
    /// What the load that made this document left out or changed, and the media it did not find, one line each;
    /// empty for a new project.
    std::vector<std::string> loadReport;
};

}  // namespace OrvantaAPI
