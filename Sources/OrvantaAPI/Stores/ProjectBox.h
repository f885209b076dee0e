#pragma once
// ProjectBox: the holder of the engine's one project document; the engine reads and replaces it, and
// every facade and handler reads the project through the engine.
#include "ProjectModel/Project.h"

namespace OrvantaAPI {

class ProjectBox final {
public:
    explicit ProjectBox(ProjectModel::Project project) : project(std::move(project)) {}
    ProjectModel::Project project;
};

}  // namespace OrvantaAPI
