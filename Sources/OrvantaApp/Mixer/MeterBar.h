#pragma once
// MeterBar: one level meter of a mixer strip, on a decibel scale: the filled part rises from the bottom
// (−60 dBFS and below: empty) to the top (0 dBFS and above: full). It takes the colour of the zone it
// reaches into, in the usual marks of digital meters: the bar's own colour below −18 dBFS, yellow from −18
// to −6 dBFS, red above −6 dBFS. A level that is not finite draws an empty bar.
//
// MeterScale: the decibel marks beside a pair of bars, at the same heights (0, −6, −12, −18, −24, −36, −48).
#include <QColor>
#include <QWidget>

namespace OrvantaApp {

namespace MeterScaleMarks {
/// The decibels at the bottom of the bar (everything quieter is empty).
inline constexpr double floorDecibels = -60.0;
/// Where the zones change colour.
inline constexpr double yellowFrom = -18.0;
inline constexpr double redFrom = -6.0;
/// The fraction of the bar's height that a linear peak level fills (0…1).
double fraction(double level);
/// The fraction of the height at which a decibel mark stands.
double fractionOfDecibels(double decibels);
}  // namespace MeterScaleMarks

class MeterBar final : public QWidget {
    Q_OBJECT
public:
    MeterBar(const QColor& color, QWidget* parent = nullptr);

    float level() const { return level_; }
    /// Repaints only when the level changes.
    void setLevel(float level);
    const QColor& color() const { return color_; }
    /// The height of the filled part, in pixels, for the bar's current height.
    int filledHeight() const;
    /// The colour the bar shows at a height (0 = bottom) in pixels when filled up to there.
    QColor colourAt(int height) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    float level_ = 0.0f;
};

class MeterScale final : public QWidget {
    Q_OBJECT
public:
    explicit MeterScale(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace OrvantaApp
