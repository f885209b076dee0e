#pragma once
// ProjectBox: one shared, mutable project value, for the project facade and the save and load callbacks
// (which hold the box, not the engine).
#include "ProjectModel/Project.h"

namespace OrvantaAPI {

class ProjectBox final {
public:
    explicit ProjectBox(ProjectModel::Project project) : project(std::move(project)) {}
    ProjectModel::Project project;
};

}  // namespace OrvantaAPI
