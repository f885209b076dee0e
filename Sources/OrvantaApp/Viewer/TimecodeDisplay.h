#pragma once
// TimecodeDisplay: the small "HH:MM:SS:FF" label of the viewers and the transport bar — white monospaced
// text on a dark rounded plate. Frames are counted exactly at the given rate (see TimeMapping::timecode).
#include <QLabel>

#include "CoreMediaPlus/Rational.h"

namespace OrvantaApp {

class TimecodeDisplay final : public QLabel {
    Q_OBJECT
public:
    explicit TimecodeDisplay(QWidget* parent = nullptr);

    /// Shows `time` at `frameRate` frames per second.
    void setTime(const CoreMediaPlus::Rational& time, const CoreMediaPlus::Rational& frameRate);
    QString formattedTimecode() const { return text(); }
};

}  // namespace OrvantaApp
