/*
 * Shows the picture of one selected scope and lets the user switch between scopes. Clicks on the
 * scope buttons and changes reported by the provider both end in refresh, which sets the buttons,
 * fetches the selected scope's bytes, has scopeImage turn them into a QImage and hands that to
 * ScopeDisplay to paint. The two option boxes write to the provider and do not repaint by
 * themselves. The engine is held weakly, so each use locks it first and does nothing with it once
 * it is gone.
 */
#include "OrvantaApp/Scopes/ScopeView.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

#include "OrvantaAPI/OrvantaEngine.h"
#include "OrvantaApp/Common/RepaintBridge.h"
#include "OrvantaApp/LiquidGlass.h"
#include "RenderEngine/Scopes/ScopeDataProvider.h"

namespace OrvantaApp {

using RenderEngine::ScopeType;

QImage scopeImage(const std::vector<std::uint8_t>& pixels, std::int64_t width, std::int64_t height) {
    constexpr std::int64_t limit = std::numeric_limits<int>::max();
    // QImage takes its sizes and row length as int, so both are bounded before anything is
    // multiplied. Dividing the limit keeps the test itself from overflowing: a width of 1920 makes
    // rows of 7680 bytes and allows heights up to 279620.
    if (width <= 0 || height <= 0 || width > limit / 4 || height > limit / (width * 4)) return {};
    // The count must match exactly, because QImage reads by the given sizes and would run past a
    // shorter buffer. A 4 × 2 picture needs 32 bytes.
    if (static_cast<std::uint64_t>(width * 4 * height) != pixels.size()) return {};
    const QImage view(pixels.data(), static_cast<int>(width), static_cast<int>(height), static_cast<int>(width * 4),
                      QImage::Format_ARGB32_Premultiplied);
    // The view only borrows the vector's memory. The copy owns its pixels, so the image stays
    // valid after the provider replaces or frees them.
    return view.copy();
}

QString scopeName(ScopeType type) {
    switch (type) {
    case ScopeType::histogram:
        return "Histogram";
    case ScopeType::waveform:
        return "Waveform";
    case ScopeType::rgbParade:
        return "Parade";
    case ScopeType::vectorscope:
        return "Vector";
    }
    return {};
}

ScopeDisplay::ScopeDisplay(QWidget* parent) : QWidget(parent) {
    setObjectName("scopeDisplay");
    // Qt does not clear the background of a widget with this attribute, so paintEvent has to cover
    // the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 60);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void ScopeDisplay::setPicture(QImage image, double aspect) {
    image_ = std::move(image);
    aspect_ = aspect;
    update();
}

QRectF ScopeDisplay::displayRect() const {
    // Takes the full width unless the height limits it, then centres the result. At aspect 2, a
    // 400 × 100 widget gives a 200 × 100 area starting at x 100, and a 200 × 200 widget gives 200
    // × 100 starting at y 50. The aspect must not be zero, as the height is divided by it.
    const double w = std::min<double>(width(), height() * aspect_);
    const double h = w / aspect_;
    return QRectF((width() - w) / 2, (height() - h) / 2, w, h);
}

void ScopeDisplay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Fills the margins beside or above the scope area as well, which the opaque attribute
    // requires.
    painter.fillRect(rect(), palette().window());
    const QRectF area = displayRect();
    painter.fillRect(area, QColor::fromRgbF(0.05f, 0.05f, 0.05f));
    if (!image_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(area, image_);
        return;
    }
    painter.setPen(QColor(150, 150, 150));
    painter.drawText(area, Qt::AlignCenter, "No frame to analyse\nScopes show the program viewer's picture");
}

ScopeView::ScopeView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent)
    : QWidget(parent), engine_(engine) {
    setObjectName("pane.scopes");
    setAccessibleName("Video scopes");
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto* picker = new QWidget(this);
    picker->setObjectName("scopePicker");
    picker->setAccessibleName("Scope type selector");
    LiquidGlass::sidebarHeader(*picker);
    auto* row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (auto type : RenderEngine::allScopeTypes) {
        auto* button = new QToolButton(picker);
        const QString name = scopeName(type);
        button->setObjectName(QString("scope.") + QString::fromLatin1(RenderEngine::rawValue(type).data()));
        button->setText(name);
        button->setCheckable(true);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setAccessibleName(name + " scope");
        button->setAccessibleDescription("Display the " + name.toLower() + " video scope");
        LiquidGlass::button(*button);
        auto font = button->font();
        font.setPointSizeF(8);
        button->setFont(font);
        // A click on a checkable button flips its own state first. The refresh in selectScope then
        // sets every button again, so clicking the chosen scope leaves it checked.
        connect(button, &QToolButton::clicked, this, [this, type] { selectScope(type); });
        row->addWidget(button);
        // scopeButton uses the enum value as an index here, so allScopeTypes must list the types
        // in the order of their values, starting at zero.
        buttons_.push_back(button);
    }
    stack->addWidget(picker);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    stack->addWidget(line);
    display_ = new ScopeDisplay(this);
    stack->addWidget(display_, 1);

    auto* settings = new QWidget(this);
    settings->setObjectName("scopeSettings");
    LiquidGlass::bar(*settings);
    auto* settingsRow = new QHBoxLayout(settings);
    settingsRow->setContentsMargins(8, 4, 8, 4);
    settingsRow->setSpacing(12);
    graticule_ = new QCheckBox("Graticule", settings);
    graticule_->setObjectName("scope.graticule");
    graticule_->setAccessibleName("Show graticule");
    graticule_->setAccessibleDescription("Toggle the graticule overlay on the scope display");
    graticule_->setChecked(true);
    skinTone_ = new QCheckBox("Skin Tone", settings);
    skinTone_->setObjectName("scope.skinTone");
    skinTone_->setAccessibleName("Show skin tone line");
    skinTone_->setAccessibleDescription("Toggle the skin tone reference line on the vectorscope");
    for (auto* box : {graticule_, skinTone_}) {
        auto font = box->font();
        font.setPointSizeF(8);
        box->setFont(font);
        settingsRow->addWidget(box);
    }
    settingsRow->addStretch(1);
    stack->addWidget(settings);
    // User clicks only: the boxes start as the provider does and do not write their first values.
    connect(graticule_, &QCheckBox::clicked, this, [this](bool on) {
        if (const auto e = engine_.lock()) e->scopeDataProvider().setShowGraticule(on);
    });
    connect(skinTone_, &QCheckBox::clicked, this, [this](bool on) {
        if (const auto e = engine_.lock()) e->scopeDataProvider().setShowSkinToneLine(on);
    });

    // Comes after the buttons, boxes and display are made, because refresh uses all of them.
    bridge_ = new RepaintBridge(*this, [this] { refresh(); });
    bridge_->watch(engine->scopeDataProvider().changed());
    refresh();
}

ScopeView::~ScopeView() = default;

QAbstractButton* ScopeView::scopeButton(ScopeType type) const { return buttons_[static_cast<std::size_t>(type)]; }

void ScopeView::selectScope(ScopeType type) {
    selected_ = type;
    refresh();
}

void ScopeView::refresh() {
    for (auto type : RenderEngine::allScopeTypes) {
        auto* button = scopeButton(type);
        const bool chosen = type == selected_;
        button->setChecked(chosen);
        // The style sheet tints the chosen button; an empty one removes the tint from the button
        // chosen before.
        button->setStyleSheet(chosen ? "QToolButton { background-color: rgba(10, 132, 255, 51); }" : QString());
    }
    // Hiding the box keeps its tick, so the choice is still there when the vectorscope is selected
    // again.
    skinTone_->setVisible(selected_ == ScopeType::vectorscope);
    const double aspect = selected_ == ScopeType::vectorscope ? 1.0 : 2.0;
    const auto engine = engine_.lock();
    // Without an engine the buttons still follow the selection, while the display keeps the last
    // picture it was given.
    if (!engine) return;
    auto& provider = engine->scopeDataProvider();
    QImage image;
    if (const auto& pixels = provider.pixels(selected_)) {
        const auto [w, h] = provider.outputSize(selected_);
        image = scopeImage(*pixels, w, h);
        display_->setAccessibleName(scopeName(selected_) + " scope display");
        display_->setAccessibleDescription("Shows the " + scopeName(selected_).toLower() +
                                           " analysis of the current frame");
    } else {
        display_->setAccessibleName(scopeName(selected_) + " scope: no frame");
        display_->setAccessibleDescription("Shown while there is no frame to analyse");
    }
    // With no pixels the image is still null here, which makes the display paint its "no frame"
    // text.
    display_->setPicture(std::move(image), aspect);
}

}  // namespace OrvantaApp
