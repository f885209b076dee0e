#pragma once
// AudioMixerView: the page of the Audio workspace. Under the "Audio Mixer" header, a sideways-scrolling row
// of channel strips — one for every video track ("V1", "V2", … in blue), then one for every audio track
// ("A1", … in green), named by their position in their list — a divider and the master strip. Without
// video and audio tracks the page shows "No Tracks" instead.
//
// The row follows the timeline's track lists (read live, never copied): a strip lives as long as its
// track stays, keeping its view state while the strips around it change and its name follows its
// position. While the page is on screen it holds one subscription to the audio facade's meter and one to
// its track meters, and hands each delivered pair of peaks to the master strip or to the track's strip; it
// subscribes when shown and unsubscribes when hidden or destroyed, and a delivery that comes after it is
// gone does nothing.
//
// Main executor only.
#include <QWidget>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "Platform/Core/Uuid.h"

class QHBoxLayout;
class QStackedLayout;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class MasterChannelStrip;
class MixerChannelStrip;
class RepaintBridge;

class AudioMixerView final : public QWidget {
    Q_OBJECT
public:
    explicit AudioMixerView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~AudioMixerView() override;

    /// The channel strips in row order.
    std::vector<MixerChannelStrip*> strips() const;
    MasterChannelStrip& master() { return *master_; }
    bool showsEmptyState() const;
    /// Whether the page holds a meter subscription now.
    bool isMetering() const { return subscription_.has_value(); }
    /// How many meter deliveries the page has taken.
    int meterDeliveries() const { return deliveries_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startMetering();
    void stopMetering();
    void rebuildRow();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    QStackedLayout* body_;
    QHBoxLayout* row_;
    MasterChannelStrip* master_;
    std::vector<std::pair<Platform::Core::Uuid, MixerChannelStrip*>> strips_;
    /// The track model each strip was made for.
    std::map<Platform::Core::Uuid, const void*> stripModels_;
    std::optional<std::uint64_t> subscription_;
    std::optional<std::uint64_t> trackSubscription_;
    int deliveries_ = 0;
    RepaintBridge* bridge_;
};

}  // namespace OrvantaApp
