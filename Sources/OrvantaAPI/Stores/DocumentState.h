#pragma once
// DocumentState: whether the user's work differs from the project file it was last saved to or loaded from.
//
// Each change of the work counts one revision: an edit of the timeline or of a clip, a step of the undo
// history taken, undone or redone, a grade, an effect, a transition, imported media, the project document.
// Selection and playback are not work. A save remembers the revision of the snapshot it wrote; once it has
// succeeded the work is unmodified until a later revision comes (an edit made while the file was being
// written keeps the work modified). A load and a new project start unmodified.
//
// Main executor only, like the models it watches.
#include <cstdint>
#include <vector>

#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Signal.h"

namespace OrvantaAPI {

class OrvantaEngine;

class DocumentState {
public:
    DocumentState() = default;
    DocumentState(const DocumentState&) = delete;
    DocumentState& operator=(const DocumentState&) = delete;

    /// Counts the changes of `engine`'s work from now on (the engine outlives nothing here: connections are weak).
    void watch(OrvantaEngine& engine);

    std::uint64_t revision() const { return revision_; }
    bool isModified() const { return revision_ != savedRevision_; }

    /// One change of the work.
    void noteChange();
    /// The work as it was at `revision` is now in the project file.
    void markSaved(std::uint64_t revision);
    /// The work is what the file holds (a load, a new project).
    void markUnmodified() { markSaved(revision_); }

    /// Announces each change of `isModified`.
    Platform::Core::Signal<>& modifiedChanged() { return modifiedChanged_; }

private:
    std::uint64_t revision_ = 0;
    std::uint64_t savedRevision_ = 0;
    Platform::Core::Signal<> modifiedChanged_;
    std::vector<Platform::Core::ScopedConnection> connections_;
};

}  // namespace OrvantaAPI
