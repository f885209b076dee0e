/*
 * Holds a project without the content of its first sequence, and keeps a digest of that content in
 * its place. Whenever a project comes in, the digest is settled first and the content dropped
 * afterwards, since the digest can't be computed from an emptied sequence.
 */
#include "OrvantaAPI/Stores/ProjectBox.h"

namespace OrvantaAPI {

namespace {

/// Lets go of the first sequence's content, as the box keeps it.
void dropFirstSequenceContent(ProjectModel::Project& project) {
    if (project.sequences.empty()) return;
    ProjectModel::Sequence dropped(project.sequences.front().id, {}, {}, {});
    // The content moves into a local sequence and is destroyed with it on return.
    moveSequenceContent(project.sequences.front(), dropped);
}

}  // namespace

std::optional<ProjectModel::SequenceDigest> digestOfFirstSequence(const ProjectModel::Project& project) {
    if (project.sequences.empty()) return std::nullopt;
    return ProjectModel::sequenceContentDigest(project.sequences.front());
}

void moveSequenceContent(ProjectModel::Sequence& from, ProjectModel::Sequence& into) {
    into.tracks = std::move(from.tracks);
    into.markers = std::move(from.markers);
    into.transitions = std::move(from.transitions);
    into.compoundClips = std::move(from.compoundClips);
    into.multicamClips = std::move(from.multicamClips);
    // A moved-from container may still hold elements and a moved-from optional stays engaged, so
    // the source is emptied explicitly.
    from.tracks.clear();
    from.markers.clear();
    from.transitions.reset();
    from.compoundClips.reset();
    from.multicamClips.reset();
}

// The digest is read from `project_`, so that member must be declared, and thus initialised,
// before it.
ProjectBox::ProjectBox(ProjectModel::Project project)
    : project_(std::move(project)), firstSequenceDigest_(digestOfFirstSequence(project_)) {
    dropFirstSequenceContent(project_);
}

void ProjectBox::replace(ProjectModel::Project project,
                         std::optional<ProjectModel::SequenceDigest> firstSequenceDigestGiven) {
    firstSequenceDigest_ = firstSequenceDigestGiven ? firstSequenceDigestGiven : digestOfFirstSequence(project);
    // A digest passed in for a project without sequences describes nothing and is discarded.
    if (project.sequences.empty()) firstSequenceDigest_.reset();
    dropFirstSequenceContent(project);
    project_ = std::move(project);
    ++changes_;
}

bool ProjectBox::recordWrittenFirstSequence(const ProjectModel::Project& written,
                                            const ProjectModel::SequenceDigest& digest) {
    // The digest is taken over just when both projects start with the same sequence id; otherwise
    // the stored one stays.
    if (project_.sequences.empty() || written.sequences.empty() ||
        project_.sequences.front().id != written.sequences.front().id)
        return false;
    firstSequenceDigest_ = digest;
    return true;
}

void ProjectBox::edit(ProjectModel::Project project) {
    // An edit removes every sequence with an id or adds one under a new id: a first sequence with the id of the
    // one before is that sequence.
    const bool sameFirst = !project.sequences.empty() && !project_.sequences.empty() &&
                           project.sequences.front().id == project_.sequences.front().id;
    // For the same first sequence the stored digest stays: a project edited from the box's copy
    // has no content there to compute it from.
    if (!sameFirst) firstSequenceDigest_ = digestOfFirstSequence(project);
    dropFirstSequenceContent(project);
    project_ = std::move(project);
    ++changes_;
}

}  // namespace OrvantaAPI
