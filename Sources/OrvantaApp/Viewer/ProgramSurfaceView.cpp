#include "OrvantaApp/Viewer/ProgramSurfaceView.h"

#include <QPainter>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Viewer/SubtitleOverlay.h"
#include "Platform/Media/Player.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"
#include "TimelineKit/SubtitleTrackModel.h"
#include "TimelineKit/TimelineModel.h"
#include "ViewerKit/TransportController.h"

namespace OrvantaApp {

namespace {

// Takes the playhead when the seek starts, a job after it was queued: taken earlier, it would undo a seek begun
// in between (a click on the ruler), being the later of the two.
Platform::Core::Task<> seekToThePlayhead(ViewerKit::TransportController& transport) {
    co_await transport.seek(transport.stepOrigin());
}

// The seek runs on by itself: a frame that held the engine while the seek waits would keep the engine (and
// its players) alive past the application's teardown whenever the seek's completion is never delivered.
Platform::Core::Task<> seekAgain(GuiTaskToken token, std::weak_ptr<OrvantaAPI::OrvantaEngine> weak) {
    co_await resumeOnGui(token);
    const auto engine = weak.lock();
    if (!engine) co_return;
    Platform::Core::spawn(Platform::Core::mainExecutor(), seekToThePlayhead(engine->transport()));
}

}  // namespace

ProgramSurfaceView::ProgramSurfaceView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : FrameSurface(std::chrono::milliseconds(8), parent), engine_(engine) {
    setObjectName("programSurface");
    setAccessibleName("Program picture");
    transportConnection_ =
        engine->transport().changed().connect([this](ViewerKit::TransportController::Property property) {
            if (property == ViewerKit::TransportController::Property::currentPlayer) updatePlayer();
        });
    connect(this, &FrameSurface::framePresented, this, [this] {
        if (const auto engine = engine_.lock(); engine && presentedFrame())
            engine->scopeDataProvider().submitFrame(*presentedFrame());
    });
    timeConnection_ =
        engine->transport().timePublisher().subscribe([this](const CoreMediaPlus::Rational&) { updateCues(); });
    timelineConnection_ = engine->timeline().changed().connect([this](TimelineKit::TimelineModel::Property property) {
        if (property == TimelineKit::TimelineModel::Property::subtitleTracks) followSubtitleTracks();
    });
    followSubtitleTracks();
    updatePlayer();
}

void ProgramSurfaceView::followSubtitleTracks() {
    subtitleConnections_.clear();
    if (const auto engine = engine_.lock())
        for (const auto& track : engine->timeline().subtitleTracks())
            subtitleConnections_.push_back(track->changed().connect([this](auto) { updateCues(); }));
    updateCues();
}

void ProgramSurfaceView::updateCues() {
    const auto engine = engine_.lock();
    if (!engine) return;
    auto cues = SubtitleOverlay::activeCues(engine->timeline(), engine->transport().currentTime());
    if (SubtitleOverlay::signature(cues) == SubtitleOverlay::signature(cues_)) return;
    cues_ = std::move(cues);
    update();
}

void ProgramSurfaceView::paintEvent(QPaintEvent* event) {
    FrameSurface::paintEvent(event);
    if (cues_.empty()) return;
    QPainter painter(this);
    SubtitleOverlay::paint(painter, pictureRect(), cues_);
}

ProgramSurfaceView::~ProgramSurfaceView() = default;

void ProgramSurfaceView::updatePlayer() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& target = engine->transport().currentPlayer();
    const auto player = target ? target->mediaPlayer() : nullptr;
    if (!player) {
        player_.reset();
        return;
    }
    if (player == player_.lock()) return;
    player_ = player;
    itemConnection_ = player->currentItemChanged().connect(
        [this](const std::shared_ptr<Platform::Media::PlayerItem>& item) { attach(item); });
    attach(player->currentItem());
    if (player->rate() == 0) tasks_.start(seekAgain(tasks_.token(), engine_));
}

void ProgramSurfaceView::attach(const std::shared_ptr<Platform::Media::PlayerItem>& item) {
    if (item && !item->hasOutput(*output())) item->addOutput(output());
}

// A rebuild's player may get its item before this surface hears of the player; checking each pass costs
// one lock and closes that gap.
void ProgramSurfaceView::beforeDisplayPass() {
    if (const auto player = player_.lock()) attach(player->currentItem());
}

}  // namespace OrvantaApp
