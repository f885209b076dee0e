#pragma once
// What a row of the media browser shows of one imported asset: its kind (from the presence of video and
// audio), the frame size, the duration text and the one accessible label that combines them
// ("Interview, video with audio, 2:05"). Pure functions, and the row widget built from them.
#include <QString>
#include <QWidget>

#include "CoreMediaPlus/Rational.h"
#include "MediaManager/ImportedAsset.h"

namespace OrvantaApp::MediaAssetRow {

/// "M:SS" of the whole seconds (truncated toward zero); minutes are not folded into hours (7500 s read
/// 125:00); an invalid duration reads 0:00, and so does one too large to count.
QString formattedDuration(const CoreMediaPlus::Rational& duration);
/// "photo.on.rectangle" for a still picture; "film", "video", "waveform" or "doc" for video with audio,
/// video only, audio only, neither.
const char* kindSymbol(const MediaManager::ImportedAsset& asset);
/// "still image", "video with audio", "video only", "audio only" or "file".
QString kindWord(const MediaManager::ImportedAsset& asset);
/// "1920x1080" for an asset with video: the size it is shown at; empty without.
QString sizeText(const MediaManager::ImportedAsset& asset);
/// The name, the kind word and the duration text, joined by ", ".
QString accessibleLabel(const MediaManager::ImportedAsset& asset);

/// The row's content: the kind symbol, the name and below it the size and duration in small text, then
/// `status` (the proxy or offline state) when not empty.
QWidget* makeWidget(const MediaManager::ImportedAsset& asset, QWidget* parent, const QString& status = {});

}  // namespace OrvantaApp::MediaAssetRow
