// The first picture the program player shows after an edit is the edited timeline's at the playhead, whether
// the new player takes it from what the old one composed, composes it afresh, or reads it through the
// decoders the old player had open.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <vector>

#include "EngineFixture.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/Player.h"
#include "Platform/Media/VideoOutput.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using namespace OrvantaAPITesting;
using namespace std::chrono_literals;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

constexpr int framesPerSecond = 25;

class PictureAfterEditTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-picture-after-edit");
        file = TestSupport::makeIndexedVideo(*folder / "indexed.mp4",
                                             {.width = 320,
                                              .height = 180,
                                              .frameRate = std::to_string(framesPerSecond),
                                              .seconds = 2.0,
                                              .extraOutputArguments = {"-preset", "ultrafast", "-g", "10"}});
    }
    static void TearDownTestSuite() { folder.reset(); }

    void SetUp() override {
        const auto ids = importIntoEngine({file});
        asset = ids.at(0);
    }

    /// Runs `edit` and returns the index of the media frame in the first picture the program player then
    /// shows (-1 when it shows none, or no readable index).
    int firstPictureAfter(const std::function<void()>& edit) {
        const auto shown = engine->playbackPictureCount();
        edit();
        if (!loop.runUntil([&] { return engine->playbackPictureCount() > shown; }, 20s)) return -1;
        // An output attached now gets the picture on screen; paused, nothing has been shown since.
        const auto item = engine->transport().currentPlayer()->mediaPlayer()->currentItem();
        auto output = std::make_shared<Platform::Media::VideoOutput>(
            Platform::Media::VideoOutputSettings{.pixelFormat = Platform::Media::PixelFormat::bgra8});
        item->addOutput(output);
        const bool delivered = loop.runUntil([&] { return output->latestFrame().has_value(); }, 20s);
        item->removeOutput(*output);
        return delivered ? frameIndexOf(*output->latestFrame()) : -1;
    }

    // The index bars of the media (16:9, so it fills the program picture), read on the green channel.
    static int frameIndexOf(const Platform::Media::VideoFrame& frame) {
        const std::uint8_t* row =
            frame.plane(0).data + static_cast<std::ptrdiff_t>(frame.height() / 8) * frame.plane(0).stride;
        std::vector<std::uint8_t> greens(static_cast<std::size_t>(frame.width()));
        for (int x = 0; x < frame.width(); ++x) greens[static_cast<std::size_t>(x)] = row[x * 4 + 1];
        return TestSupport::frameIndexFromLuma(greens.data(), 0, frame.width(), frame.height());
    }

    static int frameAt(Rational sourceTime) {
        return static_cast<int>(std::floor(sourceTime.seconds() * framesPerSecond + 1e-9));
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline std::filesystem::path file;
    Uuid asset;
};

struct PictureEditCase {
    const char* name;
    /// Edits the timeline holding `clip` (the whole file, from time 0, on `track`); the playhead is at 3/2.
    std::function<void(TimelineKit::TimelineModel& timeline, const Uuid& track, const Uuid& clip)> edit;
    /// The media time shown at the playhead afterwards.
    Rational sourceTimeShown;
};

TEST_F(PictureAfterEditTest, TheFirstPictureAfterAnEditIsTheEditedTimelines) {
    const std::vector<PictureEditCase> cases{
        {"a clip added away from the playhead",
         [this](auto& timeline, const Uuid& track, const Uuid&) {
             ASSERT_TRUE(timeline.requestAddClip(asset, track, Rational(4, 1), Rational(0, 1), Rational(1, 1)));
         },
         Rational(3, 2)},
        {"the clip under the playhead split there",
         [](auto& timeline, const Uuid&, const Uuid& clip) {
             ASSERT_TRUE(timeline.requestClipSplit(clip, Rational(3, 2)));
         },
         Rational(3, 2)},
        {"the clip moved later under the playhead (the same file, an earlier frame)",
         [](auto& timeline, const Uuid& track, const Uuid& clip) {
             ASSERT_TRUE(timeline.requestClipMove(clip, track, Rational(1, 1)));
         },
         Rational(1, 2)},
        {"another stretch of the same file put on a track above",
         [this](auto& timeline, const Uuid&, const Uuid&) {
             const auto above = timeline.requestTrackInsert(1, CoreMediaPlus::TrackType::video);
             ASSERT_TRUE(above);
             ASSERT_TRUE(timeline.requestAddClip(asset, *above, Rational(1, 1), Rational(1, 4), Rational(5, 4)));
         },
         Rational(3, 4)},
    };
    for (const PictureEditCase& edit : cases) {
        SCOPED_TRACE(edit.name);
        engine.reset();
        loop.runUntilIdle();
        engine = makeEngine();
        SetUp();
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        const auto track = timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        ASSERT_TRUE(track);
        const auto clip = timeline.requestAddClip(asset, *track, Rational(0, 1), Rational(0, 1), Rational(2, 1));
        ASSERT_TRUE(clip);
        const int before = firstPictureAfter([&] {});
        ASSERT_EQ(before, frameAt(Rational(0, 1))) << "the first player shows the start";
        Platform::Core::runUntilComplete(loop, engine->transport().seek(Rational(3, 2)));

        EXPECT_EQ(firstPictureAfter([&] { edit.edit(timeline, *track, *clip); }), frameAt(edit.sourceTimeShown));
        EXPECT_EQ(engine->transport().currentTime(), Rational(3, 2)) << "the playhead stays";
    }
}

}  // namespace
