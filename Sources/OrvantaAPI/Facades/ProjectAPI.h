#pragma once
// ProjectAPI: the project document as a whole. Saving, loading and starting a new project are project
// commands dispatched through the engine's dispatcher (their result returned, a refusal as a failure result). The
// project value itself — name, dates, settings, sequences, media bin and metadata — is read and edited
// through two functions the engine gives: a provider of the current value and a mutator that stores a
// changed one. Every edit is copy, change, stamp `modifiedAt`, store; an edit that changes nothing of
// the kind its row names (a tag already there, a rename of a sequence no one has) stores nothing and
// leaves the date alone.
//
// The provider may give the project's first sequence without what it stores (the engine's document, whose first
// sequence is the live timeline's): the facade then fills it, for the reads that hand out sequences, with the
// `firstSequenceContent` function it is given.
//
// Main executor only: the reads and edits call the provider and the mutator there, so edits never
// interleave.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandResult.h"
#include "Platform/Core/Dates.h"
#include "Platform/Core/Task.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"

namespace OrvantaAPI {

class ProjectAPI {
public:
    using ProjectProvider = std::function<ProjectModel::Project()>;
    using ProjectMutator = std::function<void(ProjectModel::Project)>;
    using Clock = std::function<Platform::Core::Dates::TimePoint()>;
    /// What the first sequence stores (tracks, markers, transitions), as a sequence whose id and name do not count.
    using SequenceContent = std::function<ProjectModel::Sequence()>;

    ProjectAPI(CommandBus::CommandDispatcher& dispatcher, ProjectModel::ProjectFileManager& fileManager,
               ProjectProvider projectProvider, ProjectMutator projectMutator, Clock clock = systemClock(),
               SequenceContent firstSequenceContent = {});
    ProjectAPI(const ProjectAPI&) = delete;
    ProjectAPI& operator=(const ProjectAPI&) = delete;

    static Clock systemClock();

    // Commands.
    Platform::Core::Task<CommandBus::CommandResult> newProject(std::string name);
    /// Saves into the project folder `url` ("project.json" inside it).
    Platform::Core::Task<CommandBus::CommandResult> save(std::filesystem::path url);
    Platform::Core::Task<CommandBus::CommandResult> load(std::filesystem::path url);

    // Reads, each a copy of the current value's part; the sequences with the first one filled.
    ProjectModel::Project project() const;
    std::string name() const { return document().name; }
    Platform::Core::Uuid id() const { return document().id; }
    Platform::Core::Dates::TimePoint createdAt() const { return document().createdAt; }
    Platform::Core::Dates::TimePoint modifiedAt() const { return document().modifiedAt; }
    std::int64_t version() const { return document().version; }
    ProjectModel::ProjectSettings settings() const { return document().settings; }
    CoreMediaPlus::Rational frameRate() const { return document().settings.frameRate; }
    CoreMediaPlus::VideoParams videoParams() const { return document().settings.videoParams; }
    CoreMediaPlus::AudioParams audioParams() const { return document().settings.audioParams; }
    std::vector<ProjectModel::Sequence> sequences() const { return project().sequences; }
    ProjectModel::ProjectMetadata metadata() const { return document().metadata; }
    ProjectModel::MediaBinModel mediaBin() const { return document().bin; }

    // Edits.
    void rename(std::string name);
    void updateSettings(ProjectModel::ProjectSettings settings);
    /// Appends a sequence with a new id, the name, no tracks and no markers, and returns it.
    ProjectModel::Sequence addSequence(std::string name);
    /// Removes every sequence with the id (stamps the date also when none matched).
    void removeSequence(const Platform::Core::Uuid& id);
    /// Renames the first sequence with the id; nothing when none has it.
    void renameSequence(const Platform::Core::Uuid& id, std::string name);
    void updateMetadata(ProjectModel::ProjectMetadata metadata);
    void setAuthor(std::string author);
    void setDescription(std::string description);
    /// Appends the tag unless an equal one is there already.
    void addTag(const std::string& tag);
    /// Removes every equal tag.
    void removeTag(const std::string& tag);
    void setCustomField(const std::string& key, std::string value);
    void removeCustomField(const std::string& key);

private:
    /// The provider's value as it is.
    ProjectModel::Project document() const { return projectProvider_(); }
    /// Applies `change` to a copy of the project; stores the copy, stamped, when `change` says so.
    void edit(const std::function<bool(ProjectModel::Project&)>& change);

    CommandBus::CommandDispatcher& dispatcher_;
    ProjectModel::ProjectFileManager& fileManager_;
    ProjectProvider projectProvider_;
    ProjectMutator projectMutator_;
    Clock clock_;
    SequenceContent firstSequenceContent_;
};

}  // namespace OrvantaAPI
