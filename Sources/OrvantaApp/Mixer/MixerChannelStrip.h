#pragma once
// The strips of the mixer page.
//
// MixerChannelStrip: one video or audio track — its name ("V1", "A2"), two meters showing the level of the
// track's sound after its fader (measured by the mixer, handed over by the page), an upright fader (linear
// gain 0…1) with its decibel text, a pan slider (−1 left … +1 right) and the mute (M) and solo (S) buttons.
// Fader, pan, mute and solo are the strip's own view state; each change goes on at once:
// - a track's settings are the track's own (a video track's are those of the sound its clips carry): the
//   fader and pan go to the audio facade, which keeps them on the track model, and mute and solo to the track
//   facade (a video track's mute of its sound, not the header's mute of its picture); the strip holds the
//   track read-only. The engine's mixer sync then gives the mixer the effective gain (0 for a muted track, or
//   for every other track while one is soloed);
// - a strip without a track model sends the fader and pan to the facade under its id (0 while muted).
// When the strip is made for a track it copies the model's volume, pan, mute and solo into its view state
// and writes nothing back: the model keeps its exact values and the mixer its effective state. A track's
// moves are steps of the undo history (TrackMixRecorder), and the strip follows the track when an undo or
// redo writes it.
//
// MasterChannelStrip: the levels the mixer's metering tap delivers, on two orange meters scaled by the
// master fader, which changes nothing else.
//
// Main executor only.
#include <QColor>
#include <QFrame>

#include <memory>

#include "Platform/Core/ScopedConnection.h"
#include "Platform/Core/Uuid.h"

class QLabel;
class QPushButton;
class QSlider;

namespace OrvantaAPI {
class OrvantaEngine;
}
namespace TimelineKit {
class AudioTrackModel;
class VideoTrackModel;
}  // namespace TimelineKit

namespace OrvantaApp {

class MeterBar;
class TrackMixRecorder;

class MixerChannelStrip final : public QFrame {
    Q_OBJECT
public:
    /// Slider positions per unit of gain and of pan.
    static constexpr int sliderSteps = 1000;

    MixerChannelStrip(const QString& name, const QColor& color, const Platform::Core::Uuid& trackID,
                      std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                      std::shared_ptr<const TimelineKit::AudioTrackModel> audioTrack, QWidget* parent = nullptr,
                      std::shared_ptr<const TimelineKit::VideoTrackModel> videoTrack = nullptr);

    const QString& name() const { return name_; }
    /// Renames the strip (its track moved in its list); the view state stays.
    void setName(const QString& name);
    const Platform::Core::Uuid& trackID() const { return trackID_; }
    float volume() const { return volume_; }
    float pan() const { return pan_; }
    bool isMuted() const { return muted_; }
    bool isSolo() const { return solo_; }
    QString decibelText() const;
    /// The linear peaks of the track's sound after its fader, as the mixer measured them (1.0 = full scale).
    void setLevels(float left, float right);
    float levelLeft() const { return levelLeft_; }
    float levelRight() const { return levelRight_; }

    QSlider& fader() { return *fader_; }
    QSlider& panSlider() { return *panSlider_; }
    QPushButton& muteButton() { return *muteButton_; }
    QPushButton& soloButton() { return *soloButton_; }
    MeterBar& leftMeter() { return *leftMeter_; }
    MeterBar& rightMeter() { return *rightMeter_; }
    QWidget& meters() { return *meters_; }

    ~MixerChannelStrip() override;

private:
    void followTrack();
    void recordOne(const QSlider& slider, int gesture);
    /// Copies the track model's settings into the view state (none without a model).
    void readTrack();
    void volumeMoved(int position);
    void panMoved(int position);
    void toggleMute();
    void toggleSolo();
    void sendVolume();
    void showState();

    QString name_;
    Platform::Core::Uuid trackID_;
    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    std::shared_ptr<const TimelineKit::AudioTrackModel> audioTrack_;
    std::shared_ptr<const TimelineKit::VideoTrackModel> videoTrack_;
    float volume_ = 0.8f;
    float pan_ = 0.0f;
    bool muted_ = false;
    bool solo_ = false;
    float levelLeft_ = 0.0f;
    float levelRight_ = 0.0f;
    std::unique_ptr<TrackMixRecorder> recorder_;
    Platform::Core::ScopedConnection trackConnection_;

    QLabel* nameLabel_;
    QWidget* meters_;
    MeterBar* leftMeter_;
    MeterBar* rightMeter_;
    QSlider* fader_;
    QLabel* decibels_;
    QSlider* panSlider_;
    QPushButton* muteButton_;
    QPushButton* soloButton_;
};

class MasterChannelStrip final : public QFrame {
    Q_OBJECT
public:
    explicit MasterChannelStrip(QWidget* parent = nullptr);

    /// The tap's latest linear peaks (1.0 = full scale), stored as delivered.
    void setLevels(float left, float right);
    float levelLeft() const { return left_; }
    float levelRight() const { return right_; }
    float masterVolume() const { return masterVolume_; }
    QString decibelText() const;

    QSlider& fader() { return *fader_; }
    MeterBar& leftMeter() { return *leftMeter_; }
    MeterBar& rightMeter() { return *rightMeter_; }
    QWidget& meters() { return *meters_; }

private:
    void showState();

    float left_ = 0.0f;
    float right_ = 0.0f;
    float masterVolume_ = 1.0f;
    QWidget* meters_;
    MeterBar* leftMeter_;
    MeterBar* rightMeter_;
    QSlider* fader_;
    QLabel* decibels_;
};

}  // namespace OrvantaApp
