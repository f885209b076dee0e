// The engine keeps its project document without the content of the sequence the timeline shows (the timeline
// holds it), and a digest of that content in its place: a save still tells an unchanged project, which keeps its
// modification date, from a changed one, and the project facade's sequences show the timeline.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "FacadeFixture.h"
#include "CommandBus/CommandResult.h"
#include "OrvantaAPI/Facades/EditingAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaAPI/Stores/DocumentState.h"
#include "Platform/Core/Task.h"
#include "Support/EngineReady.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"

namespace {

namespace fs = std::filesystem;
using CoreMediaPlus::TrackType;
using OrvantaAPITesting::sec;
using Platform::Core::Uuid;

class KeptDocument : public OrvantaAPITesting::FacadeTest {
protected:
    /// A video track with two clips.
    void makeClips() {
        track = *timeline().requestTrackInsert(0, TrackType::video);
        ASSERT_TRUE(timeline().requestAddClip(Uuid::random(), track, sec(0), sec(0), sec(2)));
        lastClip = *timeline().requestAddClip(Uuid::random(), track, sec(2), sec(0), sec(3));
    }
    void save(const std::string& name) {
        ASSERT_FALSE(run(engine->projectAPI().save(folder.path() / name)).isFailure());
    }
    void load(const std::string& name) {
        ASSERT_FALSE(run(engine->projectAPI().load(folder.path() / name)).isFailure());
    }
    std::string fileText(const std::string& name) {
        return TestSupport::readFile(folder.path() / name / "project.json");
    }
    /// Moves the second clip one second later (the clip and track ids survive a save and a load).
    void moveLastClip() { ASSERT_TRUE(timeline().requestClipMove(lastClip, track, sec(3))); }

    const TestSupport::TempDir folder;
    Uuid track, lastClip;
};

TEST_F(KeptDocument, TheDocumentKeepsNoneOfTheTimelinesContent) {
    makeClips();
    save("a");
    ASSERT_EQ(engine->project().sequences.size(), 1u);
    EXPECT_TRUE(engine->project().sequences.front().tracks.empty()) << "after a save";
    load("a");
    ASSERT_EQ(engine->project().sequences.size(), 1u);
    EXPECT_TRUE(engine->project().sequences.front().tracks.empty()) << "after a load";
    EXPECT_EQ(engine->project().sequences.front().name, "Sequence 1");
}

TEST_F(KeptDocument, TheFacadesSequencesAreTheTimelines) {
    makeClips();
    save("a");
    moveLastClip();
    const auto saved = engine->projectFileManager().load(folder.path() / "a");
    const auto sequences = engine->projectAPI().sequences();
    ASSERT_EQ(sequences.size(), 1u);
    EXPECT_EQ(sequences[0].id, saved.sequences[0].id);
    EXPECT_EQ(sequences[0].name, "Sequence 1");
    ASSERT_EQ(sequences[0].tracks.size(), 1u);
    ASSERT_EQ(sequences[0].tracks[0].clips.size(), 2u);
    EXPECT_NE(sequences[0].tracks, saved.sequences[0].tracks) << "the move shows";
    EXPECT_EQ(engine->projectAPI().project().sequences, sequences);
    EXPECT_TRUE(engine->project().sequences.front().tracks.empty()) << "the read keeps nothing";
}

// Each case saves to "a", then does something and saves to "b": an unchanged project keeps its date, so its file
// is the same; a changed one is stamped anew.
TEST_F(KeptDocument, ASaveStampsTheDateOnlyWhenTheWorkChanged) {
    const auto undoneMove = [this] {
        moveLastClip();
        ASSERT_TRUE(run(engine->editing().undo()).didStep());
    };
    struct Case {
        const char* name;
        bool fromLoad;  ///< load "a" before the change
        std::function<void()> change;
        bool stamped;
    };
    const Case cases[] = {
        {"nothing", false, [] {}, false},
        {"nothing after a load", true, [] {}, false},
        {"a move", false, [this] { moveLastClip(); }, true},
        {"a move after a load", true, [this] { moveLastClip(); }, true},
        {"a move undone", false, undoneMove, false},
        {"a move undone after a load", true, undoneMove, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine = makeEngine();
        ASSERT_TRUE(TestSupport::waitForHandlers(loop, *engine));
        makeClips();
        save("a");
        if (c.fromLoad) load("a");
        const auto savedAt = engine->projectAPI().modifiedAt();
        c.change();
        save("b");
        EXPECT_EQ(engine->projectAPI().modifiedAt() != savedAt, c.stamped);
        EXPECT_EQ(fileText("b") != fileText("a"), c.stamped);
    }
}

// A facade edit of the document's own fields leaves the digest of the first sequence as it was: the timeline
// still matches it, so the save keeps the edit's date.
TEST_F(KeptDocument, AFacadeEditKeepsTheFirstSequencesDigest) {
    makeClips();
    save("a");
    load("a");
    engine->projectAPI().setAuthor("Ada");
    const auto editedAt = engine->projectAPI().modifiedAt();
    save("b");
    EXPECT_EQ(engine->projectAPI().modifiedAt(), editedAt);
}

// A sequence that becomes first by an edit is digested as it is: the timeline's content, saved under it, differs.
TEST_F(KeptDocument, ASequenceThatBecomesFirstIsDigested) {
    makeClips();
    save("a");
    const Uuid first = engine->project().sequences.front().id;
    const auto second = engine->projectAPI().addSequence("Second");
    engine->projectAPI().removeSequence(first);
    const auto editedAt = engine->projectAPI().modifiedAt();
    save("b");
    EXPECT_GT(engine->projectAPI().modifiedAt(), editedAt);
    const auto saved = engine->projectFileManager().load(folder.path() / "b");
    ASSERT_EQ(saved.sequences.size(), 1u);
    EXPECT_EQ(saved.sequences[0].id, second.id);
    EXPECT_EQ(saved.sequences[0].tracks.size(), 1u) << "the timeline's content, under the sequence now first";
}

// Started on the calling thread at once (the eager coroutine the task drivers use), so it runs up to its first
// wait before the test goes on.
Platform::Core::detail::DetachedCoroutine startNow(Platform::Core::Task<CommandBus::CommandResult> task,
                                                   std::optional<CommandBus::CommandResult>& result) {
    result = co_await std::move(task);
}

// A rename made while the file is being written is the work of after the save: the save's end must not put the
// document back as it wrote it, and the work stays modified until it is saved again.
TEST_F(KeptDocument, ARenameMadeWhileTheFileIsWrittenIsKept) {
    makeClips();
    save("a");
    std::optional<CommandBus::CommandResult> saved;
    startNow(engine->projectAPI().save(folder.path() / "b"), saved);
    // The snapshot is taken; the save's end waits for this thread, which renames once the file is in place.
    while (!fs::exists(folder.path() / "b" / "project.json")) std::this_thread::yield();
    ASSERT_FALSE(saved.has_value());
    engine->projectAPI().rename("Renamed");
    ASSERT_TRUE(loop.runUntil([&] { return saved.has_value(); }));
    ASSERT_FALSE(saved->isFailure());
    EXPECT_EQ(engine->project().name, "Renamed");
    EXPECT_TRUE(engine->documentState().isModified());
    save("c");
    EXPECT_EQ(engine->projectFileManager().load(folder.path() / "c").name, "Renamed");
    EXPECT_FALSE(engine->documentState().isModified());
}

}  // namespace
