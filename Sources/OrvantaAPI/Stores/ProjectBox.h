#pragma once
// ProjectBox: the holder of the engine's one project document; the engine reads and replaces it, and
// every facade and handler reads the project through the engine.
//
// The document's first sequence is the one the live timeline shows: the box keeps its id and name only. What it
// stores (tracks, markers, transitions) is the timeline's and is gathered from it when needed (a save, the
// project facade's reads); in its place the box keeps the digest of that content as it was when the sequence
// became the document's (loaded, saved, or made first by an edit), which tells a save whether the work still
// matches it. At 100,000 clips a copy of the content would hold about 40 MB beside the timeline.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ProjectModel/Project.h"
#include "ProjectModel/SequenceDigest.h"

namespace OrvantaAPI {

class ProjectBox final {
public:
    explicit ProjectBox(ProjectModel::Project project);

    /// The document, its first sequence without tracks, markers or transitions.
    const ProjectModel::Project& project() const { return project_; }
    /// The digest of what the first sequence stored (ProjectModel::sequenceContentDigest); none without sequences.
    const std::optional<ProjectModel::SequenceDigest>& firstSequenceDigest() const { return firstSequenceDigest_; }

    /// A document from outside (loaded, just written, new): its first sequence's content is digested — unless its
    /// digest is given, computed already — and let go.
    void replace(ProjectModel::Project project,
                 std::optional<ProjectModel::SequenceDigest> firstSequenceDigest = std::nullopt);
    /// The document after an edit of its own fields (name, settings, sequences, metadata), made on a copy of
    /// `project()`: a first sequence that was first before keeps its digest (any content given for it is the
    /// timeline's and is let go); a sequence that has become first is digested.
    void edit(ProjectModel::Project project);

    /// Counts every replace and edit: a save tells by it whether the document is still the one it wrote.
    std::uint64_t changes() const { return changes_; }
    /// A save has written `written` (its first sequence's content digested as `digest`) while the document changed
    /// under it (a rename, a load): the document stays as it is now, and if its first sequence is the one written,
    /// that sequence's content is what the file holds. False when it is another (another project is open now).
    bool recordWrittenFirstSequence(const ProjectModel::Project& written, const ProjectModel::SequenceDigest& digest);

    /// What the load that made this document left out or changed, and the media it did not find, one line each;
    /// empty for a new project.
    std::vector<std::string> loadReport;

private:
    ProjectModel::Project project_;
    std::optional<ProjectModel::SequenceDigest> firstSequenceDigest_;
    std::uint64_t changes_ = 0;
};

/// The digest of `project`'s first sequence's content; none without sequences.
std::optional<ProjectModel::SequenceDigest> digestOfFirstSequence(const ProjectModel::Project& project);

/// Moves what `from` stores (tracks, markers, transitions) into `into`, whose id and name stay; `from` is left
/// holding none of it, as the box keeps its first sequence.
void moveSequenceContent(ProjectModel::Sequence& from, ProjectModel::Sequence& into);

}  // namespace OrvantaAPI
