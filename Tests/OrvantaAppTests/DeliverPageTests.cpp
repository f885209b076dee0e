// The deliver page of the Deliver workspace against the real engine: real exports of a generated movie
// checked with ffprobe, the outcome kept by the export facade across workspace switches, a missing folder,
// a cancelled export that leaves the old file, and the choices' labels, presets and size estimates.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include "CommandBus/CommandDispatcher.h"
#include "OrvantaAPI/Commands/ProjectCommands.h"
#include "OrvantaAPI/Facades/ExportAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "Platform/Core/MainExecutor.h"
#include "OrvantaApp/Deliver/DeliverView.h"
#include "PanelTestSupport.h"
#include "ProjectModel/Project.h"
#include "Support/Subprocess.h"
#include "Support/TempDir.h"

namespace {

using namespace OrvantaAppTesting;
using namespace OrvantaApp;
using CoreMediaPlus::TrackType;
using Platform::Media::ExportPreset;
namespace fs = std::filesystem;

// Returns ffprobe's output as key=value lines without section wrappers (nw=1), which the tests
// search for the pairs they expect. A failed run marks the test as failed but still returns the
// output.
std::string probe(const fs::path& file, const std::string& entries, const char* stream = "v:0") {
    const auto result = TestSupport::runProcess({"ffprobe", "-v", "error", "-select_streams", stream, "-show_entries",
                                                 entries, "-of", "default=nw=1", file.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST(ExportChoicesTest, EstimatesFollowTheBitRatesAndSizes) {
    using R = CoreMediaPlus::Rational;
    // The first row implies 2.5 MB per second for H.264 at 1080p (150 MB / 60 s). So 409.6 s make
    // exactly 1024 MB and are still shown in MB, while 409.7 s make 1024.25 MB and change to GB. A
    // zero duration has no estimate and shows two dashes.
    const struct {
        R seconds;
        ExportFormat format;
        ExportResolution resolution;
        const char* text;
    } cases[] = {{R(60, 1), ExportFormat::h264, ExportResolution::r1080p, "150 MB"},
                 {R(60, 1), ExportFormat::prores4444, ExportResolution::r4k, "9.7 GB"},
                 {R(10, 1), ExportFormat::prores422, ExportResolution::r720p, "81 MB"},
                 {R(4096, 10), ExportFormat::h264, ExportResolution::r1080p, "1024 MB"},
                 {R(4097, 10), ExportFormat::h264, ExportResolution::r1080p, "1.0 GB"},
                 {R(60, 1), ExportFormat::h265, ExportResolution::r1080p, "112 MB"},
                 {R(60, 1), ExportFormat::proresProxy, ExportResolution::r1080p, "270 MB"},
                 {R(0, 1), ExportFormat::h264, ExportResolution::r1080p, "--"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(estimatedSize(c.seconds, c.format, c.resolution), c.text);
    }
    const R film(24, 1);
    // 181/2 s is 90.5 s: one minute, thirty seconds, and half a second, which is 12 frames at 24
    // per second. A negative duration is shown as zero.
    EXPECT_EQ(formatDuration(R(181, 2), film), "00:01:30:12");
    EXPECT_EQ(formatDuration(R(0, 1), film), "00:00:00:00");
    EXPECT_EQ(formatDuration(R(241, 24), film), "00:00:10:01") << "frames counted exactly";
    EXPECT_EQ(formatDuration(R(-1, 2), film), "00:00:00:00");
    // The project's rate: 16.92 s is 16 s and 23 frames at 25 per second (not 22 at 24).
    EXPECT_EQ(formatDuration(R(423, 25), R(25, 1)), "00:00:16:23");
    // One frame at 29.97: 1001/30000 s times 30000/1001 is exactly 1, which rounding in floating
    // point could turn into 0.
    EXPECT_EQ(formatDuration(R(1001, 30000), R(30000, 1001)), "00:00:00:01");
    EXPECT_EQ(formatDuration(R(181, 2), R::invalid()), "00:01:30:12");  // no usable rate: 24

    // The preset does not carry the chosen size: H.264 at 720p maps to the 1080p preset, and
    // ProRes Proxy has the same preset at 4K. Width, height and frame rate travel separately, in
    // the settings that exportSettings makes.
    EXPECT_EQ(mapToExportPreset(ExportFormat::h264, ExportResolution::r720p), ExportPreset::h264_1080p);
    EXPECT_EQ(mapToExportPreset(ExportFormat::h265, ExportResolution::r4k), ExportPreset::h265_4k);
    EXPECT_EQ(mapToExportPreset(ExportFormat::proresProxy, ExportResolution::r4k), ExportPreset::proresProxy);
    const auto settings = exportSettings(ExportResolution::r4k, ExportFrameRate::fps2997);
    EXPECT_EQ(settings.width, 3840);
    EXPECT_EQ(settings.height, 2160);
    EXPECT_EQ(settings.frameRate, CoreMediaPlus::Rational(30000, 1001));

    // Labels are matched exactly, including case. Frame rates are looked up by the bare number,
    // without the " fps" that the picker shows.
    EXPECT_EQ(exportResolutionFrom("4K UHD"), ExportResolution::r4k);
    EXPECT_FALSE(exportResolutionFrom("4k uhd"));
    EXPECT_EQ(exportFormatFrom("ProRes Proxy"), ExportFormat::proresProxy);
    EXPECT_EQ(exportFrameRateFrom("29.97"), ExportFrameRate::fps2997);
    EXPECT_FALSE(exportFrameRateFrom("24 fps"));

    // A known or missing extension becomes the container's: mov for ProRes, mp4 for H.264 and
    // H.265. Dots in a folder name or at the start of a file name do not begin an extension, and
    // of several extensions only the last is replaced, whatever its case.
    EXPECT_EQ(withContainerExtension("~/Desktop/export.mp4", ExportFormat::prores422), "~/Desktop/export.mov");
    EXPECT_EQ(withContainerExtension("/tmp/cut", ExportFormat::h264), "/tmp/cut.mp4");
    EXPECT_EQ(withContainerExtension("/tmp/v1.2/.hidden", ExportFormat::h265), "/tmp/v1.2/.hidden.mp4");
    EXPECT_EQ(withContainerExtension("/tmp/take.final.MOV", ExportFormat::proresProxy), "/tmp/take.final.mov");
}

class DeliverPageTest : public PanelTest {
protected:
    // The stubs are class-wide defaults of DeliverView, so they are installed before the base
    // SetUp runs and a page made from then on can use them in place of real dialogs.
    void SetUp() override {
        DeliverView::setDefaultReplaceConfirmer([this](QWidget*, const fs::path& file) {
            askedToReplace.push_back(file);
            return agreeToReplace;
        });
        DeliverView::setDefaultFileRevealer([this](const fs::path& file) { revealed.push_back(file); });
        DeliverView::setDefaultSaveChooser([this](QWidget*, const QString& name) {
            proposedName = name;
            return chosenPath;
        });
        PanelTest::SetUp();
    }
    // The stubs capture this fixture and would outlive it as defaults, so they are emptied, after
    // the base class has finished its own teardown.
    void TearDown() override {
        PanelTest::TearDown();
        DeliverView::setDefaultReplaceConfirmer({});
        DeliverView::setDefaultFileRevealer({});
        DeliverView::setDefaultSaveChooser({});
    }

    /// A video track holding a generated movie of `seconds`, with sound.
    void makeEdit(double seconds) { harness->placeVideo("shot.mov", seconds, Rational(0, 1), true); }
    DeliverView* openDeliver() {
        window->workspace().switchTo(WorkspaceType::deliver);
        return pane<DeliverView>("pane.deliver");
    }
    // Picks an entry by its visible text. findText gives -1 for an unknown text; the ASSERT then
    // leaves this helper only, so the calling test continues with the old choice but is marked as
    // failed.
    static void choose(QComboBox& picker, const QString& text) {
        const int index = picker.findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        picker.setCurrentIndex(index);
    }
    /// The page shown now (the workspace may have rebuilt it).
    DeliverView* page() { return pane<DeliverView>("pane.deliver"); }
    // Looks the page up again on each pass, since a workspace switch can replace it while an
    // export runs. No page counts as not there yet. The long default limit is for real encodes;
    // callers that expect no full encode pass a shorter one.
    bool waitForStatus(DeliverView::Status status, std::chrono::seconds limit = std::chrono::seconds(300)) {
        return runEventsUntil(
            [&] {
                auto* shown = window->findChild<DeliverView*>("pane.deliver");
                return shown && shown->status() == status;
            },
            limit);
    }

    TestSupport::TempDir out{"orvanta-deliver"};
    std::vector<fs::path> askedToReplace;
    // Read at the moment the page asks, so a test can change the answer between two starts.
    bool agreeToReplace = true;
    std::vector<fs::path> revealed;
    QString proposedName;
    std::optional<fs::path> chosenPath;
};

// No movie is placed here, so the timeline is empty: the duration is zero, the size has no
// estimate and the start button is disabled.
TEST_F(DeliverPageTest, ANewPageShowsItsInitialChoices) {
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    EXPECT_EQ(deliver->codecPicker().currentText(), "H.264");
    EXPECT_EQ(deliver->resolutionPicker().currentText(), "1080p");
    EXPECT_EQ(deliver->frameRatePicker().currentText(), "24 fps");
    EXPECT_EQ(deliver->outputPath().text(), "~/Desktop/export.mp4");
    EXPECT_EQ(deliver->durationText(), "00:00:00:00");
    EXPECT_EQ(deliver->sizeText(), "--");
    EXPECT_EQ(deliver->status(), DeliverView::Status::ready);
    EXPECT_FALSE(deliver->startButton().isEnabled()) << "nothing to export";

    // Browse proposes the path's file name and takes the chosen path, with the container's extension.
    chosenPath = out.path() / "chosen.mp4";
    deliver->browseButton().click();
    EXPECT_EQ(proposedName, "export.mp4");
    EXPECT_EQ(deliver->outputPath().text().toStdString(), chosenPath->string());
    choose(deliver->codecPicker(), "ProRes 422");
    EXPECT_EQ(deliver->outputPath().text().toStdString(), chosenPath->string()) << "only a start corrects the path";
}

// The rate offered is the project's, and follows it when it changes (as the first clip placed changes it); a
// rate the user picks stays until the project's rate changes again. A project rate the page does not offer
// leaves the choice as it was.
TEST_F(DeliverPageTest, TheRateOfferedIsTheProjectsUntilTheUserPicksAnother) {
    // Changes only the frame rate in a copy of the current settings, then lets pending events run
    // so that an open page can follow.
    const auto setProjectRate = [&](Rational rate) {
        auto settings = engine().project().settings;
        settings.frameRate = rate;
        engine().projectAPI().updateSettings(settings);
        settle();
    };
    // Set before the page is opened, so this checks the rate a page starts with; the next change
    // checks an open page.
    setProjectRate(Rational(25, 1));
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    EXPECT_EQ(deliver->frameRatePicker().currentText(), "25 fps");
    setProjectRate(Rational(30000, 1001));
    EXPECT_EQ(deliver->frameRatePicker().currentText(), "29.97 fps");

    choose(deliver->frameRatePicker(), "60 fps");
    makeEdit(1.0);
    settle();
    EXPECT_EQ(deliver->frameRatePicker().currentText(), "60 fps") << "the user's pick stays";
    setProjectRate(Rational(50, 1));
    EXPECT_EQ(deliver->frameRatePicker().currentText(), "60 fps") << "50 fps is not offered";
    // 24 is offered, so this change of the project's rate replaces the user's 60, which the
    // unoffered 50 left in place.
    setProjectRate(Rational(24, 1));
    EXPECT_EQ(deliver->frameRatePicker().currentText(), "24 fps");
}

// The whole road: a 2 s H.264 1080p export at 30 fps from the page, with a workspace switch while it runs;
// the typed extension is corrected and shown, the file is what was chosen.
TEST_F(DeliverPageTest, ExportsTheTimelineAndKeepsTheOutcomeAcrossAWorkspaceSwitch) {
    makeEdit(2.0);
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    EXPECT_EQ(deliver->durationText(), "00:00:02:00");
    // 2 s at the 2.5 MB per second of H.264 at 1080p.
    EXPECT_EQ(deliver->sizeText(), "5 MB");
    choose(deliver->frameRatePicker(), "30 fps");
    deliver->outputPath().setText(QString::fromStdString((out.path() / "movie.mkv").string()));
    deliver->startButton().click();
    const fs::path movie = out.path() / "movie.mp4";
    EXPECT_EQ(deliver->outputPath().text().toStdString(), movie.string());
    // Waits until the export is really running, so that the switch below takes the page away in
    // the middle of it.
    ASSERT_TRUE(waitForStatus(DeliverView::Status::exporting));

    window->workspace().switchTo(WorkspaceType::edit);
    settle();
    ASSERT_TRUE(openDeliver());
    EXPECT_EQ(page()->status(), DeliverView::Status::exporting) << "the new page shows the running export";
    ASSERT_TRUE(waitForStatus(DeliverView::Status::complete));
    EXPECT_EQ(page()->percentText(), "100%");
    // The bar counts in thousandths, so 1000 is the same as the 100% above.
    EXPECT_EQ(page()->progressBar().value(), 1000);

    const auto format = probe(movie, "format=format_name", "v:0");
    // ffprobe reports one comma-separated list of names for the MOV and MP4 family, hence a search
    // and not a comparison.
    EXPECT_NE(format.find("mp4"), std::string::npos) << format;
    const auto stream = probe(movie, "stream=codec_name,width,height,r_frame_rate");
    EXPECT_NE(stream.find("codec_name=h264"), std::string::npos) << stream;
    EXPECT_NE(stream.find("width=1920"), std::string::npos) << stream;
    EXPECT_NE(stream.find("height=1080"), std::string::npos) << stream;
    EXPECT_NE(stream.find("r_frame_rate=30/1"), std::string::npos) << stream;

    page()->revealButton().click();
    settle();
    EXPECT_EQ(revealed, std::vector<fs::path>{movie});
    EXPECT_EQ(page()->status(), DeliverView::Status::ready);
    // Revealing the file also closes the outcome: the page is ready again and the facade no longer
    // holds a result.
    EXPECT_FALSE(engine().exportAPI().lastOutcome());
}

TEST_F(DeliverPageTest, ProResProxyAt720pWritesAQuickTimeMovieOfThatSizeAndRate) {
    makeEdit(1.0);
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    choose(deliver->codecPicker(), "ProRes Proxy");
    choose(deliver->resolutionPicker(), "720p");
    choose(deliver->frameRatePicker(), "25 fps");
    deliver->outputPath().setText(QString::fromStdString((out.path() / "proxy.mp4").string()));
    deliver->startButton().click();
    ASSERT_TRUE(waitForStatus(DeliverView::Status::complete));
    const fs::path movie = out.path() / "proxy.mov";
    EXPECT_EQ(page()->outputPath().text().toStdString(), movie.string());
    // The extension is corrected before anything is written, so no file appears under the typed
    // name.
    EXPECT_FALSE(fs::exists(out.path() / "proxy.mp4"));
    const auto stream = probe(movie, "stream=codec_name,profile,width,height,r_frame_rate");
    EXPECT_NE(stream.find("codec_name=prores"), std::string::npos) << stream;
    EXPECT_NE(stream.find("profile=Proxy"), std::string::npos) << stream;
    // The 720p size has to come from the export settings, as the ProRes Proxy preset is the same
    // for every size tested above.
    EXPECT_NE(stream.find("width=1280"), std::string::npos) << stream;
    EXPECT_NE(stream.find("height=720"), std::string::npos) << stream;
    EXPECT_NE(stream.find("r_frame_rate=25/1"), std::string::npos) << stream;
    const auto format = probe(movie, "format=format_name", "v:0");
    EXPECT_NE(format.find("mov"), std::string::npos) << format;
}

TEST_F(DeliverPageTest, AMissingFolderEndsInExportFailedWithTheReason) {
    makeEdit(1.0);
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    deliver->outputPath().setText(QString::fromStdString((out.path() / "missing" / "movie.mp4").string()));
    deliver->startButton().click();
    ASSERT_TRUE(waitForStatus(DeliverView::Status::failed, std::chrono::seconds(60)));
    EXPECT_EQ(page()->failureText(), "Output directory does not exist");
    // The export reports the missing folder and does not create it.
    EXPECT_FALSE(fs::exists(out.path() / "missing"));
    page()->dismissButton().click();
    settle();
    EXPECT_EQ(page()->status(), DeliverView::Status::ready);
}

// After an export, failed or complete, the next one can start at once: Start Render stays under the outcome.
TEST_F(DeliverPageTest, StartRenderStaysAvailableAfterAFailureAndAfterAnExport) {
    makeEdit(1.0);
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    // Asks page() again at each call, so it judges the page shown at that moment.
    const auto startable = [&] { return page()->startButton().isVisible() && page()->startButton().isEnabled(); };
    deliver->outputPath().setText(QString::fromStdString((out.path() / "missing" / "movie.mp4").string()));
    deliver->startButton().click();
    ASSERT_TRUE(waitForStatus(DeliverView::Status::failed, std::chrono::seconds(60)));
    EXPECT_TRUE(page()->dismissButton().isVisible());
    EXPECT_TRUE(startable());

    // The first pass starts from the failed export above, the second from the completed first one,
    // so both outcomes are followed by a new start. After a success the page offers Reveal in
    // place of Dismiss.
    for (const char* name : {"first.mp4", "second.mp4"}) {
        SCOPED_TRACE(name);
        page()->outputPath().setText(QString::fromStdString((out.path() / name).string()));
        page()->startButton().click();
        ASSERT_TRUE(waitForStatus(DeliverView::Status::complete));
        EXPECT_TRUE(fs::is_regular_file(out.path() / name));
        EXPECT_TRUE(page()->revealButton().isVisible());
        EXPECT_FALSE(page()->dismissButton().isVisible());
        EXPECT_TRUE(startable());
    }
}

// An existing file is replaced only with the user's agreement, and a cancelled export (from a page built
// after the export started) leaves it byte for byte.
TEST_F(DeliverPageTest, CancelLeavesTheOldFileAndReturnsToReady) {
    // Six seconds at 4K give the encoder enough work for the export to be still running when
    // Cancel is clicked.
    makeEdit(6.0);
    const fs::path movie = out.path() / "keep.mp4";
    // Plain text in place of a movie: if the export wrote to this file before finishing, the
    // comparison at the end would show it.
    TestSupport::writeFile(movie, "the previous export");
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    choose(deliver->resolutionPicker(), "4K UHD");
    deliver->outputPath().setText(QString::fromStdString(movie.string()));

    agreeToReplace = false;
    deliver->startButton().click();
    EXPECT_EQ(askedToReplace, std::vector<fs::path>{movie});
    EXPECT_EQ(deliver->status(), DeliverView::Status::ready) << "declined: nothing starts";

    agreeToReplace = true;
    deliver->startButton().click();
    // Progress above zero means that frames are being worked on, so the cancel interrupts a
    // running export and not one that has yet to begin.
    ASSERT_TRUE(runEventsUntil([&] { return engine().exportAPI().progress() > 0.0f; }));
    window->workspace().switchTo(WorkspaceType::edit);
    settle();
    ASSERT_TRUE(openDeliver());
    ASSERT_EQ(page()->status(), DeliverView::Status::exporting);
    page()->cancelButton().click();
    ASSERT_TRUE(waitForStatus(DeliverView::Status::ready, std::chrono::seconds(60)));
    EXPECT_FALSE(engine().exportAPI().isExporting());
    // A cancel is not a failure: the page goes back to ready without a reason to show.
    EXPECT_EQ(page()->failureText(), "");
    EXPECT_EQ(TestSupport::readFile(movie), "the previous export");
}

// An export a script started (through the command bus, not this page) shows on the page as running, and the
// page's Cancel stops it: no file is written, and the page returns to ready.
TEST_F(DeliverPageTest, CancelStopsAnExportAScriptStarted) {
    makeEdit(2.0);
    // Slowed down to an hour: the export would run far longer than this test.
    auto& timeline = OrvantaAPI::liveTimeline(engine());
    // At 1/1800 of its speed the 2 s clip lasts 2 × 1800 = 3600 s.
    ASSERT_TRUE(timeline.requestSpeedChange(timeline.allClips().begin()->first, 1.0 / 1800.0));
    auto* deliver = openDeliver();
    ASSERT_TRUE(deliver);
    const fs::path movie = out.path() / "script.mp4";
    // Shared with the coroutine, which may still write its result after a failed ASSERT has left
    // the test body. It stays empty until the command has ended.
    auto finished = std::make_shared<std::optional<CommandBus::CommandResult>>();
    // The lambda captures nothing and takes its values as parameters, because the closure is gone
    // at the end of this statement while parameters live in the coroutine's frame. The engine is
    // passed by reference and must outlive the command.
    Platform::Core::spawn(
        Platform::Core::mainExecutor(),
        [](OrvantaAPI::OrvantaEngine& engine, fs::path movie,
           std::shared_ptr<std::optional<CommandBus::CommandResult>> finished) -> Platform::Core::Task<> {
            auto command = CommandBus::makeCommand(
                OrvantaAPI::ExportCommand({.outputURL = movie, .preset = ExportPreset::h264_1080p}));
            finished->emplace(co_await engine.dispatcher().dispatch(std::move(command)));
        }(engine(), movie, finished));
    ASSERT_TRUE(waitForStatus(DeliverView::Status::exporting, std::chrono::seconds(60)));
    page()->cancelButton().click();
    ASSERT_TRUE(runEventsUntil([&] { return finished->has_value(); }, std::chrono::seconds(300)));
    // The script sees the cancel as a failed command whose message says so, while the page below
    // returns to ready and not to failed.
    ASSERT_TRUE((*finished)->isFailure());
    EXPECT_NE((*finished)->error().message().find("cancelled"), std::string::npos) << (*finished)->error().message();
    ASSERT_TRUE(waitForStatus(DeliverView::Status::ready, std::chrono::seconds(60)));
    EXPECT_FALSE(fs::exists(movie));
}

}  // namespace
