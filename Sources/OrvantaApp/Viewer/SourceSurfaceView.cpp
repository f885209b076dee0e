#include "OrvantaApp/Viewer/SourceSurfaceView.h"

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/Player.h"

namespace OrvantaApp {

SourceSurfaceView::SourceSurfaceView(std::filesystem::path sourceURL, QWidget* parent)
    : FrameSurface(std::chrono::milliseconds(16), parent) {
    setObjectName("sourceSurface");
    setAccessibleName("Source picture");
    loadSource(sourceURL);
}

SourceSurfaceView::~SourceSurfaceView() {
    if (player_) player_->pause();
}

void SourceSurfaceView::updateSource(const std::filesystem::path& url) {
    if (currentURL_ && *currentURL_ == url) return;
    loadSource(url);
}

void SourceSurfaceView::loadSource(const std::filesystem::path& url) {
    currentURL_ = url;
    ++loads_;
    auto item = std::make_shared<Platform::Media::PlayerItem>(std::make_shared<Platform::Media::MediaAsset>(url));
    item->addOutput(output());
    if (player_) player_->replaceCurrentItem(std::move(item));
    else player_ = std::make_shared<Platform::Media::Player>(std::move(item));
    player_->pause();
    // A paused player shows a frame once asked for one: the seek to the start delivers the first frame.
    player_->seek(Platform::Core::MediaTime(0, 1));
}

}  // namespace OrvantaApp
