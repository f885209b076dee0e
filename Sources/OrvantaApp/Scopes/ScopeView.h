#pragma once
// ScopeView: one video scope at a time — histogram, waveform, RGB parade or vectorscope, chosen with a
// row of buttons — drawn from the engine's scope provider, which analyses the program viewer's picture.
// The display keeps 2:1 (1:1 for the vectorscope) and stretches the provider's image over it; while the
// provider holds no image it says so. The "Graticule" and "Skin Tone" (vectorscope only) boxes write the
// provider's configuration. The panel analyses nothing itself. Main executor only.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "RenderEngine/Scopes/ScopeConfiguration.h"

class QAbstractButton;
class QCheckBox;

namespace OrvantaAPI {
class OrvantaEngine;
}

namespace OrvantaApp {

class RepaintBridge;

/// The picture of scope bytes (BGRA, premultiplied alpha, rows from the top, no padding); a null image
/// when the byte count is not width × 4 × height or the sizes cannot be shown.
QImage scopeImage(const std::vector<std::uint8_t>& pixels, std::int64_t width, std::int64_t height);

/// "Histogram", "Waveform", "Parade", "Vector".
QString scopeName(RenderEngine::ScopeType type);

class ScopeDisplay;

class ScopeView final : public QWidget {
    Q_OBJECT
public:
    explicit ScopeView(std::shared_ptr<OrvantaAPI::OrvantaEngine> engine, QWidget* parent = nullptr);
    ~ScopeView() override;

    RenderEngine::ScopeType selectedScope() const { return selected_; }
    void selectScope(RenderEngine::ScopeType type);
    QAbstractButton* scopeButton(RenderEngine::ScopeType type) const;
    QCheckBox* graticuleBox() const { return graticule_; }
    QCheckBox* skinToneBox() const { return skinTone_; }
    ScopeDisplay* display() const { return display_; }

private:
    void refresh();

    std::weak_ptr<OrvantaAPI::OrvantaEngine> engine_;
    RenderEngine::ScopeType selected_ = RenderEngine::ScopeType::waveform;
    std::vector<QAbstractButton*> buttons_;
    QCheckBox* graticule_ = nullptr;
    QCheckBox* skinTone_ = nullptr;
    ScopeDisplay* display_ = nullptr;
    RepaintBridge* bridge_ = nullptr;
};

/// The scope picture area: near-black, the image stretched over the fitted 2:1 or 1:1 area.
class ScopeDisplay final : public QWidget {
    Q_OBJECT
public:
    explicit ScopeDisplay(QWidget* parent = nullptr);
    /// Shows `image` (null: the "no frame" text) in an area of `aspect` (width ÷ height).
    void setPicture(QImage image, double aspect);
    /// The area the image fills, in this widget's coordinates.
    QRectF displayRect() const;
    const QImage& image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
    double aspect_ = 2;
};

}  // namespace OrvantaApp
