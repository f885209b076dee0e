/*
 * Checks the project facade in two set-ups. ProjectEditTests gives it a project box and a clock of
 * its own, so a test can count the stores and predict the stamps that edits leave. The other tests
 * use a whole engine: an edit made through its facade must show in the engine's project, survive a
 * save and a load into a second engine, give way to a new project, and set the length of a frame
 * step. Work that returns a task is driven to its end on the fixture's run loop before the results
 * are read.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "CommandBus/CommandDispatcher.h"
#include "CommandBus/CommandError.h"
#include "FacadeFixture.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/Stores/ProjectBox.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"
#include "Support/EngineReady.h"

namespace {

using namespace OrvantaAPI;
using namespace std::chrono_literals;
using Platform::Core::Dates::TimePoint;
using ProjectModel::Project;

// A project facade over a box of its own and a clock that advances one second per reading, so every
// stamp is visible.
class ProjectEditTests : public OrvantaAPITesting::FacadeTest {
protected:
    // Declared before api, whose callbacks reach box, stores and clockNow through this: members
    // are built in order and destroyed in reverse, so all three exist for as long as api does.
    std::shared_ptr<ProjectBox> box = std::make_shared<ProjectBox>(Project::makeNew("Film", TimePoint{}));
    int stores = 0;
    TimePoint clockNow{};
    // The facade keeps no project here: the first callback hands it the box's current one, the
    // second puts the edited one back and counts it, and the third supplies the modification time.
    ProjectAPI api{engine->dispatcher(), engine->projectFileManager(), [this] { return box->project(); },
                   [this](Project project) {
                       ++stores;
                       box->edit(std::move(project));
                   },
                   [this] { return clockNow += 1s; }};
};

TEST_F(ProjectEditTests, EditsStampTheDateOnlyWhenTheyStore) {
    api.addTag("doc");
    const auto firstStamp = api.modifiedAt();
    // The clock adds its second before it answers, so a stamp of exactly one second means the
    // first edit read it once.
    EXPECT_EQ(firstStamp, TimePoint{} + 1s);
    api.addTag("doc");  // already there: nothing stored
    EXPECT_EQ(api.metadata().tags, std::vector<std::string>{"doc"});
    EXPECT_EQ(api.modifiedAt(), firstStamp);
    EXPECT_EQ(stores, 1);

    api.renameSequence(Platform::Core::Uuid::random(), "Nobody");  // no such sequence: nothing stored
    EXPECT_EQ(stores, 1);
    api.removeSequence(Platform::Core::Uuid::random());  // stores even when nothing matched
    EXPECT_EQ(stores, 2);
    // The clock never repeats a value, so a store that matched nothing still shows as a later
    // date.
    EXPECT_GT(api.modifiedAt(), firstStamp);
    api.removeTag("absent");
    EXPECT_EQ(stores, 3);
}

// Renaming goes by id and keeps the place: A, B, C becomes A, Bee, C, and removing A leaves Bee at
// 0 and C at 1.
TEST_F(ProjectEditTests, SequencesKeepTheirOrder) {
    const auto a = api.addSequence("A"), b = api.addSequence("B"), c = api.addSequence("C");
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(a.tracks.empty() && a.markers.empty());
    api.renameSequence(b.id, "Bee");
    api.removeSequence(a.id);
    const auto sequences = api.sequences();
    ASSERT_EQ(sequences.size(), 2u);
    EXPECT_EQ(sequences[0].name, "Bee");
    EXPECT_EQ(sequences[1].id, c.id);
}

// The second "one" is not added, so a single removal leaves just "two". Setting "client" again
// replaces its value instead of adding an entry.
TEST_F(ProjectEditTests, MetadataEdits) {
    api.setAuthor("Ada");
    api.setDescription("A short film");
    api.addTag("one");
    api.addTag("two");
    api.addTag("one");
    api.removeTag("one");
    api.setCustomField("client", "ACME");
    api.setCustomField("client", "Initech");
    api.setCustomField("reel", "7");
    api.removeCustomField("reel");
    const auto metadata = api.metadata();
    EXPECT_EQ(metadata.author, "Ada");
    EXPECT_EQ(metadata.description, "A short film");
    EXPECT_EQ(metadata.tags, std::vector<std::string>{"two"});
    EXPECT_EQ(metadata.customFields, (std::map<std::string, std::string>{{"client", "Initech"}}));
}

using ProjectAPITests = OrvantaAPITesting::FacadeTest;

TEST_F(ProjectAPITests, EditsChangeTheEnginesOneProjectDocument) {
    auto& api = engine->projectAPI();
    int announced = 0;
    // The handler ignores which property changed, so the count covers announcements of every kind:
    // one rename must give exactly one.
    auto connection = engine->changed().connect([&](OrvantaEngine::Property) { ++announced; });
    api.rename("Documentary");
    EXPECT_EQ(api.name(), "Documentary");
    EXPECT_EQ(engine->project().name, "Documentary");
    EXPECT_EQ(announced, 1);
}

TEST_F(ProjectAPITests, SaveAndLoadRoundTripThroughTheFacade) {
    TestSupport::TempDir folder;
    const auto projectFolder = folder.path() / "Documentary";
    std::filesystem::create_directories(projectFolder);
    auto& api = engine->projectAPI();
    api.rename("Documentary");
    api.setAuthor("Ada");
    api.addTag("nature");
    api.setCustomField("client", "ACME");
    ASSERT_FALSE(run(api.save(projectFolder)).isFailure());

    // A second engine has none of the first one's state, so what it shows after the load came from
    // the saved folder.
    auto other = makeEngine();
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *other));
    ASSERT_FALSE(run(other->projectAPI().load(projectFolder)).isFailure());
    EXPECT_EQ(other->projectAPI().name(), "Documentary");
    EXPECT_EQ(other->projectAPI().id(), api.id());
    EXPECT_EQ(other->projectAPI().metadata(), api.metadata());
    EXPECT_EQ(other->project().name, "Documentary");
    other.reset();
    // Both engines use this loop, so whatever the second left on it is run before the first loads
    // again.
    loop.runUntilIdle();

    // Loading a folder without a project fails and changes nothing.
    const auto empty = folder.path() / "Empty";
    // The folder itself exists, so the load fails for want of a project in it and not for a bad
    // path.
    std::filesystem::create_directories(empty);
    EXPECT_TRUE(run(api.load(empty)).isFailure());
    EXPECT_EQ(api.name(), "Documentary");
}

// New Project resets the engine to an empty project with the default settings, as loading an empty one does.
TEST_F(ProjectAPITests, NewProjectStartsAnEmptyProjectWithTheDefaultSettings) {
    // Rate, tag, track and clip are all set first, so that each check after newProject has
    // something that must have gone.
    auto& api = engine->projectAPI();
    ProjectModel::ProjectSettings settings = ProjectModel::ProjectSettings::defaultHD();
    settings.frameRate = CoreMediaPlus::Rational(25, 1);
    api.updateSettings(settings);
    api.addTag("old");
    const auto track = *OrvantaAPI::liveTimeline(*engine).requestTrackInsert(0, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(OrvantaAPI::liveTimeline(*engine).requestAddClip(Platform::Core::Uuid::random(), track, {0, 1}, {0, 1},
                                                                 {2, 1}));
    const auto oldID = api.id();

    run(api.newProject("Next"));

    EXPECT_EQ(api.name(), "Next");
    EXPECT_NE(api.id(), oldID);
    EXPECT_EQ(api.settings(), ProjectModel::ProjectSettings::defaultHD());
    EXPECT_TRUE(api.metadata().tags.empty());
    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).allClips().empty());
    EXPECT_TRUE(OrvantaAPI::liveTimeline(*engine).videoTracks().empty());
}

// One project document: a frame rate set through the project facade is the one frame steps use.
TEST_F(ProjectAPITests, FrameStepsFollowTheProjectFrameRate) {
    ProjectModel::ProjectSettings settings = ProjectModel::ProjectSettings::defaultHD();
    settings.frameRate = CoreMediaPlus::Rational(25, 1);
    engine->projectAPI().updateSettings(settings);
    EXPECT_EQ(engine->project().settings.frameRate, CoreMediaPlus::Rational(25, 1));

    // The settings must be in place before the step: at 25 fps one step from zero puts the origin
    // at 1/25 s.
    ASSERT_TRUE(engine->viewer().stepForward());
    EXPECT_EQ(engine->transport().stepOrigin(), CoreMediaPlus::Rational(1, 25));
}

}  // namespace
