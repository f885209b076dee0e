// The timeline panel's paint: 10 tracks of 500 clips each (5,000 clips, names from imported-asset
// records), 200 markers, the lanes at 1920 × 600, scrolled to the middle of the timeline, at zoom 10, 40
// and 200, rendered through the real widget into a QImage. The peer is Qt's own retained scene: a
// QGraphicsView holding the same 5,000 clips as rounded-rectangle items with their names, the 200 marker
// lines and the playhead, rendered at the same size, scale and scroll position (its BSP index, too, draws
// only what is visible).
//
// `BM_PanelPaint` draws the whole static layer each time (what a scroll, zoom or edit costs);
// `BM_PanelPaintCached` repaints over the kept layer. The playhead benchmark plays 10 s of 60 Hz time
// updates (600 transport publications, each followed by the event-loop turn that repaints): the GUI-thread
// time they cost per second of playback, for the panel (its playhead bridge repainting the old and new
// strips) and for the scene (playhead item moved).
//
// Runs under Qt's offscreen platform (set QT_QPA_PLATFORM to change it).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <cstdlib>
#include <memory>
#include <random>

#include "OrvantaAPI/LiveTimeline.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/QtMainExecutor.h"
#include "OrvantaApp/Timeline/TimelineLanesView.h"
#include "OrvantaApp/Timeline/TimelinePanelView.h"
#include "Platform/Core/MainExecutor.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace {

using CoreMediaPlus::Rational;
using Platform::Core::Uuid;

constexpr int trackCount = 10;
constexpr int clipsPerTrack = 500;
constexpr int markerCount = 200;
constexpr int viewportWidth = 1920;
constexpr int viewportHeight = 600;

struct Clip {
    int track;
    Rational start, length;
    std::string name;
};

// One edit for both sides: clips of 2 to 6 s (whole 1/24 s) with gaps of 0 to 1 s, named after assets.
struct Edit {
    std::vector<Clip> clips;
    std::vector<Rational> markers;
    Rational end;

    Edit() {
        std::mt19937 random(22);
        std::uniform_int_distribution<int> length(48, 144), gap(0, 24);
        for (int track = 0; track < trackCount; ++track) {
            std::int64_t at = 0;
            for (int i = 0; i < clipsPerTrack; ++i) {
                at += gap(random);
                const int frames = length(random);
                clips.push_back({track, Rational(at, 24), Rational(frames, 24),
                                 "Take " + std::to_string(track * clipsPerTrack + i)});
                at += frames;
                if (Rational(at, 24) > end) end = Rational(at, 24);
            }
        }
        for (int i = 0; i < markerCount; ++i) markers.push_back(end * Rational(i, markerCount));
    }
};

const Edit& edit() {
    static const Edit shared;
    return shared;
}

struct Panel {
    std::shared_ptr<OrvantaAPI::OrvantaEngine> engine;
    std::unique_ptr<OrvantaApp::TimelinePanelView> view;

    Panel() {
        OrvantaAPI::OrvantaEngineOptions options;
        options.audioDevice = Platform::Audio::AudioOutputOptions::Device::nullSink;
        engine = OrvantaAPI::OrvantaEngine::make("Bench", options);
        auto& timeline = OrvantaAPI::liveTimeline(*engine);
        std::vector<Uuid> tracks;
        for (int t = 0; t < trackCount; ++t)
            tracks.push_back(*timeline.requestTrackInsert(t, CoreMediaPlus::TrackType::video));
        std::vector<MediaManager::ImportedAsset> assets;
        for (const auto& clip : edit().clips) {
            MediaManager::ImportedAsset asset;
            asset.id = Uuid::random();
            asset.name = clip.name;
            asset.url = "/nonexistent/" + clip.name + ".mov";
            asset.duration = clip.length;
            assets.push_back(asset);
            auto made =
                TimelineKit::ClipModel::create(Uuid::random(), asset.id, tracks[static_cast<std::size_t>(clip.track)],
                                               clip.start, Rational::zero(), clip.length);
            timeline.storeClip(std::move(made));
        }
        timeline.recalculateDuration();
        // The names come from the asset table (the files do not exist, so nothing is opened or played).
        engine->registerImportedAssets(assets);
        for (const auto& time : edit().markers)
            timeline.requestAddMarker("", time, TimelineKit::MarkerType::standard,
                                      TimelineKit::TimelineMarker::Color::blue, "");
        view = std::make_unique<OrvantaApp::TimelinePanelView>(engine, OrvantaApp::EditingTool::selection);
        view->resize(viewportWidth + 121, viewportHeight + 60);
        view->show();
        QCoreApplication::processEvents();
        view->lanes().resize(viewportWidth, viewportHeight);
    }
    void scrollToMiddle(double zoom) {
        view->setZoom(zoom);
        QCoreApplication::processEvents();
        view->lanes().resize(viewportWidth, viewportHeight);
        auto& bar = view->scrollBar();
        bar.setValue(bar.maximum() / 2);
    }
};

// Made on first use and released before the application and the main executor go (see main).
std::unique_ptr<Panel> sharedPanel;

Panel& panel() {
    if (!sharedPanel) sharedPanel = std::make_unique<Panel>();
    return *sharedPanel;
}

void BM_PanelPaint(benchmark::State& state) {
    auto& p = panel();
    p.scrollToMiddle(static_cast<double>(state.range(0)));
    QImage image(viewportWidth, viewportHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        p.view->lanes().invalidateStaticLayer();  // what a scroll, zoom or edit costs: the whole layer drawn
        p.view->lanes().render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanelPaint)->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

// A paint with the static layer kept (an overlay or playhead change): the layer copied, the rest drawn.
void BM_PanelPaintCached(benchmark::State& state) {
    auto& p = panel();
    p.scrollToMiddle(static_cast<double>(state.range(0)));
    QImage image(viewportWidth, viewportHeight, QImage::Format_ARGB32_Premultiplied);
    p.view->lanes().render(&image);
    for (auto _ : state) {
        p.view->lanes().render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PanelPaintCached)->Arg(40)->Unit(benchmark::kMillisecond);

struct Scene {
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    QGraphicsLineItem* playhead = nullptr;

    Scene() {
        const QColor blue(10, 132, 255);
        QFont font = QApplication::font();
        font.setPointSizeF(7.5);
        for (const auto& clip : edit().clips) {
            const double x = clip.start.seconds(), w = clip.length.seconds();
            QPainterPath shape;
            shape.addRoundedRect(QRectF(0, 0, w, 42), 0.1, 4);
            auto* item = scene.addPath(shape, Qt::NoPen, QColor(blue.red(), blue.green(), blue.blue(), 178));
            item->setPos(x, 24 + clip.track * 48 + 3);
            auto* text = scene.addSimpleText(QString::fromStdString(clip.name), font);
            text->setBrush(Qt::white);
            text->setParentItem(item);
            text->setFlag(QGraphicsItem::ItemIgnoresTransformations);
            text->setPos(0.2, 15);
        }
        const double height = 24 + trackCount * 48;
        for (const auto& time : edit().markers)
            scene.addLine(time.seconds(), 0, time.seconds(), height, QPen(QColor(0, 122, 255, 100), 0));
        playhead = scene.addLine(0, 0, 0, height, QPen(Qt::red, 0));
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setRenderHint(QPainter::Antialiasing);
        view.resize(viewportWidth, viewportHeight);
        view.show();
        QCoreApplication::processEvents();
    }
    void scrollToMiddle(double zoom) {
        view.resetTransform();
        view.scale(zoom, 1);
        view.centerOn(edit().end.seconds() / 2, viewportHeight / 2.0);
    }
};

std::unique_ptr<Scene> sharedScene;

Scene& scene() {
    if (!sharedScene) sharedScene = std::make_unique<Scene>();
    return *sharedScene;
}

void BM_GraphicsViewPaint(benchmark::State& state) {
    auto& s = scene();
    s.scrollToMiddle(static_cast<double>(state.range(0)));
    QImage image(viewportWidth, viewportHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        s.view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_GraphicsViewPaint)->Arg(10)->Arg(40)->Arg(200)->Unit(benchmark::kMillisecond);

// 600 publications of the playhead (10 s at 60 Hz), each followed by the turn that repaints the widget
// on screen; the figure is GUI-thread milliseconds per second of playback.
void BM_PanelPlayheadAt60Hz(benchmark::State& state) {
    auto& p = panel();
    p.scrollToMiddle(40);
    const double middle = p.view->lanes().scrollOffset() / 40;
    auto& transport = p.engine->transport();
    transport.setPlayer(std::shared_ptr<ViewerKit::PlaybackTarget>());  // no player: each seek publishes at once
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int tick = 0; tick < 600; ++tick) {
            Platform::Core::syncWait(transport.seek(Rational::fromSeconds(middle + tick / 60.0, 600)));
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9 / 10);  // per second of playback
    }
}
BENCHMARK(BM_PanelPlayheadAt60Hz)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_GraphicsViewPlayheadAt60Hz(benchmark::State& state) {
    auto& s = scene();
    s.scrollToMiddle(40);
    const double middle = edit().end.seconds() / 2;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        for (int tick = 0; tick < 600; ++tick) {
            s.playhead->setX(middle - 10 + tick / 60.0);
            QCoreApplication::processEvents();
        }
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9 / 10);
    }
}
BENCHMARK(BM_GraphicsViewPlayheadAt60Hz)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    OrvantaApp::QtMainExecutor executor;
    const Platform::Core::MainExecutorScope scope(executor);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sharedScene.reset();
    sharedPanel.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return 0;
}
