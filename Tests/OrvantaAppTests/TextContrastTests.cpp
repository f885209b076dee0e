// Readable text: every pair of text and background colour the panels take from the palette stands at least
// 4.5 : 1, in a light and in a dark appearance, measured on the colours the widgets really use.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QStyle>

#include <memory>

#include "AppTestSupport.h"
#include "OrvantaApp/Common/PanelWidgets.h"
#include "OrvantaApp/Common/TextContrast.h"
#include "OrvantaApp/Timeline/TimelinePainter.h"

using namespace OrvantaApp;

namespace {

// Each colour is set without a colour group, so it holds for active, inactive and disabled widgets
// alike. A test that reads a role not set here would not be measuring the dark appearance, so such
// a role has to be added first.
QPalette darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(28, 28, 30));
    dark.setColor(QPalette::AlternateBase, QColor(44, 44, 46));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(58, 58, 60));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    dark.setColor(QPalette::Mid, QColor(70, 70, 72));
    return dark;
}

// The application's palette for the life of the object.
class PaletteScope {
public:
    // The initialiser list runs before the body, so the old palette is copied before the new one
    // replaces it.
    explicit PaletteScope(const QPalette& palette) : saved_(QApplication::palette()) {
        QApplication::setPalette(palette);
    }
    // Restoring in the destructor also covers a test that returns early, so the palette does not
    // leak into the next test of the process.
    ~PaletteScope() { QApplication::setPalette(saved_); }

private:
    QPalette saved_;
};

struct Appearance {
    const char* name;
    QPalette palette;
};

// The first entry asks the style rather than the application, so it does not pick up a palette set
// through a PaletteScope. Needs a running QApplication.
std::vector<Appearance> appearances() {
    return {{"light", QApplication::style()->standardPalette()}, {"dark", darkPalette()}};
}

}  // namespace

// Pins the formula the other tests rely on: black on white is (1 + 0.05) / (0 + 0.05) = 21, and
// equal colours give 1. Grey 118 lies just above the 4.5 limit. The overlay has alpha 153 / 255 =
// 0.6, so white keeps 255 × 0.4 = 102.
TEST(TextContrast, RatiosFollowRelativeLuminance) {
    EXPECT_NEAR(TextContrast::ratio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(TextContrast::ratio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(TextContrast::ratio(QColor(118, 118, 118), Qt::white), 4.54, 0.01);
    EXPECT_EQ(TextContrast::over(Qt::white, QColor(0, 0, 0, 153)), QColor(102, 102, 102));
}

TEST(TextContrast, EveryPaletteTextPairReadsInLightAndDark) {
    for (const auto& appearance : appearances()) {
        SCOPED_TRACE(appearance.name);
        const QPalette& palette = appearance.palette;
        const QColor window = palette.color(QPalette::Window);
        const QColor base = palette.color(QPalette::Base);
        const QColor secondary = TextContrast::secondaryText(palette);
        const struct {
            const char* pair;
            QColor text, background;
        } pairs[] = {
            {"text on window", palette.color(QPalette::WindowText), window},
            {"text on base", palette.color(QPalette::Text), base},
            {"secondary text on window", secondary, window},
            {"secondary text on base", secondary, base},
        };
        for (const auto& p : pairs) EXPECT_GE(TextContrast::ratio(p.text, p.background), 4.5) << p.pair;
        // Without this check, a secondaryText that simply returned the window text colour would
        // pass every ratio above.
        EXPECT_NE(secondary, palette.color(QPalette::WindowText)) << "secondary text is softer than text";
    }
}

TEST(TextContrast, CaptionsAndSecondaryLabelsReadOnTheirWindow) {
    for (const auto& appearance : appearances()) {
        SCOPED_TRACE(appearance.name);
        // Declared before the host, so the palette is in force when the widgets are made and is
        // put back only after they are gone.
        const PaletteScope scope(appearance.palette);
        QWidget host;
        for (const bool secondary : {false, true}) {
            // The label is also a child of the host. Deleting it at the end of each pass takes it
            // off the host's list, so it is not deleted twice.
            std::unique_ptr<QLabel> caption(PanelWidgets::caption("Duration:", &host, secondary));
            caption->ensurePolished();
            // The label's own foreground role is read, because a caption need not draw with
            // WindowText.
            const QColor text = caption->palette().color(caption->foregroundRole());
            const QColor background = appearance.palette.color(QPalette::Window);
            // Text with an alpha is first blended onto the window, since the eye sees the mixed
            // colour.
            EXPECT_GE(TextContrast::ratio(TextContrast::over(background, text), background), 4.5)
                << (secondary ? "secondary caption " : "caption ") << text.name().toStdString();
        }
    }
}

TEST(TextContrast, ClipNamesReadOverAnyPicture) {
    // White names on their backing, over the brightest and the darkest frame.
    const QColor backing(0, 0, 0, static_cast<int>(TimelinePainter::labelBacking * 255));
    // White is the hardest picture: a black backing leaves it lighter than the other two, closest
    // to the white name.
    for (const QColor picture : {QColor(Qt::white), QColor(Qt::black), QColor(255, 255, 0)}) {
        EXPECT_GE(TextContrast::ratio(Qt::white, TextContrast::over(picture, backing)), 4.5)
            << picture.name().toStdString();
    }
}
