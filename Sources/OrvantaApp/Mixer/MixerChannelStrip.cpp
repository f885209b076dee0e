/*
 * Builds the mixer's strips and passes slider and button moves on to the engine. On a track strip
 * a move opens a recorder snapshot, updates the view state, goes to a facade, refreshes the
 * display and closes the snapshot as one undo step. A change signal from the model travels the
 * other way, through readTrack into the sliders with their signals blocked. Meter levels come in
 * through setLevels and reach only the display. In both strips showState turns the stored state
 * into bars, texts and colours, so it must run after each change of that state.
 */
#include "OrvantaApp/Mixer/MixerChannelStrip.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "OrvantaAPI/Facades/AudioAPI.h"
#include "OrvantaAPI/Facades/TrackAPI.h"
#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/TextContrast.h"
#include "OrvantaApp/Mixer/MeterBar.h"
#include "OrvantaApp/Mixer/MixerLevels.h"
#include "OrvantaApp/Mixer/TrackMixRecorder.h"
#include "TimelineKit/AudioTrackModel.h"
#include "TimelineKit/VideoTrackModel.h"

namespace OrvantaApp {

namespace {

constexpr int stripWidth = 60;
// The scale and both bars share this height; the scale's labels match the bars only while the two
// are equally tall.
constexpr int meterHeight = 120;

QFont sized(const QFont& base, int points, bool bold = false, bool monospaced = false) {
    QFont font = base;
    font.setPointSize(points);
    font.setBold(bold);
    // The style hint guides Qt to another fixed-pitch font when no family called "monospace" is
    // installed.
    if (monospaced) font.setStyleHint(QFont::Monospace);
    if (monospaced) font.setFamily("monospace");
    return font;
}

// The strip's frame: a 60-point column padded 8 above and below on a faint rounded panel.
QVBoxLayout* stripFrame(QFrame& strip) {
    strip.setFixedWidth(stripWidth);
    // The selector is built from the object name, so the caller must set that name before calling.
    // Without the name the rule would also match the labels inside the strip, because QLabel is a
    // QFrame, and each would get its own panel.
    strip.setStyleSheet("QFrame#" + strip.objectName() +
                        " { background: rgba(128, 128, 128, 13); border-radius: 4px; }");
    auto* stack = new QVBoxLayout(&strip);
    stack->setContentsMargins(0, 8, 0, 8);
    stack->setSpacing(6);
    stack->setAlignment(Qt::AlignHCenter);
    return stack;
}

// Two bars side by side, 16 points wide together and 120 tall, with their decibel scale on the left; one
// accessible element.
QWidget* meterPair(QWidget* parent, MeterBar*& left, MeterBar*& right, const QColor& color) {
    constexpr int scaleWidth = 16;
    auto* pair = new QWidget(parent);
    // 34 wide: 16 for the scale, 2 for the gap after it and 16 for the bars. The bars are handed
    // back through the reference parameters, while the returned widget owns them as their Qt
    // parent.
    pair->setFixedSize(scaleWidth + 2 + 16, meterHeight);
    auto* row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(1);
    auto* scale = new MeterScale(pair);
    scale->setFixedWidth(scaleWidth);
    row->addWidget(scale);
    row->addSpacing(1);
    left = new MeterBar(color, pair);
    right = new MeterBar(color, pair);
    row->addWidget(left);
    row->addWidget(right);
    return pair;
}

QSlider* uprightFader(QWidget* parent) {
    auto* fader = new QSlider(Qt::Vertical, parent);
    fader->setRange(0, MixerChannelStrip::sliderSteps);
    fader->setFixedSize(20, 60);
    return fader;
}

QLabel* decibelLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(sized(label->font(), 8, false, true));
    label->setStyleSheet(TextContrast::secondaryTextStyle());
    label->setAlignment(Qt::AlignCenter);
    // A fixed width keeps the column still while the text changes between, say, "-inf" and
    // "-12.3".
    label->setFixedWidth(40);
    return label;
}

QPushButton* toggleButton(const QString& letter, QWidget* parent) {
    auto* button = new QPushButton(letter, parent);
    button->setFixedSize(20, 16);
    button->setFlat(true);
    button->setFont(sized(button->font(), 9, true));
    return button;
}

// The buttons are not checkable: their on state lives in the strip's own flags and shows only
// through this colour and the accessible name.
void colourToggle(QPushButton& button, bool on, const char* onColour) {
    button.setStyleSheet(QString("QPushButton { border: none; border-radius: 3px; background: %1; }")
                             .arg(on ? onColour : "rgba(128, 128, 128, 51)"));
}

int sliderPosition(float value) {
    // Rounds to the nearest of 1000 steps per unit, so 0.8 becomes 800 and a pan of −0.25 becomes
    // −250. A value that is not finite must stop here, since the clamp lets NaN through and lround
    // has no defined result for it.
    if (!std::isfinite(value)) return 0;
    return static_cast<int>(std::lround(std::clamp(value, -1.0f, 1.0f) * MixerChannelStrip::sliderSteps));
}

}  // namespace

MixerChannelStrip::MixerChannelStrip(const QString& name, const QColor& color, const Platform::Core::Uuid& trackID,
                                     std::weak_ptr<OrvantaAPI::OrvantaEngine> engine,
                                     std::shared_ptr<const TimelineKit::AudioTrackModel> audioTrack, QWidget* parent,
                                     std::shared_ptr<const TimelineKit::VideoTrackModel> videoTrack)
    : QFrame(parent),
      trackID_(trackID),
      engine_(std::move(engine)),
      audioTrack_(std::move(audioTrack)),
      videoTrack_(std::move(videoTrack)) {
    setObjectName("mixerStrip");
    auto* stack = stripFrame(*this);

    nameLabel_ = new QLabel(this);
    nameLabel_->setFont(sized(nameLabel_->font(), 9, true));
    nameLabel_->setAlignment(Qt::AlignCenter);
    stack->addWidget(nameLabel_, 0, Qt::AlignHCenter);

    meters_ = meterPair(this, leftMeter_, rightMeter_, color);
    stack->addWidget(meters_, 0, Qt::AlignHCenter);

    fader_ = uprightFader(this);
    stack->addWidget(fader_, 0, Qt::AlignHCenter);
    decibels_ = decibelLabel(this);
    stack->addWidget(decibels_, 0, Qt::AlignHCenter);

    auto* panRow = new QHBoxLayout;
    panRow->setSpacing(2);
    auto* leftLetter = new QLabel("L", this);
    auto* rightLetter = new QLabel("R", this);
    for (auto* letter : {leftLetter, rightLetter}) {
        letter->setFont(sized(letter->font(), 7));
        letter->setStyleSheet(TextContrast::secondaryTextStyle());
        letter->setAccessibleName(QString());
    }
    panSlider_ = new QSlider(Qt::Horizontal, this);
    panSlider_->setRange(-sliderSteps, sliderSteps);
    panSlider_->setFixedWidth(40);
    panRow->addWidget(leftLetter);
    panRow->addWidget(panSlider_);
    panRow->addWidget(rightLetter);
    stack->addLayout(panRow);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    muteButton_ = toggleButton("M", this);
    soloButton_ = toggleButton("S", this);
    muteButton_->setAccessibleDescription("Toggle mute for this channel");
    soloButton_->setAccessibleDescription("Toggle solo for this channel");
    buttons->addWidget(muteButton_);
    buttons->addWidget(soloButton_);
    stack->addLayout(buttons);

    // The first display takes the track's settings as they are; nothing is written back.
    readTrack();
    // Both sliders are set before their signals are connected; the other way round, valueChanged
    // would send the rounded position to the engine. volume_ and pan_ keep the values they were
    // read with, finer than a slider step.
    fader_->setValue(sliderPosition(volume_));
    panSlider_->setValue(sliderPosition(pan_));
    connect(fader_, &QSlider::valueChanged, this, [this](int position) { volumeMoved(position); });
    connect(panSlider_, &QSlider::valueChanged, this, [this](int position) { panMoved(position); });
    if (audioTrack_ || videoTrack_) followTrack();
    connect(muteButton_, &QPushButton::clicked, this, [this] { toggleMute(); });
    connect(soloButton_, &QPushButton::clicked, this, [this] { toggleSolo(); });
    // Comes last because setName ends in showState, which uses the label, meters, fader and both
    // buttons.
    setName(name);
}

// Defined here, where TrackMixRecorder is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
MixerChannelStrip::~MixerChannelStrip() = default;

void MixerChannelStrip::setName(const QString& name) {
    name_ = name;
    nameLabel_->setText(name);
    setAccessibleName(name + " channel strip");
    meters_->setAccessibleName(name + " meter level");
    fader_->setAccessibleName(name + " volume");
    fader_->setAccessibleDescription("Adjust the volume level for " + name);
    panSlider_->setAccessibleName(name + " pan");
    panSlider_->setAccessibleDescription("Adjust the stereo pan position for " + name);
    // The mute and solo buttons carry the strip's name in their accessible names, which showState
    // composes.
    showState();
}

QString MixerChannelStrip::decibelText() const { return MixerLevels::decibelText(volume_); }

void MixerChannelStrip::setLevels(float left, float right) {
    levelLeft_ = left;
    levelRight_ = right;
    showState();
}

// A track's moves are steps of the undo history: a drag from press to release, a key or a click is one.
void MixerChannelStrip::followTrack() {
    recorder_ = audioTrack_ ? std::make_unique<TrackMixRecorder>(engine_, audioTrack_)
                            : std::make_unique<TrackMixRecorder>(engine_, videoTrack_);
    connect(fader_, &QSlider::sliderPressed, this, [this] { recorder_->begin(); });
    connect(fader_, &QSlider::sliderReleased, this, [this] { recorder_->end(TrackMixRecorder::Gesture::volume); });
    connect(panSlider_, &QSlider::sliderPressed, this, [this] { recorder_->begin(); });
    connect(panSlider_, &QSlider::sliderReleased, this, [this] { recorder_->end(TrackMixRecorder::Gesture::pan); });
    // An undo or redo writes the track: the strip shows what the track holds.
    const auto showTrack = [this](auto) {
        // Runs on a change signal of the model, whoever wrote it. The blockers break the loop:
        // without them a volume of 0.12345 would set the fader to 123, and volumeMoved would then
        // write 0.123 back over the exact value and record a step of its own.
        readTrack();
        const QSignalBlocker quietFader(fader_);
        const QSignalBlocker quietPan(panSlider_);
        fader_->setValue(sliderPosition(volume_));
        panSlider_->setValue(sliderPosition(pan_));
        showState();
    };
    if (audioTrack_) trackConnection_ = audioTrack_->changed().connect(showTrack);
    else trackConnection_ = videoTrack_->changed().connect(showTrack);
}

// The flag read from a video track is its sound mute, the same one toggleMute writes.
void MixerChannelStrip::readTrack() {
    if (audioTrack_) {
        volume_ = static_cast<float>(audioTrack_->volume());
        pan_ = static_cast<float>(audioTrack_->pan());
        muted_ = audioTrack_->isMuted();
        solo_ = audioTrack_->isSolo();
    } else if (videoTrack_) {
        volume_ = static_cast<float>(videoTrack_->volume());
        pan_ = static_cast<float>(videoTrack_->pan());
        muted_ = videoTrack_->isSoundMuted();
        solo_ = videoTrack_->isSolo();
    }
}

// Closes the step for a move made without holding the handle, such as an arrow key. While the
// slider is down this does nothing, and the release handler closes the step instead. The gesture
// travels as an int because the header, which only forward-declares the recorder, cannot name its
// nested enum.
void MixerChannelStrip::recordOne(const QSlider& slider, int gesture) {
    if (recorder_ && !slider.isSliderDown()) recorder_->end(static_cast<TrackMixRecorder::Gesture>(gesture));
}

void MixerChannelStrip::volumeMoved(int position) {
    // The snapshot must be taken before sendVolume, since it reads the old values from the model.
    // In a drag it is already open and this call changes nothing.
    if (recorder_) recorder_->begin();
    volume_ = static_cast<float>(position) / sliderSteps;
    sendVolume();
    showState();
    recordOne(*fader_, static_cast<int>(TrackMixRecorder::Gesture::volume));
}

// A track's gain lives on its model (written by the facade), whose mute the mixer sync applies; a strip
// without a model sends the gain it means, 0 while muted.
void MixerChannelStrip::sendVolume() {
    // The strip does not keep the engine alive; once the engine is gone, moves change only the
    // display.
    const auto engine = engine_.lock();
    if (!engine) return;
    // With volume_ at 0.75 and mute on, a strip with a model sends 0.75 and one without sends 0.
    if (audioTrack_ || videoTrack_) engine->audio().setVolume(volume_, trackID_);
    else engine->audio().setVolume(muted_ ? 0.0f : volume_, trackID_);
}

void MixerChannelStrip::panMoved(int position) {
    if (recorder_) recorder_->begin();
    pan_ = static_cast<float>(position) / sliderSteps;
    // Unlike the volume, the pan is sent the same way with and without a model, and mute does not
    // affect it.
    if (const auto engine = engine_.lock()) engine->audio().setPan(pan_, trackID_);
    showState();
    recordOne(*panSlider_, static_cast<int>(TrackMixRecorder::Gesture::pan));
}

void MixerChannelStrip::toggleMute() {
    if (recorder_) recorder_->begin();
    muted_ = !muted_;
    if (audioTrack_ || videoTrack_) {
        if (const auto engine = engine_.lock()) engine->tracks().setTrackSoundMuted(trackID_, muted_);
    } else {
        // Without a model, mute works through the gain: muting sends 0 and unmuting sends the kept
        // volume_ again, so the fader position survives.
        sendVolume();
    }
    showState();
    if (recorder_) recorder_->end(TrackMixRecorder::Gesture::mute);
}

void MixerChannelStrip::toggleSolo() {
    if (recorder_) recorder_->begin();
    solo_ = !solo_;
    // A strip without a model changes only its own flag and button here; nothing is sent.
    if (const auto engine = engine_.lock(); engine && (audioTrack_ || videoTrack_))
        engine->tracks().setTrackSolo(trackID_, solo_);
    showState();
    if (recorder_) recorder_->end(TrackMixRecorder::Gesture::solo);
}

void MixerChannelStrip::showState() {
    nameLabel_->setStyleSheet(muted_ ? TextContrast::secondaryTextStyle() : QString());
    // Muting does not blank the bars: they keep showing the delivered levels, and only the
    // accessible description switches to "Muted".
    leftMeter_->setLevel(levelLeft_);
    rightMeter_->setLevel(levelRight_);
    meters_->setAccessibleDescription(muted_ ? QStringLiteral("Muted")
                                             : MixerLevels::levelsText(levelLeft_, levelRight_));
    decibels_->setText(decibelText());
    fader_->setToolTip(decibelText());
    colourToggle(*muteButton_, muted_, "rgba(255, 59, 48, 179)");
    colourToggle(*soloButton_, solo_, "rgba(255, 204, 0, 179)");
    muteButton_->setAccessibleName((muted_ ? "Unmute " : "Mute ") + name_);
    soloButton_->setAccessibleName((solo_ ? "Unsolo " : "Solo ") + name_);
}

MasterChannelStrip::MasterChannelStrip(QWidget* parent) : QFrame(parent) {
    setObjectName("masterStrip");
    setAccessibleName("Master channel strip");
    auto* stack = stripFrame(*this);
    auto* title = new QLabel("Master", this);
    title->setFont(sized(title->font(), 9, true));
    title->setAlignment(Qt::AlignCenter);
    stack->addWidget(title, 0, Qt::AlignHCenter);
    // Green below -18 dBFS as on every meter: a warning colour there would read as a loud signal.
    meters_ = meterPair(this, leftMeter_, rightMeter_, QColor(52, 199, 89));
    meters_->setAccessibleName("Master meter level");
    stack->addWidget(meters_, 0, Qt::AlignHCenter);
    fader_ = uprightFader(this);
    // Full position matches the initial masterVolume_ of 1.0. It is set before the connection
    // below, so the explicit showState at the end draws the first display.
    fader_->setValue(MixerChannelStrip::sliderSteps);
    fader_->setAccessibleName("Master volume");
    fader_->setAccessibleDescription("Adjust the master output volume level");
    stack->addWidget(fader_, 0, Qt::AlignHCenter);
    decibels_ = decibelLabel(this);
    stack->addWidget(decibels_, 0, Qt::AlignHCenter);
    connect(fader_, &QSlider::valueChanged, this, [this](int position) {
        masterVolume_ = static_cast<float>(position) / MixerChannelStrip::sliderSteps;
        showState();
    });
    showState();
}

// The levels are kept unscaled, so a later fader move can rescale the bars from the last delivery
// without waiting for a new one.
void MasterChannelStrip::setLevels(float left, float right) {
    left_ = left;
    right_ = right;
    showState();
}

QString MasterChannelStrip::decibelText() const { return MixerLevels::decibelText(masterVolume_); }

void MasterChannelStrip::showState() {
    // A left level of 0.8 with the fader at 0.5 draws the bar at 0.4.
    leftMeter_->setLevel(left_ * masterVolume_);
    rightMeter_->setLevel(right_ * masterVolume_);
    meters_->setAccessibleDescription(MixerLevels::levelsText(left_, right_));
    decibels_->setText(decibelText());
    fader_->setToolTip(decibelText());
}

}  // namespace OrvantaApp
