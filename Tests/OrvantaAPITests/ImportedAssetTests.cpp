// The engine's tables of imported media.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace OrvantaAPITesting;
using Table = OrvantaAPI::ImportedAssetTables::Table;

// Registers real imported records with the engine and checks what its tables give back: the entry
// by id, the opened asset by id, and the ordered list. The media files are made once for the suite
// and only read by the tests, while each test imports them anew and has its own engine and
// notification counts.
class ImportedAssetTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-engine-assets");
        // Tiny, half-second clips with a fast preset keep the encoding short; the tests look at
        // paths, names and ids, not at pictures.
        const TestSupport::VideoFixtureOptions shortVideo{
            .width = 64, .height = 48, .seconds = 0.5, .extraOutputArguments = {"-preset", "ultrafast"}};
        // The order matters: tests refer to the imported records by index, 0 for one.mp4, 1 for
        // two.mov and 2 for three.wav.
        files = {TestSupport::makeIndexedVideo(*folder / "one.mp4", shortVideo),
                 TestSupport::makeIndexedVideo(*folder / "two.mov", shortVideo),
                 TestSupport::makeToneAudio(*folder / "three.wav")};
    }
    // The folder is static, so it is released here and not at program exit.
    static void TearDownTestSuite() { folder.reset(); }

    // Blocks until the import is done, so a test can use the records at once.
    static std::vector<MediaManager::ImportedAsset> importAll() {
        return Platform::Core::syncWait(MediaManager::AssetImporter().importAssets(files));
    }

    // Counts from the moment it is called. A test that wants to leave out its first registration
    // calls it afterwards.
    void countNotifications() {
        connection = engine->importedAssetsChanged().connect([this](Table table) { ++notifications[table]; });
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::vector<std::filesystem::path> files;
    // A table that was never announced has no entry, so comparing the whole map also proves that
    // no other table was announced.
    std::map<Table, int> notifications;
    // Declared after the counts, so it is destroyed, and the slot disconnected, before the map the
    // slot writes to.
    Platform::Core::ScopedConnection connection;
};

TEST_F(ImportedAssetTest, ThreeImportedFilesGiveThreeEntriesEachOpeningItsOwnFile) {
    const auto records = importAll();
    ASSERT_EQ(records.size(), 3u);
    countNotifications();
    engine->registerImportedAssets(records);

    EXPECT_EQ(engine->allImportedAssets().size(), 3u);
    std::set<std::filesystem::path> opened;
    for (const auto& record : records) {
        const auto found = engine->importedAsset(record.id);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->url, record.url);
        EXPECT_EQ(found->name, record.name);
        const auto asset = engine->openedAsset(record.id);
        ASSERT_NE(asset, nullptr);
        EXPECT_EQ(asset->path(), record.url);
        opened.insert(asset->path());
    }
    // A set drops equal paths, so three entries mean three different files.
    EXPECT_EQ(opened.size(), 3u) << "one asset per file";
    EXPECT_FALSE(engine->importedAsset(Platform::Core::Uuid::random()));
    EXPECT_EQ(engine->openedAsset(Platform::Core::Uuid::random()), nullptr);
    // The two tables keyed by id announce each record, three times here, but the list announces
    // once for the whole call.
    EXPECT_EQ(notifications, (std::map<Table, int>{
                                 {Table::importedAssets, 3}, {Table::assetCache, 3}, {Table::allImportedAssets, 1}}));
}

TEST_F(ImportedAssetTest, ALaterRecordWithTheSameIdReplacesTheEarlierAndAnEmptyListStillAnnouncesTheList) {
    auto records = importAll();
    auto replacement = records[1];
    replacement.id = records[0].id;
    // Both records are in one call and share an id: the second wins, so one entry remains and it
    // points to the second file.
    engine->registerImportedAssets({records[0], replacement});
    ASSERT_EQ(engine->allImportedAssets().size(), 1u);
    EXPECT_EQ(engine->importedAsset(records[0].id)->url, records[1].url);
    EXPECT_EQ(engine->openedAsset(records[0].id)->path(), records[1].url);

    countNotifications();
    engine->registerImportedAssets({});
    EXPECT_EQ(engine->allImportedAssets().size(), 1u);
    EXPECT_EQ(notifications, (std::map<Table, int>{{Table::allImportedAssets, 1}}));
}

// The list keeps the order the media came in, whatever their ids, so the media browser shows the same order in every
// session: a second import goes after the first, a record registered again keeps its place, and another project's
// media come in their own order.
TEST_F(ImportedAssetTest, TheListKeepsTheOrderTheMediaCameIn) {
    auto records = importAll();
    const auto urlsOfList = [&] {
        std::vector<std::filesystem::path> urls;
        for (const auto& asset : engine->allImportedAssets()) urls.push_back(asset.url);
        return urls;
    };
    // Ids falling as the files go on: an order by id would be the reverse.
    std::vector<Platform::Core::Uuid> ids{Platform::Core::Uuid::random(), Platform::Core::Uuid::random(),
                                          Platform::Core::Uuid::random()};
    // Sorting through reverse iterators puts the largest id first.
    std::sort(ids.rbegin(), ids.rend());
    for (std::size_t i = 0; i < records.size(); ++i) records[i].id = ids[i];
    engine->registerImportedAssets({records[0], records[1]});
    // Mixes a new record with a known one: the new one goes to the end, and the known one stays
    // first although it is named last.
    engine->registerImportedAssets({records[2], records[0]});
    EXPECT_EQ(urlsOfList(), (std::vector{records[0].url, records[1].url, records[2].url}));

    // The order given is now the reverse of the old list, and the first record is absent, so
    // neither old places nor old entries may survive.
    engine->replaceImportedAssets({records[2], records[1]});
    EXPECT_EQ(urlsOfList(), (std::vector{records[2].url, records[1].url}));
}

TEST_F(ImportedAssetTest, AFileThatCannotBeReadStillGetsAnEntry) {
    // A real record with only its id and path changed, so the file that is not there is all that
    // sets it apart.
    MediaManager::ImportedAsset missing = importAll().front();
    missing.id = Platform::Core::Uuid::random();
    missing.url = *folder / "gone.mp4";
    engine->registerImportedAssets({missing});
    ASSERT_NE(engine->openedAsset(missing.id), nullptr);
    EXPECT_EQ(engine->openedAsset(missing.id)->path(), missing.url);
}

}  // namespace
