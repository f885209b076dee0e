/*
 * Computes text colours that stay readable on a given background. Colours are turned into linear
 * luminance, compared as a contrast ratio, and blended in whole channel steps until the ratio is
 * high enough. The palette functions at the end apply this to secondary text.
 */
#include "OrvantaApp/Common/TextContrast.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace OrvantaApp::TextContrast {

namespace {

double channel(double value) { return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); }

double luminance(const QColor& color) {
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// Blends the stored channel values directly and drops alpha, so the result is opaque.
QColor mix(const QColor& from, const QColor& to, double amount) {
    const auto part = [&](double a, double b) { return static_cast<int>(std::lround((a + (b - a) * amount) * 255)); };
    return QColor(part(from.redF(), to.redF()), part(from.greenF(), to.greenF()), part(from.blueF(), to.blueF()));
}

}  // namespace

double ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    // Sorting the two makes the argument order irrelevant; black on white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor over(const QColor& background, const QColor& color) { return mix(background, color, color.alphaF()); }

QColor softened(const QColor& text, const QColor& background, const QColor& alsoOn) {
    const QColor solid = over(background, text);
    // From the background toward the text in small steps: the first blend that reads is the softest.
    constexpr double target = minimumRatio + 0.1;  // a margin over rounding to whole channel values
    // Starts at 45 % text and ends at the full text colour. Black on white fails at step 10 (grey
    // 128, about 3.9) and stops at step 11 (grey 115, about 4.7).
    for (int step = 9; step <= 20; ++step) {
        const QColor candidate = mix(background, solid, step / 20.0);
        if (ratio(candidate, background) >= target && (!alsoOn.isValid() || ratio(candidate, alsoOn) >= target))
            return candidate;
    }
    return solid;
}

QColor secondaryText(const QPalette& palette) {
    return softened(palette.color(QPalette::WindowText), palette.color(QPalette::Window),
                    palette.color(QPalette::Base));
}

// The colour is fixed when the string is made; after a palette change the style has to be
// requested and set again.
QString secondaryTextStyle() { return QStringLiteral("color: %1;").arg(secondaryText(QApplication::palette()).name()); }

}  // namespace OrvantaApp::TextContrast
