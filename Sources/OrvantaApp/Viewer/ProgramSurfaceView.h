#pragma once
// ProgramSurfaceView: the picture of the sequence at the playhead. It draws what the transport's player
// presents: one video output of its own is attached to the player's current item, to each item that
// player gets later, and to the player of every rebuild (the engine rebuilds playback after each edit),
// so the paused picture follows the timeline as it is. A display pass runs every 1/120 second and draws
// only when a new frame arrived.
//
// A newly attached, paused player has shown its frame already: the surface then asks the transport to
// seek again to where it is (or is going), which delivers that frame to every output, this one included.
//
// Each frame drawn is also handed to the engine's scope provider (which throttles its analyses).
// The subtitle cues active at the playhead are drawn over the picture (see SubtitleOverlay); the surface
// redraws when they change, with the playhead or with an edit of the subtitle tracks.
// GUI thread only.
#include <memory>
#include <vector>

#include "OrvantaApp/Common/GuiTask.h"
#include "OrvantaApp/Viewer/FrameSurface.h"
#include "Platform/Core/ScopedConnection.h"
#include "TimelineKit/SubtitleCue.h"

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace Platform::Media {
class Player;
class PlayerItem;
}  // namespace Platform::Media

namespace OrvantaApp {

class ProgramSurfaceView final : public FrameSurface {
    Q_OBJECT
public:
    explicit ProgramSurfaceView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~ProgramSurfaceView() override;

    /// The player whose items are tapped (null before the engine has one).
    std::shared_ptr<Platform::Media::Player> currentPlayer() const { return player_.lock(); }

    /// The subtitle cues drawn now, in track order.
    const std::vector<TimelineKit::SubtitleCue>& shownCues() const { return cues_; }

protected:
    void beforeDisplayPass() override;
    void paintEvent(QPaintEvent* event) override;

private:
    void updatePlayer();
    void attach(const std::shared_ptr<Platform::Media::PlayerItem>& item);
    void followSubtitleTracks();
    void updateCues();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::weak_ptr<Platform::Media::Player> player_;
    Platform::Core::ScopedConnection transportConnection_;
    Platform::Core::ScopedConnection itemConnection_;
    Platform::Core::ScopedConnection timeConnection_;
    Platform::Core::ScopedConnection timelineConnection_;
    std::vector<Platform::Core::ScopedConnection> subtitleConnections_;
    std::vector<TimelineKit::SubtitleCue> cues_;
    GuiTaskScope tasks_;
};

}  // namespace OrvantaApp
