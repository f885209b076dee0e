// The program picture as a user sees it, through the real main window (Qt's offscreen platform): an App with
// background rendering on (as the editor runs), a 1080p30 H.264 movie with a tone on V1 of a 30 fps project, the
// program surface in the viewer.
//
// `BM_PlaybackThroughProgramSurface`: plays 8 s from the start at rate 1 on the player's clock (the mixer's sound
// clock). At each paint of a new picture it compares the picture's frame with the time the sound has reached:
// counters `shown` (pictures painted), `late` (painted after their frame's interval was over: the sound was a
// frame or more ahead), `dropped` (frames of the played stretch never painted), `behindMax` and
// `behindMedian` (picture behind sound, in frames), and `outputBehindMax`/`outputBehindMedian` (the same for the
// newest frame the player had handed the surface at that paint: what the window's road adds is the difference).
// Load, when wanted, comes from outside (see
// bench/program-playback-vs-ffplay.sh), whose peer is ffplay on the same movie.
//
// `BM_InspectorParameterChange` and `BM_SeekSameFrame`: a Brightness effect on the clip, paused at 2 s. The first
// moves the effect's slider in the inspector (two values in turn) and times until the surface paints the picture
// whose pixels changed (a sum over the picture: a single pixel of the pattern may be white at either value); the
// second seeks the transport to the same frame and times until the surface paints the frame again. Both are wall
// time from the gesture to the paint, each gesture made once the surface shows the player's newest frame;
// `takenMedianMs` is the part until the surface took the new frame.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QSlider>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "BenchProcess.h"
#include "EffectsEngine/EffectInstance.h"
#include "EffectsEngine/EffectStack.h"
#include "OrvantaAPI/Facades/EffectsAPI.h"
#include "OrvantaAPI/Facades/MediaAPI.h"
#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/App.h"
#include "OrvantaApp/Inspector/EffectsInspector.h"
#include "OrvantaApp/Inspector/InspectorView.h"
#include "OrvantaApp/Inspector/ParameterSender.h"
#include "OrvantaApp/Inspector/ParameterRows.h"
#include "OrvantaApp/MainWindowView.h"
#include "OrvantaApp/Viewer/ProgramSurfaceView.h"
#include "Platform/Core/MainExecutor.h"
#include "Platform/Core/Task.h"
#include "Platform/Media/MediaTimeArithmetic.h"
#include "Platform/Media/PixelFormat.h"
#include "Platform/Media/Player.h"
#include "ProjectModel/Project.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using CoreMediaPlus::Rational;
using Clock = std::chrono::steady_clock;

constexpr int frameRate = 30;
constexpr int movieSeconds = 12;
constexpr double playSeconds = 8;

bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

template <class T>
T await(Platform::Core::Task<T> task) {
    struct State {
        bool finished = false;
        std::optional<T> value;
    };
    auto state = std::make_shared<State>();
    Platform::Core::spawn(Platform::Core::mainExecutor(),
                          [](Platform::Core::Task<T> work, std::shared_ptr<State> into) -> Platform::Core::Task<> {
                              into->value.emplace(co_await std::move(work));
                              into->finished = true;
                          }(std::move(task), state));
    if (!runUntil([&] { return state->finished; })) throw std::runtime_error("a task did not finish");
    return std::move(*state->value);
}

void awaitVoid(Platform::Core::Task<> task) {
    await([](Platform::Core::Task<> work) -> Platform::Core::Task<bool> {
        co_await std::move(work);
        co_return true;
    }(std::move(task)));
}

// Notes each paint of the program surface that shows a picture it had not painted before.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(OrvantaApp::ProgramSurfaceView& surface) : surface_(surface) {
        surface.installEventFilter(this);
    }
    std::function<void(const Platform::Media::VideoFrame&)> onNewPicture;

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Paint || surface_.presentedCount() == painted_) return false;
        painted_ = surface_.presentedCount();
        if (onNewPicture && surface_.presentedFrame()) onNewPicture(*surface_.presentedFrame());
        return false;
    }

private:
    OrvantaApp::ProgramSurfaceView& surface_;
    std::uint64_t painted_ = 0;
};

class Editor {
public:
    Editor() : folder_("orvanta-program-window-bench") {
        const auto movie = folder_.path() / "movie.mp4";
        Bench::runProgram({"ffmpeg",
                           "-v",
                           "error",
                           "-y",
                           "-f",
                           "lavfi",
                           "-i",
                           "testsrc2=s=1920x1080:r=" + std::to_string(frameRate) + ":d=" + std::to_string(movieSeconds),
                           "-f",
                           "lavfi",
                           "-i",
                           "sine=frequency=1000:sample_rate=48000:d=" + std::to_string(movieSeconds),
                           "-c:v",
                           "libx264",
                           "-preset",
                           "veryfast",
                           "-pix_fmt",
                           "yuv420p",
                           "-c:a",
                           "aac",
                           movie.string()});
        settings_ = std::make_unique<QSettings>(QString::fromStdString((folder_.path() / "settings.ini").string()),
                                                QSettings::IniFormat);
        OrvantaApp::AppOptions options;
        options.remoteControlPort = 0;
        options.settings = settings_.get();
        options.silentAudio = true;
        options.backgroundRendering = true;
        options.recoveryFolder = folder_.path() / "recovery";
        options.quit = [] {};
        app_ = std::make_unique<OrvantaApp::App>(std::move(options));
        window_ = &app_->openMainWindow();
        window_->resize(1600, 1000);
        window_->show();
        if (!runUntil([&] { return engine().handlersRegistered(); })) throw std::runtime_error("no handlers");
        if (!window_->workspace().configuration().showInspector) window_->workspace().toggleInspector();

        auto project = engine().project();
        project.settings.frameRate = Rational(frameRate, 1);
        engine().setProject(project);
        const auto assets = await(engine().media().importAssetsDirectly({movie}));
        engine().registerImportedAssets(assets);
        auto& timeline = OrvantaAPI::liveTimeline(engine());
        const auto track = *timeline.requestTrackInsert(0, CoreMediaPlus::TrackType::video);
        clip_ = *timeline.requestAddClip(assets.front().id, track, Rational::zero(), Rational::zero(),
                                         Rational(movieSeconds, 1));
        // The viewer puts the surface in once the timeline has a duration.
        if (!runUntil([&] {
                return (surface_ = window_->findChild<OrvantaApp::ProgramSurfaceView*>("programSurface")) != nullptr;
            }))
            throw std::runtime_error("no program surface");
        watch_ = std::make_unique<PaintWatch>(*surface_);
        if (!runUntil([&] { return player() && !engine().playbackRebuildPending() && surface_->presentedFrame(); }))
            throw std::runtime_error("no picture");
    }

    OrvantaAPI::OrvantaEngine& engine() { return app_->engine(); }
    std::shared_ptr<Platform::Media::Player> player() { return surface_ ? surface_->currentPlayer() : nullptr; }
    OrvantaApp::ProgramSurfaceView& surface() { return *surface_; }
    PaintWatch& watch() { return *watch_; }
    OrvantaApp::MainWindowView& window() { return *window_; }
    const Platform::Core::Uuid& clip() const { return clip_; }

private:
    Bench::TemporaryFolder folder_;
    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<OrvantaApp::App> app_;
    OrvantaApp::MainWindowView* window_ = nullptr;
    OrvantaApp::ProgramSurfaceView* surface_ = nullptr;
    std::unique_ptr<PaintWatch> watch_;
    Platform::Core::Uuid clip_;
};

// Made on first use, gone before the QApplication.
std::unique_ptr<Editor> shared;

Editor& editor() {
    if (!shared) shared = std::make_unique<Editor>();
    return *shared;
}

void BM_PlaybackThroughProgramSurface(benchmark::State& state) {
    auto& e = editor();
    auto& transport = e.engine().transport();
    const double frame = 1.0 / frameRate;
    std::vector<double> behind;
    std::vector<double> outputBehind;
    std::set<long> shownFrames;
    long late = 0;
    for (auto _ : state) {
        awaitVoid(transport.seek(Rational::zero()));
        behind.clear();
        shownFrames.clear();
        late = 0;
        bool playing = false;
        e.watch().onNewPicture = [&](const Platform::Media::VideoFrame& picture) {
            const auto player = e.player();
            if (!playing || !player) return;
            const double heard = Platform::Media::toSeconds(player->currentTime());
            const double shown = Platform::Media::toSeconds(picture.time);
            shownFrames.insert(std::lround(shown * frameRate));
            const double frames = (heard - shown) / frame;
            if (const auto latest = e.surface().output()->latestFrame())
                outputBehind.push_back((heard - Platform::Media::toSeconds(latest->time)) / frame);
            behind.push_back(frames);
            if (frames >= 1) ++late;
        };
        playing = true;
        transport.play();
        runUntil([&] {
            const auto player = e.player();
            return player && Platform::Media::toSeconds(player->currentTime()) >= playSeconds;
        });
        transport.pause();
        playing = false;
        e.watch().onNewPicture = {};
    }
    std::sort(behind.begin(), behind.end());
    const long firstShown = shownFrames.empty() ? 0 : *shownFrames.begin();
    const long lastShown = shownFrames.empty() ? 0 : *shownFrames.rbegin();
    state.counters["shown"] = static_cast<double>(behind.size());
    state.counters["late"] = static_cast<double>(late);
    state.counters["dropped"] = static_cast<double>(lastShown - firstShown + 1 - static_cast<long>(shownFrames.size()));
    state.counters["behindMax"] = behind.empty() ? 0 : behind.back();
    state.counters["behindMedian"] = behind.empty() ? 0 : behind[behind.size() / 2];
    std::sort(outputBehind.begin(), outputBehind.end());
    state.counters["outputBehindMedian"] = outputBehind.empty() ? 0 : outputBehind[outputBehind.size() / 2];
    state.counters["outputBehindMax"] = outputBehind.empty() ? 0 : outputBehind.back();
}
BENCHMARK(BM_PlaybackThroughProgramSurface)->Iterations(1)->Unit(benchmark::kMillisecond);

// The brightness slider of the clip's effect in the inspector, the effect added once.
QSlider& brightnessSlider() {
    auto& e = editor();
    static bool added = false;
    if (!added) {
        (void)await(e.engine().effects().addEffect(e.clip(), "builtin.brightness", "Brightness"));
        CoreMediaPlus::SelectionState selection;
        selection.selectedClipIDs = {e.clip()};
        OrvantaAPI::liveTimeline(e.engine()).setSelection(selection);
        added = true;
    }
    auto* inspector = e.window().findChild<OrvantaApp::InspectorView*>("pane.inspector");
    if (!inspector) throw std::runtime_error("no inspector");
    inspector->setTab(OrvantaApp::InspectorTab::effects);
    QSlider* slider = nullptr;
    runUntil([&] {
        auto* tab = qobject_cast<OrvantaApp::EffectsInspector*>(inspector->content());
        auto* row = tab && !tab->cards().empty()
                        ? tab->cards().front()->findChild<OrvantaApp::DescriptorParameterRow*>("parameter.brightness")
                        : nullptr;
        slider = row && row->floatControl() ? &row->floatControl()->slider() : nullptr;
        return slider != nullptr;
    });
    if (!slider) throw std::runtime_error("no brightness slider");
    return *slider;
}

// Waits until the surface has painted the newest frame the player handed it, with no rebuild or parameter send
// under way: the picture on screen is then the one of the edit as it stands. A gesture timed before that could
// take the late paint of the previous state for its own picture and run one state behind from then on.
void settle() {
    auto& e = editor();
    const bool settled = runUntil([&] {
        if (e.engine().playbackRebuildPending() || OrvantaApp::ParameterSender::sendsInFlight() > 0) return false;
        const auto latest = e.surface().output()->latestFrame();
        const auto& shown = e.surface().presentedFrame();
        return latest && shown && latest->plane(0).data == shown->plane(0).data;
    });
    if (!settled) throw std::runtime_error("the picture on screen did not settle");
}

// Pauses at 2 s and waits until the player is quiet and the surface shows its frame.
void parkAtTwoSeconds() {
    auto& e = editor();
    e.engine().transport().pause();
    awaitVoid(e.engine().transport().seek(Rational(2, 1)));
    settle();
}

std::uint64_t pictureSignature(const Platform::Media::VideoFrame& frame);

// From a gesture to the screen, in seconds after the gesture: when the surface took a new frame from its output
// (the player's part, give or take the surface's 8 ms pass) and when it painted the picture `accept` takes.
struct Road {
    double taken = 0;
    double painted = 0;
};

Road timeToPaint(const std::function<void()>& gesture,
                 const std::function<bool(const Platform::Media::VideoFrame&)>& accept) {
    auto& e = editor();
    std::optional<Clock::time_point> painted;
    std::optional<Clock::time_point> taken;
    const auto takenBefore = e.surface().takenCount();
    e.watch().onNewPicture = [&](const Platform::Media::VideoFrame& picture) {
        if (!painted && accept(picture)) painted = Clock::now();
    };
    const auto started = Clock::now();
    gesture();
    if (!runUntil(
            [&] {
                if (!taken && e.surface().takenCount() != takenBefore) taken = Clock::now();
                return painted.has_value();
            },
            std::chrono::seconds(30)))
        throw std::runtime_error("no new picture was painted");
    e.watch().onNewPicture = {};
    const auto since = [&](Clock::time_point at) { return std::chrono::duration<double>(at - started).count(); };
    return {since(taken.value_or(*painted)), since(*painted)};
}

// A sum of the first plane's bytes over every eighth row: a brightness change shows in it wherever the picture
// is not saturated (a single pixel of the test pattern may be white either way).
std::uint64_t pictureSignature(const Platform::Media::VideoFrame& frame) {
    const auto& plane = frame.plane(0);
    const int bytesPerPixel = Platform::Media::isRgb(frame.format()) ? 4 : 1;
    std::uint64_t sum = 0;
    for (int row = 0; row < frame.height(); row += 8)
        for (int x = 0; x < frame.width() * bytesPerPixel; ++x)
            sum += plane.data[static_cast<std::ptrdiff_t>(row) * plane.stride + x];
    return sum;
}

// The median time from the gesture until the surface took the new frame, in milliseconds: the rest of the time
// to the paint is the surface's own (conversion to display size on its worker, the paint).
void reportTaken(benchmark::State& state, std::vector<double> taken) {
    std::sort(taken.begin(), taken.end());
    state.counters["takenMedianMs"] = taken.empty() ? 0 : taken[taken.size() / 2] * 1000;
}

void BM_InspectorParameterChange(benchmark::State& state) {
    QSlider& slider = brightnessSlider();
    parkAtTwoSeconds();
    int round = 0;
    std::vector<double> taken;
    // The picture painted for each of the two values: a value's later pictures must match its first, or the
    // bench timed the paint of another state.
    std::optional<std::uint64_t> pictureOf[2];
    for (auto _ : state) {
        settle();
        const auto before = editor().surface().presentedFrame();
        const std::uint64_t was = before ? pictureSignature(*before) : 0;
        const int which = round++ % 2;
        const int value = slider.maximum() / 2 + (which == 0 ? slider.maximum() / 8 : -slider.maximum() / 8);
        std::uint64_t painted = 0;
        const Road road = timeToPaint([&] { slider.setValue(value); },
                                      [&](const auto& picture) {
                                          painted = pictureSignature(picture);
                                          return painted != was;
                                      });
        if (pictureOf[which] && *pictureOf[which] != painted)
            throw std::runtime_error("the picture painted for a value differs from its earlier one");
        pictureOf[which] = painted;
        taken.push_back(road.taken);
        state.SetIterationTime(road.painted);
    }
    reportTaken(state, taken);
}
BENCHMARK(BM_InspectorParameterChange)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_SeekSameFrame(benchmark::State& state) {
    parkAtTwoSeconds();
    auto& transport = editor().engine().transport();
    std::vector<double> taken;
    for (auto _ : state) {
        settle();
        const Road road =
            timeToPaint([&] { Platform::Core::spawn(Platform::Core::mainExecutor(), transport.seek(Rational(2, 1))); },
                        [](const auto&) { return true; });
        taken.push_back(road.taken);
        state.SetIterationTime(road.painted);
    }
    reportTaken(state, taken);
}
BENCHMARK(BM_SeekSameFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared.reset();
    return 0;
}
