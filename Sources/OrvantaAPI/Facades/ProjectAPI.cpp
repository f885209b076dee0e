/*
 * Reads and changes the project value through the provider and mutator functions, and sends new,
 * save and load through the dispatcher as commands. Each edit method passes a small change
 * function to one shared routine, which fetches a copy, applies the change, stamps the date and
 * stores the copy. Full reads take another path: they also fill in the first sequence's content,
 * which edits do not do.
 */
#include "OrvantaAPI/Facades/ProjectAPI.h"

#include <algorithm>
#include <chrono>

#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Stores/ProjectBox.h"

namespace OrvantaAPI {

using CommandBus::CommandResult;
using CommandBus::makeCommand;
using Platform::Core::Task;
using ProjectModel::Project;

ProjectAPI::ProjectAPI(CommandBus::CommandDispatcher& dispatcher, ProjectModel::ProjectFileManager& fileManager,
                       ProjectProvider projectProvider, ProjectMutator projectMutator, Clock clock,
                       SequenceContent firstSequenceContent)
    : dispatcher_(dispatcher),
      fileManager_(fileManager),
      projectProvider_(std::move(projectProvider)),
      projectMutator_(std::move(projectMutator)),
      clock_(std::move(clock)),
      firstSequenceContent_(std::move(firstSequenceContent)) {}

Project ProjectAPI::project() const {
    Project project = document();
    // With no content function, or with no sequences, the document is returned as the provider
    // gave it; front() on an empty list would be undefined.
    if (firstSequenceContent_ && !project.sequences.empty()) {
        ProjectModel::Sequence content = firstSequenceContent_();
        // Only the content moves across, so the first sequence keeps its own id and name. The
        // filled copy goes to the caller and is not stored.
        moveSequenceContent(content, project.sequences.front());
    }
    return project;
}

ProjectAPI::Clock ProjectAPI::systemClock() {
    return [] { return std::chrono::system_clock::now(); };
}

Task<CommandResult> ProjectAPI::newProject(std::string name) {
    return dispatcher_.dispatch(makeCommand(NewProjectCommand({.name = std::move(name)})));
}

Task<CommandResult> ProjectAPI::save(std::filesystem::path url) {
    return dispatcher_.dispatch(makeCommand(SaveProjectCommand({.url = std::move(url)})));
}

Task<CommandResult> ProjectAPI::load(std::filesystem::path url) {
    return dispatcher_.dispatch(makeCommand(LoadProjectCommand({.url = std::move(url)})));
}

void ProjectAPI::edit(const std::function<bool(Project&)>& change) {
    // Starts from the provider's plain value and not from project(), so content filled in for
    // readers is not written back into the document.
    Project project = projectProvider_();
    // A false return drops the copy before the stamp and the store. Adding the tag "a" twice, for
    // example, stores and stamps once; the second call ends here.
    if (!change(project)) return;
    project.modifiedAt = clock_();
    projectMutator_(std::move(project));
}

void ProjectAPI::rename(std::string name) {
    // Capturing by reference is sound because edit runs the change before it returns and does not
    // keep it.
    edit([&](Project& project) {
        project.name = std::move(name);
        return true;
    });
}

void ProjectAPI::updateSettings(ProjectModel::ProjectSettings settings) {
    edit([&](Project& project) {
        project.settings = std::move(settings);
        return true;
    });
}

ProjectModel::Sequence ProjectAPI::addSequence(std::string name) {
    ProjectModel::Sequence sequence(Platform::Core::Uuid::random(), std::move(name), {}, {});
    edit([&](Project& project) {
        // Appends a copy, so the local value, with the same new id, can still be returned to the
        // caller.
        project.sequences.push_back(sequence);
        return true;
    });
    return sequence;
}

void ProjectAPI::removeSequence(const Platform::Core::Uuid& id) {
    edit([&](Project& project) {
        std::erase_if(project.sequences, [&](const ProjectModel::Sequence& sequence) { return sequence.id == id; });
        return true;
    });
}

void ProjectAPI::renameSequence(const Platform::Core::Uuid& id, std::string name) {
    edit([&](Project& project) {
        // The search stops at the first match, so a later sequence with the same id keeps its
        // name.
        const auto found = std::ranges::find(project.sequences, id, &ProjectModel::Sequence::id);
        if (found == project.sequences.end()) return false;
        found->name = std::move(name);
        return true;
    });
}

void ProjectAPI::updateMetadata(ProjectModel::ProjectMetadata metadata) {
    // Replaces the metadata as a whole, including author, description, tags and custom fields; the
    // setters below change one part each.
    edit([&](Project& project) {
        project.metadata = std::move(metadata);
        return true;
    });
}

void ProjectAPI::setAuthor(std::string author) {
    edit([&](Project& project) {
        project.metadata.author = std::move(author);
        return true;
    });
}

void ProjectAPI::setDescription(std::string description) {
    edit([&](Project& project) {
        project.metadata.description = std::move(description);
        return true;
    });
}

void ProjectAPI::addTag(const std::string& tag) {
    edit([&](Project& project) {
        // Tags are compared exactly, so "Draft" and "draft" are two tags. New ones go to the end,
        // which keeps the order of adding.
        if (std::ranges::find(project.metadata.tags, tag) != project.metadata.tags.end()) return false;
        project.metadata.tags.push_back(tag);
        return true;
    });
}

void ProjectAPI::removeTag(const std::string& tag) {
    edit([&](Project& project) {
        // The change counts as made even when no tag matched, so the project is still stamped and
        // stored.
        std::erase(project.metadata.tags, tag);
        return true;
    });
}

void ProjectAPI::setCustomField(const std::string& key, std::string value) {
    edit([&](Project& project) {
        // Adds the key when it is new and overwrites its value when it exists.
        project.metadata.customFields[key] = std::move(value);
        return true;
    });
}

void ProjectAPI::removeCustomField(const std::string& key) {
    edit([&](Project& project) {
        // Erasing a key that is not there does nothing to the fields, yet the date is still
        // stamped.
        project.metadata.customFields.erase(key);
        return true;
    });
}

}  // namespace OrvantaAPI
