/*
 * Shows one channel strip per timeline track, video before audio, with the master strip to their
 * right, and feeds levels to them. A timeline change leads to rebuildRow, which reuses strips by
 * track id so that their view state survives. Metering taps are installed when the view is shown
 * and removed when it is hidden or destroyed; their callbacks find strips through strips_, so they
 * follow each rebuild.
 */
#include "OrvantaApp/Mixer/AudioMixerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/Mixer/MixerChannelStrip.h"
#include "TimelineKit/TimelineModel.h"
#include "TimelineKit/VideoTrackModel.h"

namespace OrvantaApp {

namespace {

constexpr std::uint32_t meterBlockFrames = 1024;
const QColor videoColour(10, 132, 255);
const QColor audioColour(52, 199, 89);

}  // namespace

AudioMixerView::AudioMixerView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.audioMixer");
    setAccessibleName("Audio Mixer");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(PanelWidgets::headerBar("Audio Mixer", this));
    stack->addWidget(PanelWidgets::divider(this));

    // Page 0 is the empty state and page 1 the strips; rebuildRow and showsEmptyState rely on this
    // order.
    body_ = new QStackedLayout;
    auto* empty = PanelWidgets::emptyState("waveform", "No Tracks", QString(), this);
    empty->setObjectName("mixer.empty");
    body_->addWidget(empty);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("mixer.strips");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget(scroll);
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(12, 12, 12, 12);
    row_->setSpacing(2);
    row_->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    auto* divider = PanelWidgets::divider(content, false);
    divider->setFixedHeight(200);
    // The divider, master strip and stretch are added once. rebuildRow inserts track strips from
    // index 0, pushing these right: with three tracks the divider sits at index 3 and the master
    // at 4.
    row_->addWidget(divider, 0, Qt::AlignBottom);
    master_ = new MasterChannelStrip(content);
    row_->addWidget(master_, 0, Qt::AlignBottom);
    row_->addStretch(1);
    scroll->setWidget(content);
    body_->addWidget(scroll);
    stack->addLayout(body_, 1);

    bridge_ = new RepaintBridge(*this, [this] { rebuildRow(); });
    bridge_->watch(engine->timeline().changed());
    // Runs after master_ and body_ are set, as rebuildRow uses both.
    rebuildRow();
}

// Removes the taps if the view is destroyed while shown; after a hide this does nothing.
AudioMixerView::~AudioMixerView() { stopMetering(); }

std::vector<MixerChannelStrip*> AudioMixerView::strips() const {
    std::vector<MixerChannelStrip*> result;
    for (const auto& [id, strip] : strips_) result.push_back(strip);
    return result;
}

bool AudioMixerView::showsEmptyState() const { return body_->currentIndex() == 0; }

// Strips are kept by track id; a strip whose track is gone goes with its view state, a new track gets a
// new strip, and every strip takes its name from its position now.
void AudioMixerView::rebuildRow() {
    const auto engine = engine_.lock();
    if (!engine) return;
    const auto& timeline = engine->timeline();
    struct Wanted {
        Platform::Core::Uuid id;
        QString name;
        QColor colour;
        std::shared_ptr<const TimelineKit::AudioTrackModel> audioTrack;
        std::shared_ptr<const TimelineKit::VideoTrackModel> videoTrack;
    };
    std::vector<Wanted> wanted;
    // Names count from 1 within each kind, so two video tracks and one audio track become V1, V2
    // and A1. Removing the first video track turns V2 into V1.
    int n = 0;
    for (const auto& track : timeline.videoTracks())
        wanted.push_back({track->id(), "V" + QString::number(++n), videoColour, nullptr, track});
    n = 0;
    for (const auto& track : timeline.audioTracks())
        wanted.push_back({track->id(), "A" + QString::number(++n), audioColour, track, nullptr});

    // Reused strips move from strips_ to this list, so whatever strips_ still holds after the loop
    // belongs to removed tracks.
    std::vector<std::pair<Platform::Core::Uuid, MixerChannelStrip*>> kept;
    auto* content = master_->parentWidget();
    for (const auto& want : wanted) {
        auto found = std::ranges::find(strips_, want.id, &std::pair<Platform::Core::Uuid, MixerChannelStrip*>::first);
        MixerChannelStrip* strip = nullptr;
        // A project opened anew brings tracks of the same ids as new models: their strips are made anew.
        const void* model = want.audioTrack ? static_cast<const void*>(want.audioTrack.get()) : want.videoTrack.get();
        // Addresses are only compared, never followed. The same id with another model means the
        // strip would still be tied to the old track, so it is replaced.
        if (found != strips_.end() && stripModels_[want.id] != model) {
            row_->removeWidget(found->second);
            found->second->deleteLater();
            strips_.erase(found);
            // Erasing invalidated the iterator; setting it to the end sends this track to the
            // branch that makes a new strip.
            found = strips_.end();
        }
        if (found != strips_.end()) {
            strip = found->second;
            strips_.erase(found);
            strip->setName(want.name);
        } else {
            strip = new MixerChannelStrip(want.name, want.colour, want.id, engine_, want.audioTrack, content,
                                          want.videoTrack);
        }
        stripModels_[want.id] = model;
        kept.emplace_back(want.id, strip);
    }
    for (const auto& [id, strip] : strips_) {
        // Taken out of the layout now, while deleteLater leaves the deletion to the event loop,
        // after any event the strip may be handling.
        row_->removeWidget(strip);
        strip->deleteLater();
    }
    strips_ = std::move(kept);
    // Keeps the map to the ids that still have a strip.
    std::erase_if(stripModels_, [&](const auto& entry) {
        return std::ranges::none_of(strips_, [&](const auto& strip) { return strip.first == entry.first; });
    });
    // Every strip is reinserted so that the layout follows track order after a reorder or an
    // insertion. Removing a new strip that is not yet in the layout has no effect.
    for (std::size_t i = 0; i < strips_.size(); ++i) {
        row_->removeWidget(strips_[i].second);
        row_->insertWidget(static_cast<int>(i), strips_[i].second, 0, Qt::AlignBottom);
    }
    body_->setCurrentIndex(strips_.empty() ? 0 : 1);
}

void AudioMixerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startMetering();
}

void AudioMixerView::hideEvent(QHideEvent* event) {
    stopMetering();
    QWidget::hideEvent(event);
}

void AudioMixerView::startMetering() {
    const auto engine = engine_.lock();
    // Both subscriptions are set and cleared together, so testing one is enough to keep repeated
    // show events from installing a second pair of taps.
    if (!engine || subscription_) return;
    QPointer<AudioMixerView> self(this);
    subscription_ = engine->audio().installMeteringTap(meterBlockFrames, [self](float left, float right) {
        if (!self) return;
        ++self->deliveries_;
        self->master_->setLevels(left, right);
    });
    trackSubscription_ = engine->audio().installTrackMeteringTaps(
        meterBlockFrames, [self](const Platform::Core::Uuid& trackID, float left, float right) {
            if (!self) return;
            // Levels for a track without a strip match nothing and are dropped.
            for (const auto& [id, strip] : self->strips_)
                if (id == trackID) strip->setLevels(left, right);
        });
}

void AudioMixerView::stopMetering() {
    if (!subscription_) return;
    // If the engine is gone there is nothing to remove the taps from, but the handles are still
    // cleared so that stopping again returns at once.
    if (const auto engine = engine_.lock()) {
        engine->audio().removeMeteringTap(*subscription_);
        engine->audio().removeTrackMeteringTaps(*trackSubscription_);
    }
    subscription_.reset();
    trackSubscription_.reset();
}

}  // namespace OrvantaApp
