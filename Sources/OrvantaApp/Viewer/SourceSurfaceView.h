#pragma once
// SourceSurfaceView: one media file in the source panel, independent of the program. The surface opens
// the file in a player of its own, paused on its first frame, and draws what that player presents, from a
// display pass every 1/60 second. The player is the source's own transport: it plays, pauses, shuttles and
// seeks over the loaded media only (SourceTransportBar drives it), and never moves the program's playhead.
// A new URL replaces the player's item (same player), paused at its start; the same URL again changes
// nothing. The player is paused and released with the surface.
// GUI thread only.
#include <filesystem>
#include <memory>
#include <optional>

#include "CoreMediaPlus/Rational.h"
#include "OrvantaApp/Viewer/FrameSurface.h"

namespace Platform::Media {
class Player;
class TimeObserverToken;
}  // namespace Platform::Media

namespace OrvantaApp {

class SourceSurfaceView final : public FrameSurface {
    Q_OBJECT
public:
    explicit SourceSurfaceView(std::filesystem::path sourceURL, QWidget* parent = nullptr);
    ~SourceSurfaceView() override;

    /// Loads `url` unless it is the one loaded.
    void updateSource(const std::filesystem::path& url);
    const std::optional<std::filesystem::path>& currentURL() const { return currentURL_; }
    /// How many times a file was loaded (the first load included).
    int loadCount() const { return loads_; }
    const std::shared_ptr<Platform::Media::Player>& player() const { return player_; }

    void play() { setRate(1); }
    void pause() { setRate(0); }
    /// Plays at `rate` (negative backwards, 0 pauses).
    void setRate(double rate);
    double rate() const;
    /// Seeks to `time`, kept within the media.
    void seek(const CoreMediaPlus::Rational& time);
    /// Where the source stands, within [0, duration] (0 before a file is loaded).
    CoreMediaPlus::Rational currentTime() const;
    /// The loaded media's length (zero when unknown).
    const CoreMediaPlus::Rational& duration() const { return duration_; }

Q_SIGNALS:
    /// The source's position or rate changed (playing, a seek, a new file).
    void timeChanged();

private:
    void loadSource(const std::filesystem::path& url);

    std::shared_ptr<Platform::Media::Player> player_;
    std::unique_ptr<Platform::Media::TimeObserverToken> observer_;
    CoreMediaPlus::Rational duration_;
    std::optional<std::filesystem::path> currentURL_;
    int loads_ = 0;
};

}  // namespace OrvantaApp
