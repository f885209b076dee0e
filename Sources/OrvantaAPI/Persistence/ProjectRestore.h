#pragma once
// Making a loaded project the engine's work, in two halves:
//
// `prepareProjectRestore` (on a worker) finds the media of every bin item (in every bin folder): the file
// at the item's `originalPath` when that is a regular file, else the file named by `relativePath` inside
// the project folder when that is one. Each found file is probed again through the importer and kept
// under the bin item's own id, so the clips that name it find it; an item whose media is missing, not a
// regular file, or unreadable is listed in `missingMedia` with the reason — a project with missing media
// still loads.
//
// `applyProjectRestore` (on the main executor) then replaces the engine's work in one step: a running export
// is cancelled; the timeline
// is loaded from the project's first sequence (an empty one when it has none), which leaves no undo
// history, selection or marker of the previous project and restores its tracks' mixer settings and
// subtitle cues; the previous effect stacks, transitions and audio effect chains are dropped; the
// sequence's markers, transitions, its clips' effects and its audio tracks' effect chains (handed to the
// mixer) are restored under their stored ids; the found media replaces the previous project's; and the project
// becomes the engine's project document (OrvantaEngine::replaceProject), with the plan's load report and its
// missing media as the document's load report.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "MediaManager/AssetImporter.h"
#include "MediaManager/ImportedAsset.h"
#include "OrvantaAPI/Persistence/ProjectLoadChecks.h"
#include "Platform/Core/Task.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/SequenceDigest.h"

namespace OrvantaAPI {

class OrvantaEngine;

struct ProjectRestorePlan {
    struct MissingMedia {
        ProjectModel::BinItemData item;
        std::string reason;
    };
    ProjectModel::Project project;
    /// The media found, one record per bin item, under the bin item's id.
    std::vector<MediaManager::ImportedAsset> assets;
    std::vector<MissingMedia> missingMedia;
    /// What holding the file to the editor's limits left out or changed (see ProjectLoadChecks).
    ProjectLoadReport loadReport;
    /// The digest of the first sequence's content, when computed already (off the main executor).
    std::optional<ProjectModel::SequenceDigest> firstSequenceDigest;
};

/// Finds and probes the media of `project`'s bin; runs the importer on the calling thread. A project whose
/// first sequence runs longer than an edit may make the timeline (100 hours) is refused with
/// CommandError validationFailed "The project's timeline is longer than 100 hours": it could neither play
/// nor export to its end.
Platform::Core::Task<ProjectRestorePlan> prepareProjectRestore(ProjectModel::Project project,
                                                               std::filesystem::path projectFolder,
                                                               const MediaManager::AssetImporter& importer);

/// Makes the plan's project the engine's work; the project moves into the engine (at 100,000 clips a copy
/// costs the main executor as much as the timeline's load). Main executor only.
void applyProjectRestore(OrvantaEngine& engine, ProjectRestorePlan plan);

}  // namespace OrvantaAPI
