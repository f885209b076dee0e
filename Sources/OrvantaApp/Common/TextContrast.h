#pragma once
// Readable text: colours for secondary text (captions, labels, timecodes) computed from the palette, so that
// every text stands at least 4.5 : 1 against what it is drawn on, in a light and in a dark appearance alike.
// A fixed grey or the palette's bevel shades cannot promise that: they measure below 2 : 1 on some palettes.
#include <QColor>
#include <QString>

class QPalette;

namespace OrvantaApp::TextContrast {

/// The least contrast a text must have against its background.
inline constexpr double minimumRatio = 4.5;

/// The contrast ratio of two colours (relative luminance, sRGB), 1 … 21; alpha is ignored.
double ratio(const QColor& a, const QColor& b);
/// `color` at its own alpha laid over the opaque `background`: what is seen.
QColor over(const QColor& background, const QColor& color);
/// The softest blend of `text` into `background` that keeps the minimum ratio against `background` (and
/// against `alsoOn`, when given); `text` itself when no blend does.
QColor softened(const QColor& text, const QColor& background, const QColor& alsoOn = QColor());
/// Secondary text for the palette: its text colour softened toward its window colour, readable on the
/// window and on the base colour.
QColor secondaryText(const QPalette& palette);
/// A style sheet colour rule for secondary text under the application's palette.
QString secondaryTextStyle();

}  // namespace OrvantaApp::TextContrast
