#pragma once
// MeterBar: one level meter of a mixer strip. The filled part rises from the bottom to `level` of the
// height, shaded from red at its top through yellow to the bar's own colour at its bottom; the rest shows
// the dark background. Levels outside 0…1 (tap peaks above full scale, a large fader gain) are drawn held
// to the bar; a level that is not finite draws an empty bar.
#include <QColor>
#include <QWidget>

namespace OrvantaApp {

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

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    float level_ = 0.0f;
};

}  // namespace OrvantaApp
