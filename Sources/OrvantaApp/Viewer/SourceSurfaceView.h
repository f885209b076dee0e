#pragma once
// SourceSurfaceView: one media file in the source panel, independent of the program. The surface opens
// the file in a player of its own, keeps it paused on its first frame and draws what that player
// presents, from a display pass every 1/60 second. A new URL replaces the player's item (same player);
// the same URL again changes nothing. The player is paused and released with the surface.
// GUI thread only.
#include <filesystem>
#include <memory>
#include <optional>

#include "OrvantaApp/Viewer/FrameSurface.h"

namespace Platform::Media {
class Player;
}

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

private:
    void loadSource(const std::filesystem::path& url);

    std::shared_ptr<Platform::Media::Player> player_;
    std::optional<std::filesystem::path> currentURL_;
    int loads_ = 0;
};

}  // namespace OrvantaApp
