// The engine's tables of imported media.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"

namespace {

using namespace OrvantaAPITesting;
using Table = OrvantaAPI::ImportedAssetTables::Table;

class ImportedAssetTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-engine-assets");
        const TestSupport::VideoFixtureOptions shortVideo{
            .width = 64, .height = 48, .seconds = 0.5, .extraOutputArguments = {"-preset", "ultrafast"}};
        files = {TestSupport::makeIndexedVideo(*folder / "one.mp4", shortVideo),
                 TestSupport::makeIndexedVideo(*folder / "two.mov", shortVideo),
                 TestSupport::makeToneAudio(*folder / "three.wav")};
    }
    static void TearDownTestSuite() { folder.reset(); }

    static std::vector<MediaManager::ImportedAsset> importAll() {
        return Platform::Core::syncWait(MediaManager::AssetImporter().importAssets(files));
    }

    void countNotifications() {
        connection = engine->importedAssetsChanged().connect([this](Table table) { ++notifications[table]; });
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::vector<std::filesystem::path> files;
    std::map<Table, int> notifications;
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
    EXPECT_EQ(opened.size(), 3u) << "one asset per file";
    EXPECT_FALSE(engine->importedAsset(Platform::Core::Uuid::random()));
    EXPECT_EQ(engine->openedAsset(Platform::Core::Uuid::random()), nullptr);
    EXPECT_EQ(notifications, (std::map<Table, int>{
                                 {Table::importedAssets, 3}, {Table::assetCache, 3}, {Table::allImportedAssets, 1}}));
}

TEST_F(ImportedAssetTest, ALaterRecordWithTheSameIdReplacesTheEarlierAndAnEmptyListStillAnnouncesTheList) {
    auto records = importAll();
    auto replacement = records[1];
    replacement.id = records[0].id;
    engine->registerImportedAssets({records[0], replacement});
    ASSERT_EQ(engine->allImportedAssets().size(), 1u);
    EXPECT_EQ(engine->importedAsset(records[0].id)->url, records[1].url);
    EXPECT_EQ(engine->openedAsset(records[0].id)->path(), records[1].url);

    countNotifications();
    engine->registerImportedAssets({});
    EXPECT_EQ(engine->allImportedAssets().size(), 1u);
    EXPECT_EQ(notifications, (std::map<Table, int>{{Table::allImportedAssets, 1}}));
}

TEST_F(ImportedAssetTest, AFileThatCannotBeReadStillGetsAnEntry) {
    MediaManager::ImportedAsset missing = importAll().front();
    missing.id = Platform::Core::Uuid::random();
    missing.url = *folder / "gone.mp4";
    engine->registerImportedAssets({missing});
    ASSERT_NE(engine->openedAsset(missing.id), nullptr);
    EXPECT_EQ(engine->openedAsset(missing.id)->path(), missing.url);
}

}  // namespace
