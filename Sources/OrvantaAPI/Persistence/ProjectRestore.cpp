/*
 * Turns a loaded project into the engine's current work in two steps joined by a plan.
 * prepareProjectRestore refuses a timeline that is too long, then looks up and imports the media
 * of the bin items, sorting them into found and missing. applyProjectRestore clears the stores
 * that hold state under the old clips and tracks, loads the first sequence into the live timeline
 * and refills the stores from it.
 */
#include "OrvantaAPI/Persistence/ProjectRestore.h"
#include "OrvantaAPI/LiveTimeline.h"

#include <cstdio>

#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/AudioEffectsAPI.h"
#include "OrvantaAPI/Persistence/ColorGradeCoding.h"

#include <exception>
#include <system_error>

#include "CommandBus/CommandError.h"
#include "OrvantaAPI/Handlers/HandlerChecks.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/ExportProgress.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "OrvantaAPI/Persistence/StoredForms.h"
#include "OrvantaAPI/Persistence/ProjectSnapshot.h"
#include "OrvantaAPI/Stores/ColorGradingStore.h"
#include "OrvantaAPI/Stores/EffectStackStore.h"
#include "OrvantaAPI/Stores/TransitionStore.h"
#include "Platform/Audio/AudioGraph.h"
#include "TimelineKit/TimelineModel.h"

namespace OrvantaAPI {

namespace fs = std::filesystem;

namespace {

bool isRegularFile(const fs::path& path) {
    std::error_code error;
    // The error_code form answers false for a path that cannot be examined, where the other form
    // would throw. Relative paths are turned away first, as they would be looked up from the
    // process's working directory.
    return !path.empty() && path.is_absolute() && fs::is_regular_file(path, error);
}

void collectItems(const ProjectModel::MediaBinModel& folder, std::vector<const ProjectModel::BinItemData*>& into) {
    // The pointers refer into the folder tree, so it must neither move nor change while they are
    // in use.
    for (const auto& item : folder.items) into.push_back(&item);
    for (const auto& subfolder : folder.subfolders) collectItems(subfolder, into);
}

/// The file holding the item's media: where it was imported from, else beside the project.
std::optional<fs::path> mediaFile(const ProjectModel::BinItemData& item, const fs::path& projectFolder) {
    const fs::path original(item.originalPath);
    if (isRegularFile(original)) return original;
    if (!item.relativePath.empty()) {
        const fs::path relative(item.relativePath);
        // Joining an absolute path with `/` would discard the project folder, so such a path is
        // not tried. The folder must itself be absolute, or isRegularFile turns the joined path
        // away.
        if (relative.is_relative()) {
            const fs::path beside = projectFolder / relative;
            if (isRegularFile(beside)) return beside;
        }
    }
    return std::nullopt;
}

ProjectRestorePlan::MissingMedia missing(const ProjectModel::BinItemData& item, std::string reason) {
    return ProjectRestorePlan::MissingMedia{item, std::move(reason)};
}

}  // namespace

namespace {

void requirePlayableLength(const ProjectModel::Project& project) {
    if (project.sequences.empty()) return;
    const CoreMediaPlus::Rational limit(maxTimeSeconds, 1);
    for (const auto& track : project.sequences.front().tracks)
        for (const auto& clip : track.clips) {
            // Start and duration can each be within the limit while their sum is not: a start at
            // 99 hours with a duration of 2 ends at 101 and is refused, while a duration of 1 ends
            // at exactly 100 and passes.
            const auto end = clip.startTime + clip.duration();
            if (!end.isValid() || limit < end)
                throw CommandBus::CommandError::validationFailed("The project's timeline is longer than 100 hours");
        }
}

}  // namespace

// `importer` is held by reference across the awaits, so it must outlive the task.
Platform::Core::Task<ProjectRestorePlan> prepareProjectRestore(ProjectModel::Project project, fs::path projectFolder,
                                                               const MediaManager::AssetImporter& importer) {
    requirePlayableLength(project);
    // The project moves into the plan before the items are collected, so their pointers refer to
    // the plan's own bin, which the loop leaves unchanged.
    ProjectRestorePlan plan{std::move(project), {}, {}};
    std::vector<const ProjectModel::BinItemData*> items;
    collectItems(plan.project.bin, items);
    for (const auto* item : items) {
        const auto file = mediaFile(*item, projectFolder);
        if (!file) {
            plan.missingMedia.push_back(missing(*item, "no regular file at \"" + item->namedPath() + "\""));
            continue;
        }
        try {
            // One file per import, so an exception or an unexpected number of results counts
            // against this item only.
            std::vector<fs::path> files(1, *file);
            auto imported = co_await importer.importAssets(std::move(files));
            if (imported.size() != 1) {
                plan.missingMedia.push_back(missing(*item, "the media could not be imported"));
                continue;
            }
            imported.front().id = item->id;
            imported.front().name = item->name;
            plan.assets.push_back(std::move(imported.front()));
        } catch (const std::exception& error) {
            plan.missingMedia.push_back(missing(*item, error.what()));
        }
    }
    co_return plan;
}

namespace {

// A grade the file holds in a form we cannot read leaves that clip ungraded; the rest of the project loads.
void restoreColorGrade(ColorGradingStore& grades, const Platform::Core::Uuid& clipID, const std::string& stored) {
    try {
        // Decoded in full before the live graph is touched, so a grade that cannot be read changes
        // nothing. The change is announced once, after both the root and the enabled flag are set.
        auto graph = colorGradeFromText(stored);
        const auto live = grades.graph(clipID);
        live->setRoot(graph.root());
        live->setEnabled(graph.isEnabled());
        grades.announce(clipID);
    } catch (const Platform::Core::Json::DecodeError& error) {
        std::printf("[OrvantaEngine] Colour grade of clip %s not restored: %s\n", clipID.string().c_str(),
                    error.what());
    }
}

}  // namespace

void applyProjectRestore(OrvantaEngine& engine, ProjectRestorePlan plan) {
    const ProjectModel::Project& project = plan.project;
    // Every track's chain forgotten, the tracks replaced, the new chains set: the mixer's graph publishes one
    // render plan for all of it, not one per track.
    const Platform::Audio::AudioGraph::Batch mixerChanges(engine.audioMixer().graph());

    // An export of the previous work would go on writing what is no longer open.
    engine.sharedExportProgress()->cancel();

    // Nothing of the previous project's per-clip state survives.
    auto& effectStacks = engine.effectStacks();
    for (const auto& clipID : effectStacks.clipIDs()) effectStacks.removeStack(clipID);
    auto& grades = engine.colorGradingStore();
    for (const auto& clipID : grades.clipIDs()) grades.removeGraph(clipID);
    auto& transitions = engine.transitionStore();
    for (const auto& id : transitions.ids()) transitions.remove(id);
    const auto forgetChain = [&engine](const Platform::Core::Uuid& trackID) {
        engine.audioEffects().removeChain(trackID);
        engine.audio().setEffectChain(nullptr, trackID);
    };
    // Runs before the load below, while the timeline still lists the previous project's tracks.
    engine.timeline().forEachMediaTrack([&](const auto& track) { forgetChain(track->id()); });

    // The project's own sequence is read in place (at 100,000 clips a copy costs as much as the rest).
    const ProjectModel::Sequence emptySequence(Platform::Core::Uuid::random(), "Sequence 1", {}, {});
    // Both choices are const objects of one type, so the reference binds to the original without a
    // copy. The empty sequence is a named local so that it lives as long as the reference.
    const ProjectModel::Sequence& sequence = project.sequences.empty() ? emptySequence : project.sequences.front();
    auto& timeline = liveTimeline(engine);
    // Comes before the markers are added, since loading discards the markers the timeline had.
    timeline.load(sequence);
    for (const auto& marker : sequence.markers)
        timeline.markerManager().addMarker(TimelineKit::TimelineMarker(marker.id, marker.name, marker.time,
                                                                       std::nullopt, TimelineKit::MarkerType::standard,
                                                                       marker.color, marker.notes));

    for (const auto& track : sequence.tracks) {
        for (const auto& clip : track.clips) {
            if (clip.colorGrade) restoreColorGrade(grades, clip.id, *clip.colorGrade);
            if (clip.effects.empty()) continue;
            std::vector<std::shared_ptr<EffectsEngine::EffectInstance>> effects;
            effects.reserve(clip.effects.size());
            for (const auto& effect : clip.effects) effects.push_back(effectInstance(effect));
            effectStacks.stack(clip.id)->setEffects(std::move(effects));
        }
    }

    if (sequence.transitions)
        for (const auto& transition : *sequence.transitions) transitions.add(transitionInstance(transition));
    for (const auto& track : sequence.tracks) {
        if (!track.audioEffects || track.audioEffects->empty()) continue;
        // The chain is filled completely before the mixer is given it.
        const auto chain = engine.audioEffects().chain(track.id);
        for (const auto& effect : *track.audioEffects) chain->append(audioEffectInstance(effect));
        engine.audio().setEffectChain(chain, track.id);
    }

    engine.replaceImportedAssets(plan.assets);
    // Lines from the load checks come first, followed by one for each missing item.
    std::vector<std::string> report = std::move(plan.loadReport);
    for (const auto& missing : plan.missingMedia)
        report.push_back("Media not found: " + missing.item.name + " (" + missing.reason + ")");
    engine.projectBox().loadReport = std::move(report);
    // Last: `project` and `sequence` above refer into the plan.
    engine.replaceProject(std::move(plan.project), plan.firstSequenceDigest);
}

}  // namespace OrvantaAPI
