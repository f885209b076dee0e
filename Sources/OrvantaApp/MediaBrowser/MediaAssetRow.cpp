/*
 * Turns an imported asset into the texts and the widget of one browser row. The text functions
 * keep no state and read only what they are passed. makeWidget() calls them and arranges the
 * results, and the accessible label reuses the same duration text, so what is seen and what is
 * read aloud agree.
 */
#include "OrvantaApp/MediaBrowser/MediaAssetRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>
#include <cstdint>

#include "OrvantaApp/Common/PanelWidgets.h"

namespace OrvantaApp::MediaAssetRow {

QString formattedDuration(const CoreMediaPlus::Rational& duration) {
    const double seconds = duration.seconds();
    // Past what a 64-bit count holds (or not a number) the text is that of zero.
    if (!std::isfinite(seconds) || std::fabs(seconds) >= 9.0e18) return "0:00";
    // The test above keeps this cast within the 64-bit range, whose limit is about 9.22e18. For
    // example, 125.9 seconds become 125, then 2 minutes and 5 seconds, shown as "2:05".
    const auto whole = static_cast<std::int64_t>(std::trunc(seconds));
    return QString::asprintf("%lld:%02lld", static_cast<long long>(whole / 60), static_cast<long long>(whole % 60));
}

const char* kindSymbol(const MediaManager::ImportedAsset& asset) {
    // Tested first, since a still that also has video parameters would otherwise get a video
    // symbol.
    if (asset.isStillImage) return "photo.on.rectangle";
    const bool video = asset.videoParams.has_value();
    const bool audio = asset.audioParams.has_value();
    if (video) return audio ? "film" : "video";
    return audio ? "waveform" : "doc";
}

// Makes the same tests in the same order as kindSymbol(); change the two together, or symbol and
// spoken label will disagree.
QString kindWord(const MediaManager::ImportedAsset& asset) {
    if (asset.isStillImage) return "still image";
    const bool video = asset.videoParams.has_value();
    const bool audio = asset.audioParams.has_value();
    if (video) return audio ? "video with audio" : "video only";
    return audio ? "audio only" : "file";
}

QString sizeText(const MediaManager::ImportedAsset& asset) {
    if (!asset.videoParams) return {};
    // The size the picture is shown at (pixel aspect ratio and rotation applied).
    if (asset.displayWidth > 0 && asset.displayHeight > 0)
        return QString("%1x%2").arg(asset.displayWidth).arg(asset.displayHeight);
    // Used when either display dimension is zero or negative, so a half-filled pair is never
    // shown.
    return QString("%1x%2").arg(asset.videoParams->width).arg(asset.videoParams->height);
}

QString accessibleLabel(const MediaManager::ImportedAsset& asset) {
    return QString::fromStdString(asset.name) + ", " + kindWord(asset) + ", " + formattedDuration(asset.duration);
}

// The row is the parent of the labels, so they are deleted with it. Size and status are left out
// entirely when there is nothing to show, so a lookup by object name can find none.
QWidget* makeWidget(const MediaManager::ImportedAsset& asset, QWidget* parent, const QString& status) {
    auto* row = new QWidget(parent);
    row->setObjectName("mediaAssetRow");
    row->setAccessibleName(accessibleLabel(asset));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(8);
    auto* kind = PanelWidgets::symbol(kindSymbol(asset), 16, row);
    kind->setObjectName("kindSymbol");
    kind->setFixedWidth(20);
    layout->addWidget(kind);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* name = new QLabel(QString::fromStdString(asset.name), row);
    name->setObjectName("assetName");
    texts->addWidget(name);
    auto* details = new QHBoxLayout;
    details->setSpacing(8);
    if (asset.videoParams) {
        auto* size = PanelWidgets::caption(sizeText(asset), row, true);
        size->setObjectName("assetSize");
        details->addWidget(size);
    }
    auto* duration = PanelWidgets::caption(formattedDuration(asset.duration), row, true);
    duration->setObjectName("assetDuration");
    details->addWidget(duration);
    if (!status.isEmpty()) {
        auto* state = PanelWidgets::caption(status, row, true);
        state->setObjectName("assetStatus");
        details->addWidget(state);
    }
    // The stretch takes the spare width and keeps the captions together at the start of the line.
    details->addStretch(1);
    texts->addLayout(details);
    layout->addLayout(texts, 1);
    return row;
}

}  // namespace OrvantaApp::MediaAssetRow
