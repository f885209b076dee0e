// Colour grading on the engine: how the facade shapes a clip's graph, and that a grade is what plays,
// exports, saves and loads.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>

#include "CommandBus/CommandDispatcher.h"
#include "MediaManager/AssetImporter.h"
#include "OrvantaAPI/Facades/ColorGradingAPI.h"
#include "OrvantaAPI/Facades/ProjectAPI.h"
#include "OrvantaAPI/Handlers/ExportCommandHandler.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPITests/FacadeFixture.h"
#include "OrvantaAPITests/ProgramPicture.h"
#include "Platform/Core/RunLoopTasks.h"
#include "Platform/Media/VideoDecoder.h"
#include "ProjectModel/Project.h"
#include "Support/MediaFixtures.h"
#include "Support/TempDir.h"
#include "TimelineKit/TimelineModel.h"
#include "Support/EngineReady.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using CoreMediaPlus::ParameterValue;
using CoreMediaPlus::ParameterValues;
using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

// The pairs are typed as double, so a literal such as 2 in {"gainR", 2} is stored as a float
// parameter and not as an integer one.
ParameterValues floats(std::initializer_list<std::pair<const char*, double>> values) {
    ParameterValues parameters;
    for (const auto& [name, value] : values) parameters.set(name, ParameterValue::ofFloat(value));
    return parameters;
}

using ColorGradingFacade = OrvantaAPITesting::FacadeTest;

// The clip id is random and is never placed on a timeline, so the test also shows that the facade
// keeps graphs by id alone and does not look the clip up.
TEST_F(ColorGradingFacade, NodesHangBelowASerialRootInTheOrderAdded) {
    auto& grading = engine->colorGrading();
    const Uuid clip = Uuid::random();
    // Asked twice on purpose: a graph created as a side effect of the first query would be
    // returned by the second.
    EXPECT_EQ(grading.graph(clip), nullptr);  // asking does not create
    EXPECT_EQ(grading.graph(clip), nullptr);

    const auto wheels = *grading.addColorWheelNode(clip);
    const auto graph = grading.graph(clip);
    ASSERT_NE(graph, nullptr);
    auto root = std::dynamic_pointer_cast<EffectsEngine::SerialNode>(graph->root());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->name(), "Root");
    ASSERT_EQ(root->children().size(), 1u);
    EXPECT_EQ(root->children()[0]->id(), wheels);
    EXPECT_EQ(root->children()[0]->name(), "Color Wheels");

    // The root now gets three children in the order wheels, parallel, stray, which is why stray is
    // expected at index 2. The curves node is not among them, as it goes below the parallel node.
    const auto parallel = grading.addParallelNode(clip, "Mix", CoreMediaPlus::BlendMode::screen);
    const auto curves = *grading.addCurvesNode(clip, parallel);
    const auto stray = *grading.addCurvesNode(clip, Uuid::random());  // unknown parent: top level
    EXPECT_EQ(root->children().size(), 3u);
    EXPECT_EQ(root->children()[2]->id(), stray);
    EXPECT_EQ(graph->findNode(parallel)->nodeList()->back()->id(), curves);

    // A wheel node holds no children: the add is refused and nothing is attached.
    EXPECT_EQ(grading.addFilterNode(clip, "CIColorInvert", wheels), std::nullopt);
    // A node that cannot hold children has no list at all, so null is expected here and not an
    // empty list.
    EXPECT_EQ(graph->findNode(wheels)->nodeList(), nullptr);

    // Two calls naming different parameters: gainR from the first must still be there after the
    // second, which names only liftR. Setting parameters therefore merges into the node's values
    // and does not replace them.
    grading.setNodeParameters(clip, wheels, floats({{"gainR", 2}}));
    grading.setNodeParameters(clip, wheels, floats({{"liftR", 0.1}}));
    const auto& kept =
        std::dynamic_pointer_cast<EffectsEngine::ColorWheelNode>(graph->findNode(wheels))->effectParameters();
    EXPECT_EQ(kept.floatValue("gainR", 0), 2);
    EXPECT_EQ(kept.floatValue("liftR", 0), 0.1);
    grading.setNodeParameters(Uuid::random(), wheels, floats({{"gainR", 3}}));  // no graph: nothing happens
    EXPECT_EQ(grading.graph(Uuid::random()), nullptr);
}

TEST_F(ColorGradingFacade, AppliedLUTKeepsItsTableInTheNode) {
    auto& grading = engine->colorGrading();
    const Uuid clip = Uuid::random();
    EffectsEngine::LUTData lut;
    // A cube with 2 steps per channel needs 2 x 2 x 2 = 8 entries, which is what the loop pushes
    // and what the node must still hold at the end.
    lut.size = 2;
    for (int i = 0; i < 8; ++i) lut.entries.push_back({1, 0, 0});  // everything red
    const auto node = grading.applyLUT(clip, lut, "Red");
    const auto filter = std::dynamic_pointer_cast<EffectsEngine::FilterNode>(grading.graph(clip)->findNode(node));
    ASSERT_NE(filter, nullptr);
    ASSERT_NE(filter->lut(), nullptr);
    EXPECT_EQ(filter->lut()->lutData().entries.size(), 8u);
}

// The movie is encoded once and shared by the tests of the suite, while the project, track and
// clips are built again for each test, so a grade made in one test is not carried into the next.
class ColorGradingThroughTheEngine : public OrvantaAPITesting::FacadeTest {
protected:
    static void SetUpTestSuite() {
        folder = std::make_unique<TestSupport::TempDir>("orvanta-grading");
        // The filter paints the lower half of the picture flat 0x808080, the area that
        // meanOfGreyHalf measures. At 24 frames per second, "-g 12" puts key frames at most half a
        // second apart.
        grey = TestSupport::makeIndexedVideo(*folder / "grey.mp4",
                                             {.width = 160,
                                              .height = 120,
                                              .frameRate = "24",
                                              .seconds = 2.0,
                                              .extraFilter = "drawbox=x=0:y=ih/2:w=iw:h=ih/2:color=0x808080:t=fill",
                                              .extraOutputArguments = {"-preset", "ultrafast", "-g", "12"}});
    }
    static void TearDownTestSuite() { folder.reset(); }

    // The base set-up comes first because setUpEdit dereferences the engine.
    void SetUp() override {
        FacadeTest::SetUp();
        setUpEdit(*engine);
    }

    /// Two clips of the grey movie on one track: A over [0, 1), B over [1, 2).
    void setUpEdit(OrvantaAPI::OrvantaEngine& target) {
        // The project is a copy, so the new rate takes effect only once it is handed back with
        // setProject. At 24 frames per second, matching the movie, the times 12/24 and 36/24 used
        // later fall on whole frames.
        auto project = target.project();
        project.settings.frameRate = Rational(24, 1);
        target.setProject(project);
        const auto records = Platform::Core::syncWait(MediaManager::AssetImporter().importAssets({grey}));
        // Registration has to precede the clip requests, which refer to the asset only by its id.
        target.registerImportedAssets(records);
        auto& timeline = OrvantaAPI::liveTimeline(target);
        const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        // Clip B takes the second half of the source and sits at one second, so timeline time
        // equals source time in both clips.
        clipA = *timeline.requestAddClip(records.at(0).id, track, Rational(0, 1), Rational(0, 1), Rational(1, 1));
        clipB = *timeline.requestAddClip(records.at(0).id, track, Rational(1, 1), Rational(1, 1), Rational(2, 1));
    }

    // Channel means on the 0 to 255 scale of the 8-bit samples, so the tolerances in the tests are
    // in those levels.
    struct Mean {
        double r = 0, g = 0, b = 0;
    };
    /// Mean colour of the grey lower half of an RGBA or BGRA frame.
    static Mean meanOfGreyHalf(const Platform::Media::VideoFrame& frame, bool bgra) {
        Mean mean;
        int count = 0;
        const auto& plane = frame.plane(0);
        // Four pixels are left out on each side, which keeps colour bleeding at the grey area's
        // borders out of the mean. A 160 x 120 frame gives rows 64 to 115 and columns 4 to 155,
        // 7904 pixels. The frame must be more than 16 pixels high and 8 wide, or count stays 0 and
        // the division has no meaning.
        for (int y = frame.height() / 2 + 4; y < frame.height() - 4; ++y) {
            for (int x = 4; x < frame.width() - 4; ++x, ++count) {
                // Rows are stepped by the stride, which may exceed four bytes times the width. Red
                // and blue trade places between the two layouts, while green is at offset 1 in
                // both.
                const std::uint8_t* p = plane.data + std::ptrdiff_t(y) * plane.stride + x * 4;
                mean.r += bgra ? p[2] : p[0];
                mean.g += p[1];
                mean.b += bgra ? p[0] : p[2];
            }
        }
        return {mean.r / count, mean.g / count, mean.b / count};
    }

    // Returns the error text, or an empty string on success, so a caller can assert on "" and see
    // the reason when it fails. The handler is bound to the given engine, so each engine that
    // exports has its own registered here.
    std::string exportTo(OrvantaAPI::OrvantaEngine& target, const fs::path& movie) {
        target.dispatcher().registerHandler(makeExportHandler(target, {.speedPreset = "ultrafast"}));
        try {
            Platform::Core::runUntilComplete(
                loop,
                target.dispatcher().dispatch(std::make_shared<OrvantaAPI::ExportCommand>(
                    OrvantaAPI::ExportFields{.outputURL = movie, .preset = OrvantaAPI::ExportPreset::h264_1080p})),
                120s);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    // Decodes to RGBA, so the result goes to meanOfGreyHalf with bgra false. A timescale of 600
    // holds the times in use exactly: 0.5 s is 300 and 1.5 s is 900.
    static Platform::Media::VideoFrame exportedFrame(const fs::path& movie, double seconds) {
        Platform::Media::VideoDecoder decoder(movie, {.outputFormat = Platform::Media::PixelFormat::rgba8});
        return decoder.frameAt(Platform::Core::MediaTime::fromSeconds(seconds, 600));
    }

    // Peak signal-to-noise ratio in decibels over all four bytes of each pixel. The loops take
    // their size from the first frame, so the second must be at least as large.
    static double psnr(const Platform::Media::VideoFrame& a, const Platform::Media::VideoFrame& b) {
        double sum = 0;
        std::size_t count = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width() * 4; ++x, ++count) {
                const double d = double(a.plane(0).data[std::ptrdiff_t(y) * a.plane(0).stride + x]) -
                                 double(b.plane(0).data[std::ptrdiff_t(y) * b.plane(0).stride + x]);
                sum += d * d;
            }
        }
        const double mse = sum / double(count);
        // Identical frames have no error to divide by. Infinity stands for them and passes any
        // lower bound.
        return mse == 0 ? INFINITY : 10 * std::log10(255.0 * 255.0 / mse);
    }

    /// Lifts `clip` towards red on a wheels node and waits for the program to be rebuilt; the node's id.
    Uuid liftTowardsRed(const Uuid& clip) {
        auto& grading = engine->colorGrading();
        const auto wheels = *grading.addColorWheelNode(clip);
        // Read before the parameters are set, so that a rebuild they cause counts as newer however
        // soon it runs.
        const auto rebuilds = engine->playbackRebuildCount();
        grading.setNodeParameters(clip, wheels, floats({{"liftR", 0.1}, {"liftG", -0.05}, {"liftB", 0}}));
        EXPECT_TRUE(loop.runUntil([&] { return engine->playbackRebuildCount() > rebuilds; }, 10s));
        EXPECT_EQ(engine->playbackRebuildFailure(), "");
        return wheels;
    }

    /// The program viewer's mean colours at 0.5 s and 1.5 s, expected lifted towards red and untouched grey.
    std::pair<Mean, Mean> playedLiftedThenUntouched() {
        // 12/24 and 36/24 are the midpoints of the two clips, well away from the cut at one
        // second.
        const auto playedA = OrvantaAPITesting::programFrameAt(loop, *engine, Rational(12, 24));
        const auto playedB = OrvantaAPITesting::programFrameAt(loop, *engine, Rational(36, 24));
        if (!playedA || !playedB) {
            // A fatal gtest assertion cannot be used in a function that returns a value, so the
            // failure is recorded and zero means are returned.
            ADD_FAILURE() << "no program frame";
            return {};
        }
        const Mean a = meanOfGreyHalf(*playedA, true), b = meanOfGreyHalf(*playedB, true);
        // Clip B must be neutral in itself and then serves as the baseline for clip A. Comparing
        // against it rather than a fixed 128 cancels any shift that rendering gives to both.
        EXPECT_LT(std::abs(b.r - b.g), 3) << b.r << " " << b.g << " " << b.b;
        EXPECT_GT(a.r - b.r, 15) << a.r << " " << a.g << " " << a.b;
        EXPECT_LT(a.g, b.g - 5);
        return {a, b};
    }

    /// The movie at 0.5 s and 1.5 s shows what played there.
    static void expectExportedAsPlayed(const fs::path& movie, const Mean& a, const Mean& b) {
        const Mean exportedA = meanOfGreyHalf(exportedFrame(movie, 0.5), false);
        const Mean exportedB = meanOfGreyHalf(exportedFrame(movie, 1.5), false);
        // Four levels of tolerance leave room for the lossy encode and colour conversion, well
        // below the red shift of more than 15 that the grade must produce.
        EXPECT_NEAR(exportedA.r, a.r, 4);
        EXPECT_NEAR(exportedA.g, a.g, 4);
        EXPECT_NEAR(exportedB.r, b.r, 4);
        EXPECT_LT(std::abs(exportedB.r - exportedB.g), 3) << exportedB.r << " " << exportedB.g;
    }

    static inline std::unique_ptr<TestSupport::TempDir> folder;
    static inline fs::path grey;
    Uuid clipA, clipB;
};

TEST_F(ColorGradingThroughTheEngine, LiftTowardsRedPlaysExportsAndComesBackFromTheProjectFile) {
    const Uuid wheels = liftTowardsRed(clipA);

    // The program viewer: clip A is redder than grey, clip B untouched.
    const auto [a, b] = playedLiftedThenUntouched();
    // liftB is 0, so blue has to stay level with the untouched clip while red rises and green
    // falls.
    EXPECT_NEAR(a.b, b.b, 3);

    const TestSupport::TempDir out;
    ASSERT_EQ(exportTo(*engine, out / "graded.mp4"), "");
    expectExportedAsPlayed(out / "graded.mp4", a, b);

    // Saved and loaded into a fresh engine, the grade is back and exports the same picture.
    run(engine->projectAPI().save(out / "project"));
    auto fresh = makeEngine("Fresh");
    // Loading goes through the new engine's handlers, so they have to be in place first.
    ASSERT_TRUE(TestSupport::waitForHandlers(loop, *fresh));
    run(fresh->projectAPI().load(out / "project"));
    // Looked up with ids from the first engine: both the clip's and the node's id must survive the
    // trip through the file.
    const auto graph = fresh->colorGrading().graph(clipA);
    ASSERT_NE(graph, nullptr);
    const auto node = std::dynamic_pointer_cast<EffectsEngine::ColorWheelNode>(graph->findNode(wheels));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->effectParameters().floatValue("liftR", 0), 0.1);
    // Loading must not invent an empty graph for a clip that was never graded.
    EXPECT_EQ(fresh->colorGrading().graph(clipB), nullptr);
    ASSERT_EQ(exportTo(*fresh, out / "reloaded.mp4"), "");
    // 50 dB is a mean squared error of about 0.65, under one level per sample, so two encodes of
    // the same picture pass and a lost grade does not.
    for (const double seconds : {0.5, 1.5})
        EXPECT_GT(psnr(exportedFrame(out / "graded.mp4", seconds), exportedFrame(out / "reloaded.mp4", seconds)), 50)
            << seconds;
    // The second engine goes first and the loop is drained after it, so that work queued by its
    // teardown runs before the test's locals are gone.
    fresh.reset();
    loop.runUntilIdle();
}

// A compound clip's own grade colours the nested timeline it shows: each clip packed into its own compound,
// the first compound lifted towards red; the second compound, ungraded, shows its grey unchanged.
TEST_F(ColorGradingThroughTheEngine, AGradedCompoundClipPlaysAndExportsGraded) {
    auto& timeline = OrvantaAPI::liveTimeline(*engine);
    // Taken while clipA is still on the main timeline. Packing replaces the clip with a
    // placeholder on this track, which is then found by time at 1/2 and 3/2.
    const Uuid track = timeline.clip(clipA)->trackID();
    ASSERT_TRUE(timeline.requestCreateCompoundClip({clipA}));
    ASSERT_TRUE(timeline.requestCreateCompoundClip({clipB}));
    const auto placeholderA = timeline.clipAt(Rational(1, 2), track);
    const auto placeholderB = timeline.clipAt(Rational(3, 2), track);
    ASSERT_TRUE(placeholderA && placeholderB);
    // A placeholder carries the compound's id as its source asset, which is how it leads to the
    // nested timeline.
    ASSERT_TRUE(timeline.compoundClips().contains(placeholderA->sourceAssetID()));

    // The grade goes on the placeholder and not on clipA inside it, so the picture turns red only
    // if the nested result is itself graded.
    liftTowardsRed(placeholderA->id());
    const auto [a, b] = playedLiftedThenUntouched();

    const TestSupport::TempDir out;
    ASSERT_EQ(exportTo(*engine, out / "compound.mp4"), "");
    expectExportedAsPlayed(out / "compound.mp4", a, b);
}

}  // namespace
