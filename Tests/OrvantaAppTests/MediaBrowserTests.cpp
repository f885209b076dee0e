// The media browser in the real main window against the real engine: drops and the import button, the
// rows' texts, failures shown in the panel, dragging a row onto a lane and loading the source viewer.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QLabel>
#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QToolButton>
#include <QUrl>

#include <fstream>

#include "OrvantaAPI/Facades/ProxyAPI.h"
#include "OrvantaAPI/Facades/ViewerAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/Common/TimeMapping.h"
#include "OrvantaApp/MediaBrowser/MediaAssetRow.h"
#include "OrvantaApp/MediaBrowser/MediaAssetTransfer.h"
#include "OrvantaApp/MediaBrowser/MediaBrowserView.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "OrvantaApp/Timeline/TimelineRows.h"
#include "OrvantaApp/AppMenuCommands.h"
#include "PanelTestSupport.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectFileManager.h"
#include "Support/MediaFixtures.h"
#include "TimelineKit/TimelineModel.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using OrvantaAppTesting::runEventsUntil;

namespace {

// Each test gets the browser pane of the window that the base fixture sets up, and drives it with
// synthesized Qt events instead of a real desktop drag. Imports finish asynchronously, so a test
// first drops or clicks, then calls waitForImports, and only then compares the rows with the
// engine's assets.
class MediaBrowserTest : public OrvantaAppTesting::PanelTest {
protected:
    void SetUp() override {
        // The base set-up has to come first because the pane is looked up in what it builds. A
        // failed ASSERT here keeps the test body from running, so the tests use browser without
        // checking it again.
        PanelTest::SetUp();
        browser = pane<MediaBrowserView>("pane.mediaBrowser");
        ASSERT_NE(browser, nullptr);
    }
    // Plays a drag by sending the enter and the drop straight to the browser widget. sendEvent
    // returns only after the handler has run, so the mime data can live on the stack. An ASSERT
    // failing in here leaves only this helper, not the calling test.
    void dropFiles(const std::vector<std::filesystem::path>& files) {
        QMimeData mime;
        QList<QUrl> urls;
        for (const auto& file : files) urls << QUrl::fromLocalFile(QString::fromStdString(file.string()));
        mime.setUrls(urls);
        const QPoint at = browser->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(browser, &enter);
        // The drop of a lone text file passes through here too, so the enter must be accepted even
        // when nothing in the drag will be imported.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(browser, &drop);
    }
    // Returns at once when no import is counted as running, so an import has to be counted by the
    // time the drop or click that starts it returns. The settle afterwards lets the panel catch up
    // before rows are read.
    void waitForImports() {
        ASSERT_TRUE(runEventsUntil([&] { return browser->importsRunning() == 0; }));
        settle();
    }
    // Reads the accessible text of each item, which joins name, kind and duration. The labels are
    // sorted, so expected lists are written in sorted order whatever order the panel shows;
    // capitals sort before small letters, which puts "Interview" ahead of "still".
    QStringList rowLabels() {
        settle();
        QStringList labels;
        for (int i = 0; i < browser->list().count(); ++i)
            labels << browser->list().item(i)->data(Qt::AccessibleTextRole).toString();
        labels.sort();
        return labels;
    }

    // Set in SetUp and never deleted by the fixture.
    MediaBrowserView* browser = nullptr;
};

}  // namespace

// Fractions are cut, not rounded: 599/10 is 59.9 s and gives 0:59, and 3599.999 s gives 59:59.
// Minutes run on past the hour, so 7500 s is 125:00, and an invalid duration reads as zero.
TEST(MediaAssetRowText, FormattedDurationTruncatesToMinutesAndSeconds) {
    const struct {
        Rational duration;
        const char* text;
    } cases[] = {
        {Rational(599, 10), "0:59"},        {Rational(60, 1), "1:00"},     {Rational(0, 1), "0:00"},
        {Rational::invalid(), "0:00"},      {Rational(7500, 1), "125:00"}, {Rational(125, 1), "2:05"},
        {Rational(3599999, 1000), "59:59"},
    };
    for (const auto& c : cases) EXPECT_EQ(MediaAssetRow::formattedDuration(c.duration), c.text) << c.text;
}

// The video parameters stay the same throughout and only isStillImage changes, so the flag alone
// must decide the symbol.
TEST(MediaAssetRowText, AStillPictureHasAStillsIcon) {
    MediaManager::ImportedAsset still;
    still.videoParams = CoreMediaPlus::VideoParams(320, 240, CoreMediaPlus::VideoParams::PixelFormat::bgra8Unorm,
                                                   CoreMediaPlus::ColorSpace::rec709);
    still.isStillImage = true;
    EXPECT_STREQ(MediaAssetRow::kindSymbol(still), "photo.on.rectangle");
    EXPECT_EQ(MediaAssetRow::kindWord(still), "still image");
    still.isStillImage = false;
    EXPECT_STREQ(MediaAssetRow::kindSymbol(still), "video");
}

TEST_F(MediaBrowserTest, DroppedFilesBecomeRowsWithKindSizeAndDuration) {
    EXPECT_FALSE(browser->list().isVisible()) << "the empty state shows first";

    TestSupport::VideoFixtureOptions options;
    // 125 s is two minutes and five seconds, so the label must carry minutes and pad the seconds:
    // 2:05.
    options.seconds = 125;
    options.withAudio = true;
    options.drawIndex = false;
    options.frameRate = "24";
    const auto movie = TestSupport::makeIndexedVideo(harness->folder() / "Interview.mp4", options);
    const auto tone = TestSupport::makeToneAudio(harness->folder() / "tone.wav", {.seconds = 3});
    const auto still = TestSupport::makeStillImage(harness->folder() / "still.png", 640, 360);
    dropFiles({movie, tone, still});
    waitForImports();
    EXPECT_EQ(browser->importMessage(), "");
    // The picture has no length of its own, yet its row is expected to show five seconds.
    EXPECT_EQ(rowLabels(),
              (QStringList{"Interview, video with audio, 2:05", "still, still image, 0:05", "tone, audio only, 0:03"}));
    EXPECT_TRUE(browser->list().isVisible());

    // The row's own texts: the size only for pictures, the duration in every row.
    for (int i = 0; i < browser->list().count(); ++i) {
        // The row widget is separate from the list item, and its labels are found by object name.
        // A missing size label counts as an empty one, so the audio row may do either.
        auto* row = browser->list().itemWidget(browser->list().item(i));
        const auto name = row->findChild<QLabel*>("assetName")->text();
        auto* size = row->findChild<QLabel*>("assetSize");
        const QString expected = name == "Interview" ? "320x240" : name == "still" ? "640x360" : "";
        EXPECT_EQ(size ? size->text() : QString(), expected) << name.toStdString();
    }

    // A drop of nothing but text files dispatches no import.
    const auto notes = harness->folder() / "notes.txt";
    std::ofstream(notes) << "not media";
    // The earlier drop has already imported files, so the count is compared with its value just
    // before this drop and not with zero.
    const int before = executed["media.import"];
    dropFiles({notes});
    settle();
    EXPECT_EQ(browser->importsRunning(), 0);
    // The condition is never true, so this pumps events for the full 100 ms. That gives a late
    // import the chance to show up before the count is checked.
    runEventsUntil([] { return false; }, std::chrono::milliseconds(100));
    EXPECT_EQ(executed["media.import"], before);
    EXPECT_EQ(engine().allImportedAssets().size(), 3u);
}

// File ▸ New Project starts with an empty bin: importing the same files again shows them once, and the new
// project's file holds only them.
TEST_F(MediaBrowserTest, ANewProjectStartsWithAnEmptyBin) {
    const std::vector<std::filesystem::path> files{harness->makeVideo("one.mov", 1), harness->makeVideo("two.mov", 1),
                                                   harness->makeVideo("three.mov", 1)};
    dropFiles(files);
    waitForImports();
    ASSERT_EQ(browser->list().count(), 3);

    // The answer must be in place before the action is triggered, as the imported files leave the
    // project with changes to ask about.
    saveAnswer = SaveChangesAnswer::dontSave;
    window->menus().action("File", "New Project")->trigger();
    ASSERT_TRUE(runEventsUntil([&] { return engine().allImportedAssets().empty(); }));
    EXPECT_EQ(rowLabels(), QStringList{});

    // The very same paths go in again, so any asset left over from the old project would show up
    // as extra rows.
    dropFiles(files);
    waitForImports();
    EXPECT_EQ(rowLabels(), (QStringList{"one, video only, 0:01", "three, video only, 0:01", "two, video only, 0:01"}));
    // Set before Save, since the new project has no folder yet. The saved file is then loaded from
    // disk, which checks what was written and not what the engine holds.
    chosenFolder = folder / "Fresh";
    window->menus().action("File", "Save")->trigger();
    ASSERT_TRUE(runEventsUntil([&] { return std::filesystem::exists(folder / "Fresh" / "project.json"); }));
    const auto saved = ProjectModel::ProjectFileManager().load(folder / "Fresh");
    EXPECT_EQ(saved.bin.items.size(), 3u);
}

// A good and a broken file are chosen together, and the broken one must keep the good one out as
// well.
TEST_F(MediaBrowserTest, TheImportButtonImportsWhatTheChooserGivesAndShowsFailures) {
    const auto good = harness->makeVideo("good.mov", 1);
    const auto broken = harness->folder() / "broken.mov";
    std::ofstream(broken) << "these bytes are no movie";
    std::vector<std::filesystem::path> answer{good, broken};
    // The chooser captures answer by reference, so assigning to it later changes what the next
    // click receives without installing a new chooser.
    browser->setFileChooser([&](QWidget*) { return answer; });

    QTest::mouseClick(&browser->importButton(), Qt::LeftButton);
    waitForImports();
    EXPECT_TRUE(engine().allImportedAssets().empty()) << "nothing of a failed import is recorded";
    EXPECT_TRUE(browser->importMessage().contains("broken.mov")) << browser->importMessage().toStdString();

    // A file the drop would refuse for its extension is imported when chosen; the message goes.
    const auto renamed = harness->folder() / "good.clip";
    // The bytes are those of the good movie, so only the extension differs.
    std::filesystem::copy_file(good, renamed);
    answer = {renamed};
    QTest::mouseClick(&browser->importButton(), Qt::LeftButton);
    waitForImports();
    ASSERT_EQ(engine().allImportedAssets().size(), 1u);
    EXPECT_EQ(browser->importMessage(), "");

    // A cancelled chooser imports nothing.
    answer.clear();
    QTest::mouseClick(&browser->importButton(), Qt::LeftButton);
    EXPECT_EQ(browser->importsRunning(), 0);
}

TEST_F(MediaBrowserTest, ARowDraggedOntoALaneIsInsertedAtTheDropTime) {
    const auto asset = harness->importVideo("drag me.mov", 3);
    const auto track = harness->addTrack(CoreMediaPlus::TrackType::video);
    settle();
    ASSERT_EQ(browser->list().count(), 1);
    // The test owns the drag's data and only lends it to the two events below, so it has to
    // outlive both.
    std::unique_ptr<QMimeData> payload(browser->list().dragData(browser->list().item(0)));
    ASSERT_NE(payload, nullptr);
    const auto transfer = MediaAssetTransfer::readFrom(*payload);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->assetID, asset.id);
    EXPECT_DOUBLE_EQ(transfer->durationSeconds, 3.0);

    auto* timeline = pane<TimelinePanelView>("pane.timeline");
    auto& lanes = timeline->lanes();
    // The x position is worked out from the lanes' current zoom, and y is the middle of the first
    // row. The cast cuts to a whole pixel, so the exact start time expected below needs that pixel
    // to map back to 2 s.
    const QPoint at(static_cast<int>(TimeMapping::xForTime(Rational(2, 1), lanes.zoom())),
                    TimelineLayout::rowTop(0) + TimelineLayout::trackHeight / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lanes, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&lanes, &drop);
    // The clip's arrival is awaited, as it need not be on the track when the drop event returns.
    ASSERT_TRUE(runEventsUntil([&] { return OrvantaAPI::liveTimeline(engine()).clipsOnTrack(track).size() == 1; }));
    const auto clip = OrvantaAPI::liveTimeline(engine()).clipsOnTrack(track).front();
    EXPECT_EQ(clip->startTime(), Rational(2, 1));
    EXPECT_EQ(clip->sourceAssetID(), asset.id);
    EXPECT_EQ(clip->duration(), Rational(3, 1));
}

TEST_F(MediaBrowserTest, DoubleClickLoadsTheSourceViewer) {
    harness->importVideo("first.mov", 1);
    const auto second = harness->importVideo("second.mov", 1);
    settle();
    ASSERT_EQ(browser->list().count(), 2);
    // The row is found by its label because the test does not rely on the order in which the list
    // shows the two imports.
    int row = 0;
    while (browser->list().item(row)->data(Qt::AccessibleTextRole).toString() != "second, video only, 0:01") ++row;
    auto* item = browser->list().item(row);
    // visualItemRect gives viewport coordinates, so the mouse events go to the viewport and not to
    // the list itself.
    const QPoint at = browser->list().visualItemRect(item).center();
    QTest::mouseClick(browser->list().viewport(), Qt::LeftButton, {}, at);  // the double click's first press
    QTest::mouseDClick(browser->list().viewport(), Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(engine().viewer().sourceAssetID(), std::optional(second.id));
    EXPECT_EQ(engine().viewer().sourceAssetURL(), std::optional(second.url));
}

TEST_F(MediaBrowserTest, ARowMakesItsProxyAndTheSwitchMakesPlaybackReadIt) {
    const auto asset = harness->importVideo("heavy.mov", 1);
    settle();
    ASSERT_EQ(browser->list().count(), 1);
    // The menu is built for one asset, with the proxy action at index 0 and relinking at index 1.
    auto menu = browser->assetMenu(asset.id);
    ASSERT_NE(menu, nullptr);
    const auto actions = menu->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "Generate Proxy");
    EXPECT_TRUE(actions[0]->isEnabled());
    EXPECT_EQ(actions[1]->text(), "Relink Media...");
    EXPECT_FALSE(actions[1]->isEnabled()) << "the file is where it was imported from";

    actions[0]->trigger();
    // Proxy and relink work is counted apart from imports, so waitForImports would not wait for
    // it.
    ASSERT_TRUE(runEventsUntil([&] { return browser->mediaTasksRunning() == 0; }));
    settle();
    EXPECT_EQ(browser->importMessage(), "");
    EXPECT_EQ(browser->assetStatus(asset.id), "Proxy ready");
    // Mappings are keyed by the source file's path, and the value is the proxy's path.
    const auto proxy = engine().proxy().manager().allMappings().at(asset.url);
    EXPECT_EQ(proxy.parent_path(), OrvantaAPI::ProxyAPI::defaultOutputDirectory());
    EXPECT_TRUE(std::filesystem::is_regular_file(proxy));

    // The status tells a proxy that exists from one in use: "Proxy ready" turns into "Proxy" once
    // the switch is on.
    QTest::mouseClick(&browser->proxySwitch(), Qt::LeftButton);
    EXPECT_TRUE(engine().proxy().isProxyModeActive());
    settle();
    EXPECT_EQ(browser->assetStatus(asset.id), "Proxy");
    auto* row = browser->list().itemWidget(browser->list().item(0));
    EXPECT_EQ(row->findChild<QLabel*>("assetStatus")->text(), "Proxy");
    QTest::mouseClick(&browser->proxySwitch(), Qt::LeftButton);
    EXPECT_FALSE(engine().proxy().isProxyModeActive());
}

TEST_F(MediaBrowserTest, AnOfflineRowIsRelinkedToTheFileFoundInTheChosenFolder) {
    const auto asset = harness->importVideo("moved.mov", 1);
    const auto archive = harness->folder() / "archive";
    // The file goes one level below the folder that will be chosen, so relinking must search
    // subfolders and not just the folder itself.
    std::filesystem::create_directories(archive / "day1");
    std::filesystem::rename(asset.url, archive / "day1/moved.mov");
    settle();
    browser->setFolderChooser([&](QWidget*) { return archive; });
    auto menu = browser->assetMenu(asset.id);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(browser->assetStatus(asset.id), "Offline");
    EXPECT_FALSE(menu->actions()[0]->isEnabled()) << "no proxy of a file that is not there";
    ASSERT_TRUE(menu->actions()[1]->isEnabled());
    menu->actions()[1]->trigger();
    ASSERT_TRUE(runEventsUntil([&] { return browser->mediaTasksRunning() == 0; }));
    settle();
    // The asset keeps its id and only its path changes. The empty status shows that the row no
    // longer counts as offline.
    EXPECT_EQ(engine().importedAsset(asset.id)->url, archive / "day1/moved.mov");
    EXPECT_EQ(browser->assetStatus(asset.id), "");
    EXPECT_EQ(browser->importMessage(), "");
}
