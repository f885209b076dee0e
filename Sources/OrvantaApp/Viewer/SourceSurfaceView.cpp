#include "OrvantaApp/Viewer/SourceSurfaceView.h"

#include <QPointer>

#include <algorithm>

#include "Platform/Core/MainExecutor.h"
#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/Player.h"

namespace OrvantaApp {

using CoreMediaPlus::Rational;

SourceSurfaceView::SourceSurfaceView(std::filesystem::path sourceURL, QWidget* parent)
    : FrameSurface(std::chrono::milliseconds(16), parent) {
    setObjectName("sourceSurface");
    setAccessibleName("Source picture");
    loadSource(sourceURL);
}

SourceSurfaceView::~SourceSurfaceView() {
    if (!player_) return;
    if (observer_) player_->removeTimeObserver(*observer_);
    player_->pause();
}

void SourceSurfaceView::updateSource(const std::filesystem::path& url) {
    if (currentURL_ && *currentURL_ == url) return;
    loadSource(url);
}

void SourceSurfaceView::loadSource(const std::filesystem::path& url) {
    currentURL_ = url;
    ++loads_;
    auto asset = std::make_shared<Platform::Media::MediaAsset>(url);
    duration_ = Rational::zero();
    try {
        if (const auto info = asset->info(); info && info->duration.isValid()) duration_ = Rational(info->duration);
    } catch (const std::exception&) {
        // A file that cannot be read shows nothing and has no length to move over.
    }
    if (!duration_.isValid() || duration_ < Rational::zero()) duration_ = Rational::zero();
    auto item = std::make_shared<Platform::Media::PlayerItem>(std::move(asset));
    item->addOutput(output());
    if (player_) {
        player_->replaceCurrentItem(std::move(item));
    } else {
        player_ = std::make_shared<Platform::Media::Player>(std::move(item));
        // Delivered on the GUI thread; one already posted when the surface goes finds it gone.
        observer_ = std::make_unique<Platform::Media::TimeObserverToken>(player_->addPeriodicTimeObserver(
            Platform::Core::MediaTime(1, 30), Platform::Core::mainExecutor(),
            [surface = QPointer<SourceSurfaceView>(this)](const Platform::Core::MediaTime&) {
                if (surface) Q_EMIT surface->timeChanged();
            }));
    }
    player_->pause();
    // A paused player shows a frame once asked for one: the seek to the start delivers the first frame.
    player_->seek(Platform::Core::MediaTime(0, 1));
    Q_EMIT timeChanged();
}

void SourceSurfaceView::setRate(double rate) {
    if (!player_) return;
    // At the end going forward (or at the start going back) playing starts over from the other end.
    const Rational now = currentTime();
    if (rate > 0 && duration_ > Rational::zero() && now >= duration_) player_->seek(Platform::Core::MediaTime(0, 1));
    if (rate < 0 && now <= Rational::zero() && duration_ > Rational::zero()) player_->seek(duration_.mediaTime());
    player_->setRate(rate);
    Q_EMIT timeChanged();
}

double SourceSurfaceView::rate() const { return player_ ? player_->rate() : 0.0; }

void SourceSurfaceView::seek(const Rational& time) {
    if (!player_ || !time.isValid()) return;
    player_->seek(std::clamp(time, Rational::zero(), duration_).mediaTime());
    Q_EMIT timeChanged();
}

Rational SourceSurfaceView::currentTime() const {
    if (!player_) return Rational::zero();
    const auto now = player_->currentTime();
    if (!now.isValid() || !now.isNumeric()) return Rational::zero();
    return std::clamp(Rational(now), Rational::zero(), std::max(duration_, Rational::zero()));
}

}  // namespace OrvantaApp
