// The inspector in the real main window against the real engine: the tabs and the clip they follow, the
// Clip tab's rows, the Audio tab's fixed rows and the Subs tab's tracks, imports, active cues and quick add.
#include <gtest/gtest.h>

#include <QLabel>

#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

#include "OrvantaAPI/Facades/SubtitleAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaApp/Inspector/ClipInspector.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/Inspector/SubtitleInspector.h"
#include "PanelTestSupport.h"
#include "Support/TempDir.h"
#include "TimelineKit/SRTManager.h"
#include "TimelineKit/TimelineModel.h"

using namespace OrvantaApp;
using CoreMediaPlus::Rational;
using OrvantaAppTesting::runEventsUntil;
using Platform::Core::Uuid;

namespace {

// Gives each test the inspector pane of the main window, and helpers that let pending work settle
// before they look at it. The panel refreshes through events, so reading `view` straight after an
// edit could still show the old state.
class InspectorTest : public OrvantaAppTesting::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        view = pane<InspectorView>("pane.inspector");
        // A fatal failure in SetUp keeps the test body from running, so the tests can use `view`
        // without checking it again.
        ASSERT_NE(view, nullptr);
    }
    // The content widget as a T, or null when something else is displayed, so the cast itself
    // tells which tab is up. The content is fetched anew on each call because it changes with the
    // tab and the selection.
    template <class T>
    T* shown() {
        settle();
        return qobject_cast<T*>(view->content());
    }
    // The empty state is recognised by its object name, which sets it apart from a tab that merely
    // has no rows.
    bool showsNoSelection() {
        settle();
        return view->content()->objectName() == "inspector.empty";
    }
    // Opens the tab by clicking its button, as a user would. The check is an EXPECT because
    // GoogleTest's fatal assertions need a function that returns void.
    SubtitleInspector& subs() {
        QTest::mouseClick(&view->tabButton(InspectorTab::subtitles), Qt::LeftButton);
        auto* tab = shown<SubtitleInspector>();
        EXPECT_NE(tab, nullptr);
        return *tab;
    }
    // Waits for the tab's own tasks, then for the refreshes they cause. A timeout fails the test
    // but only leaves this helper; the caller carries on unless it checks for fatal failures.
    void waitFor(SubtitleInspector& tab) {
        ASSERT_TRUE(runEventsUntil([&] { return tab.tasksRunning() == 0; }));
        settle();
    }
    // Belongs to the window; the fixture only borrows it.
    InspectorView* view = nullptr;
};

}  // namespace

TEST(InspectorTabs, RawValuesAndIcons) {
    // Only the exact raw value is accepted: it is case-sensitive, and the longer word is no alias.
    // The loop below checks that every tab survives the trip to its raw value and back.
    EXPECT_EQ(inspectorTabFrom("Subs"), InspectorTab::subtitles);
    EXPECT_EQ(inspectorTabFrom("subs"), std::nullopt);
    EXPECT_EQ(inspectorTabFrom("Subtitles"), std::nullopt);
    for (auto tab : allInspectorTabs) EXPECT_EQ(inspectorTabFrom(rawValue(tab)), tab);
    EXPECT_STREQ(iconName(InspectorTab::subtitles), "captions.bubble");
}

TEST_F(InspectorTest, TheTabsFollowTheSelectedClipAndShowNoSelectionWithoutOne) {
    EXPECT_TRUE(showsNoSelection());
    EXPECT_EQ(view->tabButton(InspectorTab::clip).accessibleName(), "Clip inspector");
    EXPECT_EQ(view->tabButton(InspectorTab::effects).accessibleDescription(),
              "Show effects properties for the selected clip");
    for (auto tab : {InspectorTab::effects, InspectorTab::audio}) {
        view->setTab(tab);
        EXPECT_TRUE(showsNoSelection());
    }
    auto& tab = subs();
    // The placeholder is itself a row, so a list without tracks still has one entry.
    EXPECT_EQ(tab.trackRows(), QStringList{"No subtitle tracks"});
    EXPECT_EQ(tab.activeCues(), QStringList{});
    EXPECT_FALSE(tab.showsQuickAdd());

    // The clip made here starts at 1 s and lasts 4 s, with its source read from zero at normal
    // speed. The Start, Duration and Source Out values below follow from that.
    const auto clip = selectedClip();
    view->setTab(InspectorTab::clip);
    auto* clipTab = shown<ClipInspector>();
    ASSERT_NE(clipTab, nullptr);
    // Names, not ids; times in the transport's form at the project rate.
    EXPECT_EQ(clipTab->value("Name"), "clip");
    EXPECT_EQ(clipTab->value("File"), "clip.mov");
    EXPECT_EQ(clipTab->value("Enabled"), "Yes");
    // Hours, minutes, seconds and frames; the last field counts frames, not hundredths.
    EXPECT_EQ(clipTab->value("Start"), "00:00:01:00");
    EXPECT_EQ(clipTab->value("Duration"), "00:00:04:00");
    EXPECT_EQ(clipTab->value("Source Out"), "00:00:04:00");
    EXPECT_EQ(clipTab->value("Speed"), "1.0x");

    // The rows follow edits of the clip while shown.
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestSpeedChange(clip, 2.5));
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestSetClipEnabled(clip, false));
    settle();
    EXPECT_EQ(clipTab->value("Speed"), "2.5x");
    EXPECT_EQ(clipTab->value("Enabled"), "No");
    // At 24 frames per second the remaining 0.6 s is 14.4 frames, and the part frame is cut off.
    EXPECT_EQ(clipTab->value("Duration"), "00:00:01:14") << "4 s at 2.5× lasts 1.6 s: 1 s and 14 frames";

    // A ripple moves the clip without writing it (its chunk of the track moves): a clip before it trimmed shorter
    // with ripple, while a longer clip on another track keeps the duration, writes no field of the shown clip and
    // changes neither the duration nor the clips stored. The rows follow it there and back again.
    auto& timeline = OrvantaAPI::liveTimeline(engine());
    const auto shownClip = timeline.clip(clip);
    ASSERT_NE(shownClip, nullptr);
    // Fills [0, 1/2) on the same track, ahead of the shown clip at 1 s, and so gives the ripple
    // something to shorten.
    const auto before = timeline.requestAddClip(shownClip->sourceAssetID(), shownClip->trackID(), Rational(0, 1),
                                                Rational(0, 1), Rational(1, 2));
    ASSERT_TRUE(before);
    const auto otherTrack = timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::video);
    ASSERT_TRUE(otherTrack);
    // With 60 s on the other track the timeline's length stays at 60 s whatever the ripple does,
    // so a change of duration cannot be what refreshes the rows.
    ASSERT_TRUE(timeline.requestAddClip(shownClip->sourceAssetID(), *otherTrack, Rational(0, 1), Rational(0, 1),
                                        Rational(60, 1)));
    settle();
    ASSERT_TRUE(timeline.requestRippleTrim(*before, CoreMediaPlus::TrimEdge::trailing, Rational(1, 4), {}));
    settle();
    // The earlier clip went from 1/2 s to 1/4 s, which pulls this one 1/4 s forward: 1 - 1/4 = 3/4
    // s, or 18 frames at 24 per second.
    EXPECT_EQ(clipTab->value("Start"), "00:00:00:18");
    // Undo moves the clip back by the same route, so the rows must also follow a change that the
    // panel did not ask for.
    ASSERT_TRUE(timeline.undoManager().undo());
    settle();
    EXPECT_EQ(clipTab->value("Start"), "00:00:01:00");

    // The Audio tab: unity gain and centre, on sliders that cannot be moved.
    view->setTab(InspectorTab::audio);
    auto* audio = shown<AudioInspector>();
    ASSERT_NE(audio, nullptr);
    // Rows are found by object name, so renaming one in the inspector makes the lookup return null
    // and fails the assertion.
    for (const auto& [row, text] : {std::pair{"row.Volume", "0 dB"}, std::pair{"row.Pan", "C"}}) {
        auto* widget = audio->findChild<QWidget*>(row);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->findChild<QLabel*>("value")->text(), text);
        EXPECT_FALSE(widget->findChild<QSlider*>()->isEnabled());
    }

    // A selection naming no clip, and the inspected clip deleted: "No Selection".
    view->setTab(InspectorTab::clip);
    // A fresh id matches no clip in the timeline, which the inspector must treat like an empty
    // selection.
    select(Uuid::random());
    EXPECT_TRUE(showsNoSelection());
    select(clip);
    EXPECT_NE(shown<ClipInspector>(), nullptr);
    // The selection is left as it was, so the panel has to notice for itself that the selected id
    // no longer names a clip.
    ASSERT_TRUE(OrvantaAPI::liveTimeline(engine()).requestClipDelete(clip));
    EXPECT_TRUE(showsNoSelection());
    view->setTab(InspectorTab::subtitles);
    EXPECT_NE(shown<SubtitleInspector>(), nullptr) << "the Subs tab needs no clip";
}

TEST_F(InspectorTest, SubRipFilesImportIntoATrackEachWithTheirReadableCues) {
    const auto folder = TestSupport::sharedTestDataDir() / "srt";
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no SubRip test data at " << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
    // Directory iteration has no defined order. Sorting fixes the order of the imports, and the
    // checks below match tracks to files by index.
    std::sort(files.begin(), files.end());
    auto& tab = subs();
    for (const auto& file : files) {
        // The chooser is static, so it replaces the dialog for the whole class and must be cleared
        // after the loop. The lambda holds its own copy of the path.
        SubtitleInspector::setFileChooser([file](QWidget*) { return file; });
        QTest::mouseClick(&tab.importButton(), Qt::LeftButton);
        // Each import finishes before the next click, so tracks are added in file order and the
        // message read below belongs to this file.
        waitFor(tab);
        EXPECT_EQ(tab.importMessage(), "") << file;
    }
    SubtitleInspector::setFileChooser({});
    const auto& tracks = engine().subtitles().subtitleTracks();
    ASSERT_EQ(tracks.size(), files.size());
    QStringList expectedRows;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Parsing the file again directly gives the expected cues, so the test needs no fixed
        // counts or texts for the data folder.
        const auto cues = TimelineKit::SRTManager().importSRT(files[i]);
        EXPECT_GT(cues.size(), 0u) << files[i];
        EXPECT_EQ(tracks[i]->name(), files[i].stem().string());
        // Fatal on purpose: the loop below indexes both lists with one counter, which needs equal
        // sizes.
        ASSERT_EQ(tracks[i]->cues().size(), cues.size()) << files[i];
        for (std::size_t c = 0; c < cues.size(); ++c) EXPECT_EQ(tracks[i]->cues()[c].text, cues[c].text);
        expectedRows << QString::fromStdString(files[i].stem().string()) + ", " + QString::number(cues.size()) +
                            " cues";
    }
    EXPECT_EQ(tab.trackRows(), expectedRows);
    EXPECT_TRUE(tab.showsQuickAdd());

    // The cues under the playhead, one per track, in track order.
    const auto first = tracks[0]->cues().front();
    harness->seek(first.startTime);
    settle();
    // Cues of other tracks may cover the same moment, so only the first entry is compared; it
    // belongs to the first track because the list is in track order.
    const auto active = tab.activeCues();
    ASSERT_FALSE(active.isEmpty());
    EXPECT_EQ(active.front(), QString::fromStdString(first.text));
}

TEST_F(InspectorTest, ImportsAtOnceFillTheirOwnTracksAndBadFilesSayWhy) {
    const auto a = harness->folder() / "first.srt";
    const auto b = harness->folder() / "second.srt";
    TestSupport::writeFile(a, "1\n00:00:01,000 --> 00:00:02,000\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nAgain\n");
    TestSupport::writeFile(b, "1\n00:00:05,000 --> 00:00:06,500\nOther\n");
    auto& tab = subs();
    tab.importFile(a);
    // Started while the first import may still be running, so a mix-up of their results would put
    // cues in the wrong track.
    tab.importFile(b);
    waitFor(tab);
    const auto& tracks = engine().subtitles().subtitleTracks();
    ASSERT_EQ(tracks.size(), 2u);
    // The two imports may finish in either order, so the expected texts are chosen by track name
    // and not by position.
    for (const auto& track : tracks) {
        const auto expected =
            track->name() == "first" ? std::vector<std::string>{"Hello", "Again"} : std::vector<std::string>{"Other"};
        std::vector<std::string> texts;
        for (const auto& cue : track->cues()) texts.push_back(cue.text);
        EXPECT_EQ(texts, expected) << track->name();
    }

    const auto binary = harness->folder() / "picture.srt";
    static constexpr char jpegStart[] = "\xff\xd8\xff\xe0\x00\x10JFIF\x00\x01\xc3\x28\xa0\xa1";
    // The data contains zero bytes, so the length is passed explicitly; building the string from
    // the pointer alone would stop at the first one. The minus one leaves out the literal's own
    // terminator.
    TestSupport::writeFile(binary, std::string(jpegStart, sizeof jpegStart - 1));
    tab.importFile(binary);
    waitFor(tab);
    EXPECT_EQ(tracks.size(), 2u) << "nothing is added for a file that is not text";
    // Only the opening is fixed, with the file's name in it. The reason after the colon may be
    // worded freely.
    EXPECT_TRUE(tab.importMessage().startsWith("Could not import picture.srt: ")) << tab.importMessage().toStdString();
}

TEST_F(InspectorTest, QuickAddPutsAThreeSecondCueAtThePlayheadOnTheFirstTrack) {
    auto& tab = subs();
    QTest::mouseClick(&tab.addTrackButton(), Qt::LeftButton);
    QTest::mouseClick(&tab.addTrackButton(), Qt::LeftButton);
    // The clicks do not promise that the tracks exist at once, so the test waits for both. Two are
    // needed to show that quick add picks the first.
    ASSERT_TRUE(runEventsUntil([&] { return engine().subtitles().subtitleTracks().size() == 2; }));
    settle();
    EXPECT_EQ(tab.trackRows(), (QStringList{"Subtitles, 0 cues", "Subtitles, 0 cues"}));
    // With tracks present, the empty text field is what keeps the button disabled; typing below
    // enables it.
    EXPECT_FALSE(tab.quickAddButton().isEnabled());
    harness->seek(Rational(10, 1));
    QTest::keyClicks(&tab.cueText(), "Hello there");
    EXPECT_TRUE(tab.quickAddButton().isEnabled());
    QTest::mouseClick(&tab.quickAddButton(), Qt::LeftButton);
    waitFor(tab);
    const auto& first = engine().subtitles().subtitleTracks().front();
    ASSERT_EQ(first->cues().size(), 1u);
    EXPECT_EQ(first->cues()[0].text, "Hello there");
    EXPECT_EQ(first->cues()[0].startTime, Rational(10, 1));
    // The playhead stands at 10 s and the cue lasts 3 s, so it covers [10, 13).
    EXPECT_EQ(first->cues()[0].endTime, Rational(13, 1));
    EXPECT_TRUE(tab.cueText().text().isEmpty());
    // Adding the cue did not move the playhead. It still stands at 10 s, the cue's first moment,
    // so the new text is active without another seek.
    EXPECT_EQ(tab.activeCues(), QStringList{"Hello there"});
    EXPECT_EQ(tab.trackRows().front(), "Subtitles, 1 cues");

    // Active from the start inclusive to the end exclusive.
    harness->seek(Rational(13, 1));
    settle();
    // 13 s is exactly the cue's end, which is already outside it.
    EXPECT_EQ(tab.activeCues(), QStringList{});
}
